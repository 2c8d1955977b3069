#pragma once
// The grenades that end in the generic blast: lobbed by physics (RealGrenade and its gas tank
// and ducky kin), thrown in a jump arc (ThrowGrenade) or stuck to a body on a timer (TimerBomb).
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/bullets/Grenade.h"

namespace rb {

class AudioClip;
class AudioSource;
class FixedJoint;
class Rigidbody;

// Physics lob: the aim point lifted by the flight time, so the arc lands near the target.
glm::vec3 LobVelocity(const glm::vec3& from, const glm::vec3& to, float speed, float additionalScale);

class RealGrenade : public Grenade {
 public:
  Ref<Rigidbody> rb;
  float additionalScale = 0.5f;
  float delay = 1.5f;  // fuse, seconds after the throw

  void Reflect(Fields& f) override;
  // Lob with a random spin; Explode() after `delay`.
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;

 protected:
  void Launch(const glm::vec3& from, const glm::vec3& to, float speed);
};

// A prop in the room that blows when anything damages it. It has no fuse of its own; blasts
// reaching it set it off a moment later, so neighbouring tanks go off in a ripple.
class GasTank : public RealGrenade, public IDestroyAble {
 public:
  AssetRef<AudioClip> collisionSound;
  AssetRef<AudioClip> shotSound;
  Ref<AudioSource> audioSource;
  bool isSouned = false;  // the collision sound has played

  void Reflect(Fields& f) override;
  void Explode() override {}
  void RealExplode();

  void OnGotExplosion(int baseStrength, float sqrRadius, const glm::vec3& from) override;
  void OnGotShot(float strength, const glm::vec3& point, const glm::vec3& normal, int impactSize) override;
  void OnVoxelCollision(const Collision& collision, float collisionScale, int impactSize, float strengh) override;
  void OnMelting(const glm::vec3& point, float radius, float sizeScaleImpact) override;
  void OnCollisionEnter(const Collision& c) override;

  bool hasExploded() const { return exploded_; }

 private:
  bool exploded_ = false;  // a tank blows once, however many hits reach it in one frame
  bool rippleScheduled_ = false;
};

class ThrowGrenade : public Grenade {
 public:
  static constexpr float kMinFlight = 0.7f, kMaxFlight = 1.f;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  static float ClampedFlightTime(const glm::vec3& start, const glm::vec3& to, float speed);
};

class TimerBomb : public Grenade {
 public:
  Ref<Rigidbody> rb;
  Ref<FixedJoint> fixedJoint;

  void Reflect(Fields& f) override;
  using Grenade::Init;  // launched like a grenade, or stuck on a body:
  // Sticks to the body when one is given; explodes 2 s later either way.
  void Init(Rigidbody* target);
};

class DuckyBomb : public Grenade {
 public:
  Ref<Rigidbody> rb;
  float additionalScale = 0.5f;
  std::vector<AssetRef<Template>> smolDucky;  // RealGrenade templates
  int smolDuckyCount = 5;
  float smolDuckySpeed = 5.f;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  // Small ducks around the duck, exploding 0.2 s apart from 1 s on.
  void Split();
};

}  // namespace rb
