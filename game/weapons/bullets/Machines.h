#pragma once
// What the machine weapons set in motion: the wrecking ball (its rig swings it), the saw blade
// and the wood log.
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "game/weapons/bullets/Bullet.h"

namespace rb {

class AudioClip;
class AudioSource;
class Collider;
class Template;

// The ball of a wrecking-ball rig. Every physics step it throws the loose bodies around it away
// and hands the models it reaches to the blast, each model once in the ball's life, a few per
// frame. Its sound switches to the second clip after 5 s; the rig goes after 10 s.
class WreckingBall : public Component {
 public:
  static constexpr int kBufferSize = 200;  // collider slots shared by both overlaps of a step
  static constexpr int kTargetsPerFrame = 3;
  static constexpr float kReach = 10.f;  // a model is hit once its middle is this near
  static constexpr float kSoundSwitch = 5.f;
  static constexpr float kLifetime = 10.f;

  // Authored.
  float explosionRadius = 5.f;
  float explosionForce = 0.2f;
  int baseStrength = 5;
  AssetRef<AudioClip> firstHit, secondHit;
  Ref<AudioSource> audioSource;
  AssetRef<Template> hitParticle;

  // Run time.
  std::vector<std::string> listObjectsHit;  // "name (Type)" of every model this ball has hit
  bool audioPlay = false;

  using Buffer = std::array<Ref<Collider>, kBufferSize>;

  void Reflect(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;

  virtual void Explode();
  // Walks the slots in order, serving each model not yet hit that lies within reach; waits a
  // frame after every third filled slot. Runs on the room, so it outlives the ball.
  Routine ExplodeVoxelObject(std::shared_ptr<const Buffer> colliders, float sqrExplosionRadius);

  // The text a model is remembered by: its object's name and its type.
  static std::string TextForm(GameObject& owner);
  const Buffer& buffer() const { return *buffer_; }

 private:
  void PlayHitSound();
  // The slots, kept for the ball's life and shared with the routines walking them: a step's
  // overlaps overwrite the first ones and leave the rest as they were.
  std::shared_ptr<Buffer> buffer_ = std::make_shared<Buffer>();
};

// A saw blade that enters the room from one end and runs along X, cutting with a fan of rays
// in its plane every physics step. Blades alternate ends: the side is shared by every blade.
class SawBlade : public Bullet {
 public:
  static constexpr float magnitude = 5.f;  // length of each cutting ray
  static inline float side = -1.f;         // the end the next blade enters from

  // Authored.
  float hitForce = 10.f;
  int impactSize = 2;
  float destroyTime = 3.f;
  float number_of_rays = 8.f;
  float totalAngle = 360.f;
  // Blades enter at this distance from the room's centre along X.
  float entryDistance = 150.f;

  // Run time.
  float localSide = 0.f;
  float speed = 0.f;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  void FixedUpdate() override;
  // One step's cuts from where the blade stands.
  void Cut();
};

// A wood log that hops along the floor toward its target and rolls as it goes; anything
// entering its trigger sets off a blast, at most one every 0.4 s. It goes when the hops end.
class WoodLog : public Bullet {
 public:
  static constexpr float kBlastSpacing = 0.4f;
  static constexpr float kJumpPower = 5.f;
  static constexpr int kJumps = 10;
  static constexpr float kJumpTime = 15.f;
  static constexpr float kRollTime = 2.f;

  AssetRef<Template> explosion;  // a Grenade template
  float lastExplosion = -std::numeric_limits<float>::infinity();

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  void OnTriggerEnter(Collider* other) override;
};

}  // namespace rb
