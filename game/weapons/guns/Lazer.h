#pragma once
// A continuous beam: every shot redraws the room's one beam from the muzzle to the point the
// player aims at, and every damageThreshold-th hit deals damage there. Releasing hides the beam
// and primes the counter so the next press hits at once.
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
  // The direction from the muzzle to the target (the fallback when they coincide).
  static glm::vec3 BeamDirection(const glm::vec3& muzzle, const glm::vec3& target, const glm::vec3& fallback);
};

}  // namespace rb
