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
//
// With a `reach` (the length from the pivot to what swings), it fits the swing to the room when
// it starts: it swings along X or Z, whichever leaves more room to the walls (the room's shell on
// the ground layer) at the lowest point, and no wider than keeps `clearance` from them.
class PendulumSwing : public Component {
 public:
  float amplitude = 60.f;         // degrees either side of straight down
  float period = 4.f;             // seconds of a full swing there and back
  glm::vec3 axis{0.f, 0.f, 1.f};  // local axis of the swing
  float reach = 0.f;              // 0: swing as authored
  float clearance = 0.f;          // kept from the walls (the radius of what swings)

  void Reflect(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;
  // The angle `t` seconds after the start.
  float AngleAt(float t) const;
  // Turns the swing to the roomier of X and Z and narrows it to the room (see above).
  void FitToRoom();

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
