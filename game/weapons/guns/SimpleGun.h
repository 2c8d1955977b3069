#pragma once
// Fires a physical bullet (a PunctureBullet template) along the shot ray at 100 units per second;
// the bullet then flies under physics and damages each model it touches once.
#include "engine/assets/Asset.h"
#include "game/weapons/Weapon.h"

namespace rb {

class Template;

class SimpleGun : public Weapon {
 public:
  AssetRef<Template> bulletPrefab;
  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

}  // namespace rb
