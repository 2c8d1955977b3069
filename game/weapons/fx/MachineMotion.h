#pragma once
// Motions that belong to the machine templates, not to the weapons' rules: a rig that swings its
// children like a pendulum, and a part that spins (a saw blade's teeth).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace rb {

// Swings the object about a horizontal axis through its own position: the angle starts at
// `amplitude` degrees and follows a cosine of `period` seconds, so the children hanging below
// pass through the lowest point twice a period. Kinematic: whatever hangs from it goes through
// what is in the way (the ball's damage is its own business).
class PendulumSwing : public Component {
 public:
  float amplitude = 60.f;         // degrees either side of straight down
  float period = 4.f;             // seconds of a full swing there and back
  glm::vec3 axis{0.f, 0.f, 1.f};  // local axis of the swing

  void Reflect(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;
  // The angle `t` seconds after the start.
  float AngleAt(float t) const;

 private:
  glm::quat rest_{1.f, 0.f, 0.f, 0.f};
  float startTime_ = 0.f;
};

// Turns the object about a local axis at a steady rate.
class Spinner : public Component {
 public:
  float degreesPerSecond = 720.f;
  glm::vec3 axis{1.f, 0.f, 0.f};

  void Reflect(Fields& f) override;
  void Update() override;
};

}  // namespace rb
