/*
 * Turns one trigger pull into one or more ray-cast shots whose effect waits for the tracer. Most
 * of the guns here only choose the origin, direction and tracer start, then hand over to
 * ReferenceShot, which does the casting and queues the damage or push. PenetrateGun does its own
 * casting because it needs every hit along the ray. What a callback needs is captured by value at
 * the shot, so it reads nothing from the gun when it runs.
 */
#include "game/weapons/guns/RayGuns.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/guns/GunShots.h"

namespace rb {

RB_ASSET(LooksLikeRealGun);
RB_ASSET(NoOffsetGun);
RB_ASSET(ShortGun);
RB_ASSET(GatlingGun);
RB_ASSET(PenetrateGun);

namespace {
void ReflectShotValues(Fields& f, GunShotValues& v) {
  f("lineSize", v.lineSize, AtLeast(0));
  f("lineDuration", v.lineDuration, AtLeast(0));
  f("bulletForce", v.bulletForce);
  f("impactSize", v.impactSize, AtLeast(0));
  f("bulletSize", v.bulletSize, AtLeast(0));
  f("bulletSpeed", v.bulletSpeed);
}
}  // namespace

void ReferenceShot(const GunShotValues& v, const glm::vec3& origin, const glm::vec3& direction,
                   const glm::vec3& tracerStart, const glm::vec3& propTracerStart) {
  RaycastHit hit;
  // Models are tried first along the whole 999 units, so a model behind a loose prop still takes
  // the shot, and the prop is considered only when no model is met.
  if (Physics::SphereCast(origin, v.bulletSize, direction, 999.f, hit, weapon_layers::Destruct())) {
    TargetRef target = TargetRef::Of(hit.gameObject);
    glm::vec3 point = hit.point;
    float force = v.bulletForce;
    int size = v.impactSize;
    // Force, size, point and direction are copies; only the target is looked up again on arrival,
    // and a hit on a model that has gone by then does nothing.
    FlyTracer(tracerStart, point, v.bulletSpeed, v.lineSize, v.lineDuration, [target, force, point, direction, size] {
      if (IDestroyAble* t = target.Get()) t->OnGotShot(force, point, direction, size);
    });
    return;
  }
  if (Physics::Raycast(origin, direction, 999.f, hit, weapon_layers::RigidNonDestruct())) {
    Rigidbody* body = hit.gameObject ? hit.gameObject->GetComponent<Rigidbody>() : nullptr;
    if (!body) return;  // a prop without a body: no tracer at all
    Ref<Rigidbody> bodyRef(body);
    glm::vec3 point = hit.point;
    // The push has a fixed strength of 200 and ignores bulletForce. The body is held by reference
    // handle because it may be gone before the tracer lands.
    FlyTracer(propTracerStart, point, v.bulletSpeed, v.lineSize, v.lineDuration, [bodyRef, direction, point] {
      if (Rigidbody* b = bodyRef.Get()) b->AddForceAtPosition(direction * 200.f, point, ForceMode::Impulse);
    });
    return;
  }
  FlyTracer(tracerStart, origin + direction * 99.f, v.bulletSpeed, v.lineSize, v.lineDuration, {});
}

void LooksLikeRealGun::Reflect(Fields& f) {
  Weapon::Reflect(f);
  ReflectShotValues(f, *this);
}

void LooksLikeRealGun::ShootAlong(const Ray& ray, const glm::vec3& direction) {
  glm::vec3 muzzle = ray.origin + ShootLineOffset();
  ReferenceShot(*this, ray.origin, direction, muzzle, muzzle);
}

void LooksLikeRealGun::Shoot(const Ray& ray) { ShootAlong(ray, ray.direction); }

void ShortGun::Reflect(Fields& f) {
  LooksLikeRealGun::Reflect(f);
  f("bulletCount", bulletCount, AtLeast(0));
  f("bulletSpread", bulletSpread);
}

void ShortGun::Shoot(const Ray& ray) {
  // Each pellet draws its own random direction and casts separately, so pellets of one shot can
  // strike different models. A bulletCount of 0 fires nothing.
  for (int i = 0; i < bulletCount; ++i) ShootAlong(ray, SpreadDirection(ray.direction, bulletSpread));
}

void GatlingGun::Reflect(Fields& f) {
  Weapon::Reflect(f);
  ReflectShotValues(f, *this);
  f("numberOfHitPoints", numberOfHitPoints, AtLeast(0));
  f("radius", radius, AtLeast(0));
}

// Spaces the points evenly around a circle in the world XY plane, whichever way the ray faces.
// With 8 points and radius 2, index 2 gives a quarter turn, about (0, 2, 0). With no points the
// angle stays 0, which avoids dividing by zero.
glm::vec3 GatlingGun::BarrelOffset(int index) const {
  float angle = numberOfHitPoints > 0
                    ? static_cast<float>(index) * glm::two_pi<float>() / static_cast<float>(numberOfHitPoints)
                    : 0.f;
  return glm::vec3(std::cos(angle) * static_cast<float>(radius), std::sin(angle) * static_cast<float>(radius), 0.f);
}

void GatlingGun::Shoot(const Ray& ray) {
  glm::vec3 barrel = ray.origin + BarrelOffset(circleIndexCount);
  // The barrel point is both the cast origin and the tracer start, so shots run parallel to the
  // aim ray. Only a tracer to a prop leaves from the usual muzzle.
  ReferenceShot(*this, barrel, ray.direction, barrel, ray.origin + ShootLineOffset());
  // Runs 0, 1, ..., numberOfHitPoints, 0: the point at 0 (and 2 pi) comes twice in a row.
  circleIndexCount = circleIndexCount + 1 > numberOfHitPoints ? 0 : circleIndexCount + 1;
}

void PenetrateGun::Reflect(Fields& f) {
  Weapon::Reflect(f);
  ReflectShotValues(f, *this);
}

void PenetrateGun::Shoot(const Ray& ray) {
  // Fixed room for the query's results: kMaxHits caps how many models one shot can reach.
  RaycastHit hits[kMaxHits];
  int n = Physics::RaycastAll(ray.origin, ray.direction, 100.f, hits, kMaxHits, weapon_layers::Destruct());
  glm::vec3 muzzle = ray.origin + ShootLineOffset();
  glm::vec3 dir = ray.direction;
  float force = bulletForce;
  int size = impactSize;
  for (int i = 0; i < n; ++i) {  // in the order the query gives them
    TargetRef target = TargetRef::Of(hits[i].gameObject);
    // A target that is not a voxel model is swapped for an empty handle, so its tracer still flies
    // but deals no damage on arrival.
    if (target && !target.Get()->IsVoxelObject()) target = TargetRef();
    glm::vec3 point = hits[i].point;
    FlyTracer(muzzle, point, bulletSpeed, lineSize, lineDuration, [target, point, dir, force, size] {
      for (int k = 0; k < 20; ++k) {
        IDestroyAble* t = target.Get();  // a model may go to pieces between two hits
        if (!t) return;
        t->OnGotShot(force, point + dir * 0.5f * static_cast<float>(k), dir, size);
      }
    });
  }
}

}  // namespace rb
