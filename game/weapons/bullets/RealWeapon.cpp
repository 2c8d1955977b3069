/*
 * Throws a body by setting its velocity once in Init, turns a child of it in FixedUpdate and sorts
 * contacts in OnContact. A contact with something damageable passes on damage each time, while the
 * first contact with anything else plays the floor sound. Either kind ends the tumbling and starts
 * the cleanup timer.
 */
#include "game/weapons/bullets/RealWeapon.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/Commons.h"
#include "game/voxel/IDestroyAble.h"

namespace rb {

RB_COMPONENT(RealWeapon);

void RealWeapon::Reflect(Fields& f) {
  f("autoDestroyObject", autoDestroyObject);
  f("rb", rb);
  f("additionalScale", additionalScale);
  f("collisionScale", collisionScale);
  f("strength", strength);
  f("impactSize", impactSize);
  f("rotation", rotation);
  f("audioSource", audioSource);
  f("collisionWithFloor", collisionWithFloor);
  f("hitParticle", hitParticle);
}

void RealWeapon::Init(const glm::vec3& from, const glm::vec3& to, float speed) {
  float flight = speed > 0.f ? glm::distance(from, to) / speed : 0.f;
  // Over a distance of 30 at speed 20 the flight lasts 1.5 s, so a scale of 0.5 lifts the aim by
  // 0.75.
  glm::vec3 aim = to + glm::vec3(0.f, flight * additionalScale, 0.f);
  glm::vec3 d = aim - from;
  glm::vec3 dir = glm::length(d) < 0.00001f ? glm::vec3(0.f) : glm::normalize(d);
  if (Rigidbody* body = rb.Get()) body->SetVelocity(dir * speed);
  isRotating = true;
  // The tumble turns the first child and not the body's own transform; without a child nothing
  // turns.
  rotateTarget = transform().childCount() > 0 ? Ref<Transform>(transform().GetChild(0)) : Ref<Transform>();
}

void RealWeapon::FixedUpdate() {
  if (!isRotating) return;
  if (Transform* t = rotateTarget.Get()) t->Rotate(rotation);
}

void RealWeapon::OnContact(const Collision& c) {
  isRotating = false;
  IDestroyAble* t = c.gameObject ? FindDestroyAble(*c.gameObject) : nullptr;
  if (t) {
    t->OnVoxelCollision(c, collisionScale, impactSize, strength);
    // The flag becomes true after the first damageable hit, so the particle can appear at that hit
    // only. If that contact has no points, no later one shows it either.
    if (hitParticle && !isFirstHit && c.contactCount() > 0)
      Instantiate(*hitParticle, c.GetContact(0).point, glm::quat(1.f, 0.f, 0.f, 0.f));
    isFirstHit = true;
  } else if (!isCollided) {
    if (AudioSource* s = audioSource.Get()) {
      s->Stop();
      if (collisionWithFloor) s->PlayOneShot(collisionWithFloor.ptr);
    }
    isCollided = true;
    if (Rigidbody* body = rb.Get()) body->SetCollisionDetectionMode(CollisionDetectionMode::Discrete);
  }
  Commons::SetTimeout(this, 2.1f, [this] {
    if (Rigidbody* body = rb.Get()) body->SetCollisionDetectionMode(CollisionDetectionMode::Discrete);
    GameObject* obj = &gameObject();
    if (autoDestroyObject) Destroy(obj, 20.f);
    // The body flies on without the projectile's behaviour.
    if (IsAutoDestroy()) Destroy(this);
  });
}

}  // namespace rb
