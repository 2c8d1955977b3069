#pragma once
// The explosive weapons: each casts the shot ray (up to 1000 units) and, when it hits, launches
// its projectile toward the hit point. A ray that hits nothing launches nothing.
#include <optional>

#include "engine/assets/Asset.h"
#include "game/weapons/Weapon.h"

namespace rb {

class Bullet;
class Template;

class GrenadeLauncher : public Weapon {
 public:
  float bulletSpeed = 100.f;
  AssetRef<Template> bullet;  // any Bullet template

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;

 protected:
  // One shot along the ray; the projectile, or null when the ray missed.
  Bullet* ShootOne(const Ray& ray);
};

// A grenade launcher firing several grenades at once: one along the ray, the rest spread.
class SepratedGrenadeLauncher : public GrenadeLauncher {
 public:
  int rayCount = 3;
  float spread = 10.f;

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

// Drops its bomb from 70 units up, straight over the hit point.
class NukeLauncher : public Weapon {
 public:
  AssetRef<Template> bullet;
  float speed = 100.f;

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

// Drops a meteorite from 70 units up, up to 30 units off to the side.
class Meteorite : public Weapon {
 public:
  AssetRef<Template> bullet;  // a MeteoriteBullet template
  float speed = 100.f;

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

// Shoots an egg at the floor.
class RagdollEggLauncher : public Weapon {
 public:
  float bulletSpeed = 100.f;
  AssetRef<Template> bullet;

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

// The shot ray's hit point against the layers, within 1000 units.
std::optional<glm::vec3> AimPoint(const Ray& ray, int layerMask);
// Copies a projectile template at a point facing a direction (none for the identity) and
// launches it toward `to`; null (logged) when the template has no Bullet.
Bullet* LaunchBullet(const AssetRef<Template>& bullet, const glm::vec3& at, const glm::vec3* facing,
                     const glm::vec3& to, float speed);

}  // namespace rb
