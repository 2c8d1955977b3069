#pragma once
// The game's generic explosion. Flown to its target (straight, linear) and blown there: the
// explosion effect, an impulse on the loose props around it, and the damage contract of every
// destructible object in the radius, served three per frame by a routine on the room so a heavy
// blast never stalls one frame. Many projectiles end in this blast.
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "game/weapons/bullets/Bullet.h"

namespace rb {

class Collider;
class Template;

class Grenade : public Bullet {
 public:
  static constexpr int kBufferSize = 400;  // one collider buffer per blast, filled twice
  static constexpr int kTargetsPerFrame = 3;

  // Authored.
  float explosionRadius = 5.f;
  float explosionForce = 0.2f;
  int baseStrength = 5;
  AssetRef<Template> explodeZone;          // the visible blast, may be empty
  std::vector<Ref<GameObject>> hideOnDone;  // empty: the grenade itself is hidden

  // Run time.
  glm::vec3 from{0.f}, to{0.f};

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  virtual void Explode();

  // The spread-out damage over a filled buffer; the caller starts it on the room.
  Routine ExplodeVoxelObject(std::vector<Ref<Collider>> colliders, float sqrExplosionRadius);

  // The push a loose prop gets: strongest at the centre, falling off with the squared
  // distance, always with an upward part. A body whose centre lies outside the radius (its
  // collider reaches in) gets a negative factor and is pulled toward the blast and down.
  static glm::vec3 ExplosionImpulse(const glm::vec3& bodyPosition, const glm::vec3& center, float radius,
                                    float force);

  // Where blast routines and shared timers run: the room's host, or a scene-wide stand-in
  // when there is no room (so a blast of a hidden grenade still runs).
  static Component* BlastHost();

 protected:
  // How long the flight to `to` takes at `speed` (0 when it cannot move).
  static float FlightTime(const glm::vec3& a, const glm::vec3& b, float speed);
  void ShowZone();
  void HideOnDone();
  // Steps 3 and 4 of the blast: the props get their push, then the models overwrite the first slots.
  std::vector<Ref<Collider>> FillBlastBuffer();
};

}  // namespace rb
