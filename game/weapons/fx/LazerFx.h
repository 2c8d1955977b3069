#pragma once
// The laser beam: one reused two-point line from the muzzle to what it hits, with a marker at
// the end. Shown again on every laser shot, hidden when the finger lifts.
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class LineRenderer;

class LazerFx : public Component {
 public:
  Ref<LineRenderer> LazerLine;
  Ref<GameObject> LazerEnd;

  void Reflect(Fields& f) override;
  void Shoot(const glm::vec3& position, const glm::vec3& destination, std::function<void()> onReach);
  void Return();

  bool shown() const;
  glm::vec3 start() const;
  glm::vec3 end() const;
};

}  // namespace rb
