#pragma once
// Reports where a thrown object lands: the first contact, with an object of the chosen layers,
// once the object has left the thrower's side (about 4.5 units from where tracking began). The
// tracker goes after reporting.
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb {

class Tracker : public Component {
 public:
  using OnReach = std::function<void(const Collision&)>;
  static constexpr float kLeaveSqrDistance = 20.f;

  // State.
  glm::vec3 startPoint{0.f};
  OnReach onReach;
  int layerMask = 0;

  // Starts tracking from the object's current position.
  void Track(OnReach reach, int mask);
  void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace rb
