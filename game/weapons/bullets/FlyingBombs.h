#pragma once
// Grenades with flights of their own: the rocket's arc, the nuke and the meteorite falling from
// the sky with the camera shaking, and the neutron star that drags bodies in on its way.
#include "game/weapons/bullets/Grenade.h"

namespace rb {

class Collider;

class Rocket : public Grenade {
 public:
  float jumpForce = 5.f;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
};

// Grows in 0.5 s and falls with an in-sine ease while the camera shakes; a hard shake when it lands.
class Nuke : public Grenade {
 public:
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;

 protected:
  void Fall(const glm::vec3& from, const glm::vec3& to, float speed, bool faceTarget);
};

class MeteoriteBullet : public Nuke {
 public:
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
};

// Its trigger volume sets how far the field reaches. Inside it every body is pulled toward the
// star when closer than 1 unit and pushed away, harder with distance, beyond that.
class NeutronStar : public Grenade {
 public:
  float force = 500.f;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  void OnTriggerStay(Collider* other) override;

  // The acceleration the field gives a body at `bodyPosition`.
  static glm::vec3 FieldAcceleration(const glm::vec3& star, const glm::vec3& bodyPosition, float force);
};

// Shakes the room's camera in position (vibrato 10, randomness 90, no fade-out).
void ShakeRoomCamera(float duration, float strength);

}  // namespace rb
