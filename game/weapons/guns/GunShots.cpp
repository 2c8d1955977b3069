/*
 * Settles what a shot hit at the moment it is fired and checks it again when the damage falls due.
 * A caller builds a handle with Of, captures it in the callback it gives FlyTracer, and calls Get
 * on arrival, where null means there is nothing left to damage. SpreadOut does the same with
 * colliders, reading each reference just before use because frames pass during its walk.
 */
#include "game/weapons/guns/GunShots.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "game/common/Pool.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/fx/BulletFx.h"

namespace rb {

TargetRef::TargetRef(IDestroyAble* t) : target_(t) {
  if (auto* c = dynamic_cast<Component*>(t)) {
    owner_ = Ref<Component>(c);
    isComponent_ = true;
  }
}

TargetRef TargetRef::Of(GameObject* obj) { return TargetRef(obj ? FindDestroyAble(*obj) : nullptr); }

IDestroyAble* TargetRef::Get() const {
  if (!target_) return nullptr;
  // Whether the target is a component was settled when it was alive: once a model has been
  // destroyed whole, target_ points at freed memory and must not be looked at at all.
  if (!isComponent_) return target_;
  Component* c = owner_.Get();
  return c && !c->IsDestroying() ? target_ : nullptr;
}

void FlyTracer(const glm::vec3& from, const glm::vec3& to, float speed, float lineSize, float lineDuration,
               std::function<void()> onReach) {
  WeaponRoom* room = WeaponRoom::Current();
  Pool* pool = room ? room->EffectPool(effect_pools::Bullet) : nullptr;
  GameObject* g = pool ? pool->Get() : nullptr;
  BulletFx* fx = g ? g->GetComponent<BulletFx>() : nullptr;
  if (!fx) {
    if (onReach) onReach();
    return;
  }
  fx->Shoot(from, to, speed, lineSize, lineDuration, std::move(onReach));
}

// Everything is taken by value: the routine outlives the call, so references to the caller's
// arguments would dangle after the first wait.
Routine SpreadOut(std::vector<Ref<Collider>> colliders, std::function<void(Collider&)> hit,
                  std::function<void()> onDone) {
  int served = 0;
  for (auto& ref : colliders) {
    if (Collider* c = ref.Get(); c && !c->IsDestroying()) hit(*c);
    // Dead colliders count as well, so five references mean two waits, after the second and the
    // fourth.
    if (++served % 2 == 0) co_await NextFrame();
  }
  if (onDone) onDone();
}

glm::vec3 SpreadDirection(const glm::vec3& direction, float spread) {
  glm::vec3 v = direction + Random::InsideUnitSphere() * spread;
  float len = glm::length(v);
  return len < 0.00001f ? glm::vec3(0.f) : v / len;
}

}  // namespace rb
