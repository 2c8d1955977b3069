#pragma once
// Authored world gravity: a scene object with this component sets Physics::gravity while it is
// enabled and puts back the value it replaced when it goes (a scene load, a deactivation), so a
// room built at its own scale does not leave its gravity to the next scene.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb {

class WorldGravity : public Component {
 public:
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  glm::vec3 gravity{0.f, -9.81f, 0.f};

 private:
  glm::vec3 replaced_{0.f};
  bool applied_ = false;
};

}  // namespace rb
