/*
 * Carries one rail shot from tap to lift through a single shared reference, currentBullet. Shoot
 * fills it, Hold charges whatever it points at, and Release fires that bullet and clears it. The
 * target point is fixed at the tap, so charging does not re-aim.
 */
#include "game/weapons/guns/Railgun.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/bullets/RailBullet.h"

namespace rb {

RB_ASSET(Railgun);

void Railgun::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bulletSpeed", bulletSpeed);
  f("bullet", bullet, Required());
  f("releaseSound", releaseSound);
}

void Railgun::Shoot(const Ray& ray) {
  RaycastHit hit;
  if (!Physics::Raycast(ray.origin, ray.direction, 1000.f, hit, weapon_layers::Destruct() | weapon_layers::Ground()))
    return;
  if (currentBullet || !bullet) return;
  glm::vec3 at = ray.origin + shootLineOffset;
  GameObject* g = Instantiate(*bullet, at, glm::quat(1.f, 0.f, 0.f, 0.f));
  RailBullet* rail = g ? g->GetComponent<RailBullet>() : nullptr;
  // A copy without the component could never be charged or fired, so it is destroyed and
  // currentBullet stays unset for the next tap.
  if (!rail) {
    Log::Error(bullet.path, ": the railgun's bullet template has no RailBullet");
    if (g) Destroy(g);
    return;
  }
  g->transform().LookAt(at + ray.direction);
  currentBullet = Ref<RailBullet>(rail);
  rail->Init(at, hit.point, bulletSpeed);
}

void Railgun::Hold() {
  if (RailBullet* b = currentBullet.Get()) b->Charge();
}

void Railgun::Release() {
  RailBullet* b = currentBullet.Get();
  // Lifting with no shot in charge leaves the room's sound alone and plays nothing.
  if (!b) return;
  if (WeaponRoom* room = WeaponRoom::Current()) {
    room->StopSfx();
    room->PlaySfx(releaseSound.ptr);
  }
  b->Release();
  // Clearing the reference is what lets the next tap place a new shot.
  currentBullet.Reset();
}

}  // namespace rb
