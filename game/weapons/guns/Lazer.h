#pragma once
// A continuous beam: every shot redraws the room's one beam from the muzzle (tilted 15 degrees
// up about the camera's right axis) to what it meets, and every damageThreshold-th hit deals
// damage. Releasing hides the beam and primes the counter so the next press hits at once.
#include "game/weapons/Weapon.h"

namespace rb {

class Lazer : public Weapon {
 public:
  float bulletForce = 10.f;
  int impactSize = 3;
  int counter = 0;  // run time: hits since the last damage
  int damageThreshold = 3;

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
  void Release() override;
  // The beam direction for a shot direction and the camera's right axis.
  static glm::vec3 BeamDirection(const glm::vec3& direction, const glm::vec3& cameraRight);
};

}  // namespace rb
