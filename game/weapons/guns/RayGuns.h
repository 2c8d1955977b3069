#pragma once
// The ray-cast guns. The reference shot (LooksLikeRealGun): sphere-cast along the shot ray
// against the destructible models; a tracer flies from the muzzle to the hit and the damage
// lands when it arrives. A miss that meets a loose prop pushes the prop instead; a clean miss
// draws a 99-unit tracer. The target is fixed when the shot is fired.
#include <glm/glm.hpp>

#include "game/weapons/Weapon.h"

namespace rb {

// The values every tracer gun has.
struct GunShotValues {
  float lineSize = 0.6f;
  float lineDuration = 0.3f;
  float bulletForce = 10.f;  // OnGotShot strength
  int impactSize = 3;        // OnGotShot impact size
  float bulletSize = 0.1f;   // sphere-cast radius
  float bulletSpeed = 100.f; // tracer speed, units per second
};

// One reference shot. Rays start at `origin`; the tracer to a model or to nothing starts at
// `tracerStart`, the tracer to a prop at `propTracerStart`.
void ReferenceShot(const GunShotValues& v, const glm::vec3& origin, const glm::vec3& direction,
                   const glm::vec3& tracerStart, const glm::vec3& propTracerStart);

class LooksLikeRealGun : public Weapon, public GunShotValues {
 public:
  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;

 protected:
  void ShootAlong(const Ray& ray, const glm::vec3& direction);
};

// Tracers start at the shot ray's origin itself.
class NoOffsetGun : public LooksLikeRealGun {
 public:
  glm::vec3 ShootLineOffset() const override { return glm::vec3(0.f); }
};

// Pellets: each one a reference shot along the ray direction spread by a random offset.
class ShortGun : public LooksLikeRealGun {
 public:
  int bulletCount = 5;
  float bulletSpread = 0.1f;
  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

// Rotating barrels: each shot starts from the next point of a circle around the ray origin.
class GatlingGun : public Weapon, public GunShotValues {
 public:
  int numberOfHitPoints = 8;
  int radius = 2;
  int circleIndexCount = 0;  // run time: the barrel of the next shot
  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
  // The barrel point's offset from the ray origin for a barrel index.
  glm::vec3 BarrelOffset(int index) const;
};

// One thin ray through everything destructible along it; each voxel model it passes takes
// twenty hits 0.5 units apart, reaching 9.5 units in.
class PenetrateGun : public Weapon, public GunShotValues {
 public:
  static constexpr int kMaxHits = 64;
  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

}  // namespace rb
