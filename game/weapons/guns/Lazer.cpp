/*
 * Redraws one pooled beam on each shot and deals damage on a hit counter that Shoot advances and
 * Release primes. Both reach the beam through the same pool lookup, and both carry on without it,
 * so damage does not depend on the visual.
 */
#include "game/weapons/guns/Lazer.h"

#include <glm/gtc/quaternion.hpp>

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
  Pool* pool = room ? room->LazerFxPool() : nullptr;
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

glm::vec3 Lazer::BeamDirection(const glm::vec3& direction, const glm::vec3& cameraRight) {
  // A zero axis cannot be normalised; it would turn the direction into NaN.
  if (glm::length(cameraRight) < 1e-6f) return direction;
  // With right (1, 0, 0), the direction (0, 0, 1) becomes about (0, 0.26, 0.97).
  return glm::angleAxis(glm::radians(-15.f), glm::normalize(cameraRight)) * direction;
}

void Lazer::Shoot(const Ray& ray) {
  glm::vec3 muzzle = ray.origin + ShootLineOffset();
  WeaponRoom* room = WeaponRoom::Current();
  Camera* cam = room ? room->MainCamera() : Camera::main();
  glm::vec3 right = cam ? cam->transform().right() : glm::vec3(1.f, 0.f, 0.f);
  glm::vec3 dir = BeamDirection(ray.direction, right);

  RaycastHit hit;
  // Destructible layers are tried first, so a model wins even when something else stands nearer
  // along the beam.
  bool any = Physics::Raycast(muzzle, dir, 999.f, hit, weapon_layers::Destruct()) ||
             Physics::Raycast(muzzle, dir, 999.f, hit, kAllLayers);
  LazerFx* beam = Beam();
  if (!any) {
    if (beam) beam->Shoot(muzzle, muzzle + dir * 120.f, {});
    return;
  }
  if (beam) beam->Shoot(muzzle, hit.point, [] {});
  counter += 1;
  // With a threshold of 3, Release leaves 3, so the next hit makes 4 and damages; after that the
  // third, sixth and later hits do. Surfaces without a damage contract count as well.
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
