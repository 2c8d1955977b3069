#include "game/weapons/guns/Lazer.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/common/Pool.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/fx/LazerFx.h"

namespace rb {

RB_ASSET(Lazer);

namespace {
LazerFx* Beam() {
  WeaponRoom* room = WeaponRoom::Current();
  Pool* pool = room ? room->EffectPool(effect_pools::Lazer) : nullptr;
  GameObject* g = pool ? pool->Get() : nullptr;
  return g ? g->GetComponent<LazerFx>() : nullptr;
}
}  // namespace

void Lazer::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bulletForce", bulletForce);
  f("impactSize", impactSize);
  f("damageThreshold", damageThreshold);
}

glm::vec3 Lazer::BeamDirection(const glm::vec3& muzzle, const glm::vec3& target, const glm::vec3& fallback) {
  glm::vec3 d = target - muzzle;
  float l = glm::length(d);
  return l > 1e-5f ? d / l : fallback;
}

// The beam lands where the player aims: the view ray finds the point, and the beam is drawn from
// the muzzle to it. A beam cast from the muzzle at a fixed tilt instead lands above or below the
// aim point by an amount that grows with the distance, and starts in the floor when the muzzle
// is below it.
void Lazer::Shoot(const Ray& ray) {
  glm::vec3 muzzle = ray.origin + ShootLineOffset();
  RaycastHit hit;
  bool any = Physics::Raycast(ray.origin, ray.direction, 999.f, hit, weapon_layers::Destruct()) ||
             Physics::Raycast(ray.origin, ray.direction, 999.f, hit, kAllLayers);
  LazerFx* beam = Beam();
  if (!any) {
    glm::vec3 dir = BeamDirection(muzzle, ray.origin + ray.direction * 120.f, ray.direction);
    if (beam) beam->Shoot(muzzle, muzzle + dir * 120.f, {});
    return;
  }
  glm::vec3 dir = BeamDirection(muzzle, hit.point, ray.direction);
  if (beam) beam->Shoot(muzzle, hit.point, [] {});
  counter += 1;
  if (counter < damageThreshold) return;
  counter = 0;
  if (IDestroyAble* t = hit.gameObject ? FindDestroyAble(*hit.gameObject) : nullptr)
    t->OnGotShot(bulletForce, hit.point, dir, impactSize);
}

void Lazer::Release() {
  if (WeaponRoom* room = WeaponRoom::Current()) room->StopSfx();
  if (LazerFx* beam = Beam()) beam->Return();
  counter = damageThreshold;
}

}  // namespace rb
