/*
 * Loads a weapon's authored fields and runs the shared fire cycle, with readyTime as the gate
 * between shots.
 */
#include "game/weapons/Weapon.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Time.h"
#include "game/weapons/WeaponRoom.h"

namespace rb {

RB_ASSET_KIND(Weapon);

RB_FRESH_START(WeaponShootLine) {
  Weapon::shootLineOffset = {2.f, -2.f, 0.f};
}

void Weapon::Reflect(Fields& f) {
  f("isUnlocked", isUnlocked);
  f("icon", icon);
  f("isFullAuto", isFullAuto);
  f("fireDelay", fireDelay, AtLeast(0));
  f("needAds", needAds);
  f("shootSound", shootSound);
  f("name", name);
  f("appearSpecificSceneIndex", appearSpecificSceneIndex, NameOf("scene"));
}

bool Weapon::TryToShoot(const Ray& ray) {
  if (!(Time::time > readyTime)) return false;
  if (shootSound)
    if (WeaponRoom* room = WeaponRoom::Current()) room->PlaySfx(shootSound.ptr);
  Shoot(ray);
  // A shot at 10.0 with a delay of 0.2 sets 10.2, and the strict test above still refuses a shot
  // at exactly 10.2.
  readyTime = Time::time + fireDelay;
  return true;
}

}  // namespace rb
