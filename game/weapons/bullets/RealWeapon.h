#pragma once
// The thrown contact projectile: lobbed toward the target (the aim point lifted by the flight
// time), it tumbles until its first contact and damages what it touches through the damage
// contract. Bouncing bombs, quake plates and thrown creatures build on it.
#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/weapons/bullets/Bullet.h"

namespace rb {

class AudioClip;
class AudioSource;
class Rigidbody;
class Template;

class RealWeapon : public Bullet {
 public:
  // Authored.
  bool autoDestroyObject = true;  // destroy the object 20 s after the contact timer
  Ref<Rigidbody> rb;
  float additionalScale = 0.5f;
  float collisionScale = 1.f;
  float strength = 1.f;
  int impactSize = 1;
  glm::vec3 rotation{0.f};  // Euler degrees turned per physics step while flying
  Ref<AudioSource> audioSource;
  AssetRef<AudioClip> collisionWithFloor;
  AssetRef<Template> hitParticle;

  // Run time.
  Ref<Transform> rotateTarget;
  bool isFirstHit = false, isRotating = false, isCollided = false;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override { OnContact(c); }

  virtual bool IsAutoDestroy() const { return true; }
  virtual void OnContact(const Collision& c);
};

}  // namespace rb
