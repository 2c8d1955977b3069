/*
 * Runs a thrown bomb on two timers, a fail-safe set on enable and another set when it sticks. In
 * between, physics steps turn it back at a virtual wall and contacts are counted as bounces. Both
 * timers lead to Explode, where exploded_ lets only the first one through. The blast itself is a
 * separate Grenade made from a template.
 */
#include "game/weapons/bullets/BouncingBomb.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/common/Commons.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/bullets/Grenade.h"

namespace rb {

RB_COMPONENT(BouncingBomb);

void BouncingBomb::Reflect(Fields& f) {
  RealWeapon::Reflect(f);
  f("delay", delay);
  f("reflectDistance", reflectDistance);
  f("maxBounce", maxBounce);
  f("minLifeTime", minLifeTime);
  f("grenade", grenade);
}

void BouncingBomb::OnEnable() {
  startTime = Time::time;
  // The fail-safe: a bomb that never reaches its last bounce still goes off.
  Commons::SetTimeout(this, minLifeTime + 2.f * delay, [this] { Explode(); });
}

// Compares depths along the camera's forward, which must have unit length. With forward (0,0,1),
// the camera at the origin and distance 20, a bomb at z = 15 moving (3,0,-10) leaves with
// (3,0,10). It then heads away from the camera, so the next step does not flip it back.
glm::vec3 BouncingBomb::WallBounce(const glm::vec3& v, const glm::vec3& p, const glm::vec3& camPos,
                                   const glm::vec3& camForward, float distance) {
  float speed = glm::length(v);
  if (speed <= 0.00001f) return v;
  if (glm::dot(camForward, v / speed) >= 0.f) return v;
  if (glm::dot(camForward, p) - glm::dot(camForward, camPos) >= distance) return v;
  return v - 2.f * glm::dot(v, camForward) * camForward;
}

void BouncingBomb::FixedUpdate() {
  // Replaces the tumbling of the thrown projectile: the child does not turn.
  Rigidbody* body = rb.Get();
  if (!body || body->isKinematic()) return;
  WeaponRoom* room = WeaponRoom::Current();
  Camera* cam = room ? room->MainCamera() : Camera::main();
  if (!cam) return;
  glm::vec3 v = body->velocity();
  glm::vec3 nv = WallBounce(v, body->position(), cam->transform().position(), cam->transform().forward(),
                            reflectDistance);
  if (nv != v) body->SetVelocity(nv);
}

void BouncingBomb::OnContact(const Collision& c) {
  RealWeapon::OnContact(c);
  if (AudioSource* a = audioSource.Get()) a->Play();
  bounceCount += 1;
  // Contacts before minLifeTime are counted but cannot stick the bomb.
  if (Time::time - startTime < minLifeTime) return;
  if (bounceCount < maxBounce) {
    if (hitParticle && c.contactCount() > 0)
      Instantiate(*hitParticle, c.GetContact(0).point, glm::quat(1.f, 0.f, 0.f, 0.f));
    return;
  }
  if (bounceCount != maxBounce) return;
  bounceCount = -999;  // sticks once; the count never reaches maxBounce again
  if (Rigidbody* body = rb.Get()) {
    // Stopped and made kinematic so that it rides along with its new parent instead of being moved
    // by physics. FixedUpdate skips it from then on.
    body->SetVelocity(glm::vec3(0.f));
    body->SetKinematic(true);
  }
  if (Transform* other = c.transform()) transform().SetParent(other, true);
  Commons::SetTimeout(this, delay, [this] { Explode(); });
}

void BouncingBomb::Explode() {
  if (exploded_ || IsDestroying()) return;
  exploded_ = true;
  if (grenade) {
    GameObject* g = Instantiate(*grenade, transform().position(), glm::quat(1.f, 0.f, 0.f, 0.f));
    if (auto* blast = g ? g->GetComponent<Grenade>() : nullptr) {
      // Called without Init, so this grenade makes no flight and goes off where the bomb is.
      blast->Explode();
    } else {
      Log::Error(grenade.path, ": the bouncing bomb's blast template has no Grenade");
      if (g) Destroy(g);
    }
  }
  Destroy(&gameObject());
}

}  // namespace rb
