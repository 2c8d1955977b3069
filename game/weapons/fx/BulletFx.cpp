/*
 * Moves a tracer through a one-frame wait, a linear path to the destination and a common arrival
 * step that ends in the pool. The wait and the tween are kept as members so that a new Shoot can
 * cancel whichever is still running.
 */
#include "game/weapons/fx/BulletFx.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Effects.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/Commons.h"
#include "game/common/Pool.h"

namespace rb {

RB_COMPONENT(BulletFx);

void BulletFx::Reflect(Fields& f) {
  f("Bullet", Bullet);
  f("Impact", Impact);
}

void BulletFx::Shoot(const glm::vec3& position, const glm::vec3& destination, float speed, float /*lineSize*/,
                     float /*lineDuration*/, std::function<void()> onReach) {
  // A tracer reused by the pool's rotation drops its older flight.
  wait_.Stop();
  flight_.Kill();
  if (GameObject* b = Bullet.Get()) b->SetActive(false);
  float flightTime = speed > 0.f ? glm::distance(position, destination) / speed : 0.f;
  transform().SetPosition(position);
  inFlight_ = true;
  wait_ = Commons::WaitNextFrame(this, [this, destination, flightTime, onReach = std::move(onReach)]() mutable {
    if (GameObject* b = Bullet.Get()) {
      b->SetActive(true);
      // LookAt needs a direction, so a bullet already at the destination keeps its facing.
      if (glm::distance(b->transform().position(), destination) > 1e-5f) b->transform().LookAt(destination);
    }
    // A zero distance or a speed of zero or less skips the tween, but still arrives one frame
    // after the call.
    if (flightTime <= 0.f) {
      transform().SetPosition(destination);
      Arrive(std::move(onReach));
      return;
    }
    flight_ = DOMove(transform(), destination, flightTime).SetTarget(this).OnComplete(
        [this, onReach = std::move(onReach)]() mutable { Arrive(std::move(onReach)); });
  });
}

void BulletFx::Arrive(std::function<void()> onReach) {
  inFlight_ = false;
  if (ParticleSystem* p = Impact.Get()) p->Play();
  if (GameObject* b = Bullet.Get()) b->SetActive(false);
  // The callback runs before the return to the pool, so the hit is applied while this tracer still
  // counts as taken.
  if (onReach) onReach();
  if (auto* po = GetComponent<PoolableObject>()) po->ReturnToPool();
}

}  // namespace rb
