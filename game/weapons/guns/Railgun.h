#pragma once
// Tap to place a charging shot (when the ray meets a model or the ground within 1000 units),
// hold to charge it, lift to fire. Further taps are ignored while a shot is charging. Its asset
// must not be full-auto: a held full-auto weapon never receives Hold().
#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/weapons/Weapon.h"

namespace rb {

class RailBullet;
class Template;

class Railgun : public Weapon {
 public:
  float bulletSpeed = 100.f;
  AssetRef<Template> bullet;  // a RailBullet template
  AssetRef<AudioClip> releaseSound;
  Ref<RailBullet> currentBullet;  // run time: the shot being charged

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
  void Hold() override;
  void Release() override;
};

}  // namespace rb
