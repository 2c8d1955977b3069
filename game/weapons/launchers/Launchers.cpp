/*
 * Finds a point along the shot ray, then spawns a projectile and starts it toward that point.
 * AimPoint and LaunchBullet are the two shared steps, and the weapons differ in the layers they
 * aim at, where the projectile starts and whether it is turned to face the ray. Damage is left to
 * the projectile.
 */
#include "game/weapons/launchers/Launchers.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/bullets/Bullet.h"
#include "game/weapons/guns/GunShots.h"

namespace rb {

RB_ASSET(GrenadeLauncher);
RB_ASSET(SepratedGrenadeLauncher);
RB_ASSET(NukeLauncher);
RB_ASSET(Meteorite);
RB_ASSET(RagdollEggLauncher);

constexpr float kAimDistance = 1000.f;
// A world height, not a distance added to the hit: a hit at y 12 leaves a fall of 58 units.
constexpr float kDropHeight = 70.f;

std::optional<glm::vec3> AimPoint(const Ray& ray, int layerMask) {
  RaycastHit hit;
  if (!Physics::Raycast(ray.origin, ray.direction, kAimDistance, hit, layerMask)) return std::nullopt;
  return hit.point;
}

Bullet* LaunchBullet(const AssetRef<Template>& bullet, const glm::vec3& at, const glm::vec3* facing,
                     const glm::vec3& to, float speed) {
  if (!bullet) {
    Log::Error("launcher without a projectile template");
    return nullptr;
  }
  GameObject* g = Instantiate(*bullet, at, glm::quat(1.f, 0.f, 0.f, 0.f));
  Bullet* b = g ? g->GetComponent<Bullet>() : nullptr;
  // The copy is destroyed on this path, so a wrong template leaves no idle object in the room.
  if (!b) {
    Log::Error(bullet.path, ": projectile template has no Bullet component");
    if (g) Destroy(g);
    return nullptr;
  }
  // LookAt needs a direction of some length; with no facing, or a near-zero one, the copy keeps
  // the identity rotation. Init comes after the turn, so the projectile already faces its way when
  // it is launched.
  if (facing && glm::length(*facing) > 0.00001f) g->transform().LookAt(at + *facing);
  b->Init(at, to, speed);
  return b;
}

// --- GrenadeLauncher -----------------------------------------------------------------------

void GrenadeLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bulletSpeed", bulletSpeed);
  f("bullet", bullet, Required());
}

Bullet* GrenadeLauncher::ShootOne(const Ray& ray) {
  auto hit = AimPoint(ray, weapon_layers::Destruct() | weapon_layers::Ground());
  if (!hit) return nullptr;
  glm::vec3 muzzle = ray.origin + ShootLineOffset();
  return LaunchBullet(bullet, muzzle, &ray.direction, *hit, bulletSpeed);
}

void GrenadeLauncher::Shoot(const Ray& ray) { ShootOne(ray); }

// --- SepratedGrenadeLauncher ---------------------------------------------------------------

void SepratedGrenadeLauncher::Reflect(Fields& f) {
  GrenadeLauncher::Reflect(f);
  f("rayCount", rayCount, AtLeast(0));
  f("spread", spread);
}

void SepratedGrenadeLauncher::Shoot(const Ray& ray) {
  // The first grenade follows the exact ray and is fired even when rayCount is 0. A rayCount of 3
  // adds two spread ones.
  ShootOne(ray);
  for (int i = 1; i < rayCount; ++i) {
    Ray r = ray;
    // The random offset can be up to `spread` long against a ray direction of length 1, so at the
    // default of 10 it mostly decides where the extra grenades go. Those whose ray meets nothing
    // are not launched.
    r.direction = SpreadDirection(ray.direction, spread);
    if (glm::length(r.direction) < 0.5f) continue;  // a degenerate spread has no direction
    ShootOne(r);
  }
}

// --- NukeLauncher and Meteorite ------------------------------------------------------------

void NukeLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bullet", bullet, Required());
  f("speed", speed);
}

void NukeLauncher::Shoot(const Ray& ray) {
  auto hit = AimPoint(ray, weapon_layers::Destruct() | weapon_layers::Ground());
  if (!hit) return;
  // Start and target share x and z, so the path is vertical.
  LaunchBullet(bullet, {hit->x, kDropHeight, hit->z}, nullptr, *hit, speed);
}

void Meteorite::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bullet", bullet, Required());
  f("speed", speed);
}

void Meteorite::Shoot(const Ray& ray) {
  auto hit = AimPoint(ray, weapon_layers::Destruct() | weapon_layers::Ground());
  if (!hit) return;
  glm::vec3 r = Random::InsideUnitSphere();
  // Only the start is shifted, while the target stays the hit point, so the fall is slanted. With
  // a hit at x 10 and r.x 0.5 it starts at x 25. The y part of the random point is unused.
  LaunchBullet(bullet, {hit->x + 30.f * r.x, kDropHeight, hit->z + 30.f * r.z}, nullptr, *hit, speed);
}

// --- RagdollEggLauncher --------------------------------------------------------------------

void RagdollEggLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bulletSpeed", bulletSpeed);
  f("bullet", bullet, Required());
}

void RagdollEggLauncher::Shoot(const Ray& ray) {
  // Only the ground layer is asked, so models in the way do not stop the aim.
  auto hit = AimPoint(ray, weapon_layers::Ground());
  if (!hit) return;
  glm::vec3 muzzle = ray.origin + ShootLineOffset();
  LaunchBullet(bullet, muzzle, &ray.direction, *hit, bulletSpeed);
}

}  // namespace rb
