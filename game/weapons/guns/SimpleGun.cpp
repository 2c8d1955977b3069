/*
 * Spawns a bullet at the ray origin, turns it along the ray and hands it over to physics.
 */
#include "game/weapons/guns/SimpleGun.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace rb {

RB_ASSET(SimpleGun);

void SimpleGun::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("bulletPrefab", bulletPrefab, Required());
}

void SimpleGun::Shoot(const Ray& ray) {
  if (!bulletPrefab) return;
  GameObject* g = Instantiate(*bulletPrefab, ray.origin, glm::quat(1.f, 0.f, 0.f, 0.f));
  if (!g) return;
  g->transform().LookAt(ray.origin + ray.direction);
  if (auto* rb = g->GetComponent<Rigidbody>()) {
    // The body is given the rotation LookAt has just set on the transform, so the two agree when
    // it starts to move.
    rb->SetRotation(g->transform().rotation());
    rb->SetVelocity(ray.direction * 100.f);
  }
}

}  // namespace rb
