#pragma once
// An egg shot at the floor: pushed once along its facing, it flies under physics and, at its
// first contact, leaves its zone (which frees a ragdoll spawner) and is gone.
#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/weapons/bullets/Bullet.h"

namespace rb {

class Rigidbody;
class Template;

class RagdollEgg : public Bullet {
 public:
  static constexpr float kLaunchForce = 2400.f;

  AssetRef<Template> explodeZone;
  Ref<Rigidbody> rb;
  bool didCreate = false;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  void OnCollisionEnter(const Collision& c) override;
};

}  // namespace rb
