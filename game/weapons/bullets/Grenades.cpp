/*
 * Grenades that differ in how they travel and in what sets them off. Some are thrown as physics
 * bodies and blow on a timer, one flies a tweened arc and blows on arrival, one is jointed to a
 * body, and the gas tank also reacts to shots, blasts, impacts and melting. The ducky bomb
 * launches small RealGrenades after its own blast.
 */
#include "game/weapons/bullets/Grenades.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/Commons.h"

namespace rb {

RB_COMPONENT(RealGrenade);
RB_COMPONENT(GasTank);
RB_COMPONENT(ThrowGrenade);
RB_COMPONENT(TimerBomb);
RB_COMPONENT(DuckyBomb);

// Aims above the target to make up for the drop on the way, by flight time times additionalScale.
// For 20 units at speed 10 the flight is 2 s, so a scale of 3 aims 6 units higher. The raised
// point changes only the direction; the length of the result stays equal to speed. If start and
// aim coincide, the velocity is zero.
glm::vec3 LobVelocity(const glm::vec3& from, const glm::vec3& to, float speed, float additionalScale) {
  float flight = speed > 0.f ? glm::distance(from, to) / speed : 0.f;
  glm::vec3 aim = to + glm::vec3(0.f, flight * additionalScale, 0.f);
  glm::vec3 d = aim - from;
  float len = glm::length(d);
  return len < 0.00001f ? glm::vec3(0.f) : d / len * speed;
}

// --- RealGrenade ---------------------------------------------------------------------------

void RealGrenade::Reflect(Fields& f) {
  Grenade::Reflect(f);
  f("rb", rb);
  f("additionalScale", additionalScale);
  f("delay", delay, AtLeast(0));
}

// Sets velocities only and leaves the transform where it is; DuckyBomb::Split, for one, creates
// each small grenade at the starting point before launching it.
void RealGrenade::Launch(const glm::vec3& f, const glm::vec3& t, float speed) {
  from = f;
  to = t;
  if (Rigidbody* body = rb.Get()) {
    body->SetVelocity(LobVelocity(from, to, speed, additionalScale));
    body->SetAngularVelocity(Random::InsideUnitSphere() * 2.f);
  }
}

void RealGrenade::Init(const glm::vec3& f, const glm::vec3& t, float speed) {
  Launch(f, t, speed);
  // The fuse does not depend on the launch, so a grenade without a Rigidbody still blows after the
  // delay.
  Commons::SetTimeout(this, delay, [this] { Explode(); });
}

// --- GasTank -------------------------------------------------------------------------------

void GasTank::Reflect(Fields& f) {
  RealGrenade::Reflect(f);
  f("collisionSound", collisionSound);
  f("shotSound", shotSound);
  f("audioSource", audioSource);
  f("isSouned", isSouned);
}

// Several causes can reach one tank, so only the first call gets through, and the flag is set
// before the blast starts. The qualified call runs the base blast directly, whatever overrides
// Explode.
void GasTank::RealExplode() {
  if (exploded_) return;
  exploded_ = true;
  Grenade::Explode();
}

// Another blast sets the tank off 0.2 to 0.4 s later, so a group of tanks goes up in a ripple.
// Further blasts during the wait add no second timer. A shot in that time blows the tank at once,
// and the timer then finds exploded_ set.
void GasTank::OnGotExplosion(int, float, const glm::vec3&) {
  if (exploded_ || rippleScheduled_) return;
  rippleScheduled_ = true;
  Commons::SetTimeout(this, Random::Range(0.2f, 0.4f), [this] { RealExplode(); });
}

void GasTank::OnGotShot(float, const glm::vec3&, const glm::vec3&, int) {
  if (exploded_) return;
  // The tank hides as it blows, which would cut a sound played on its own source short.
  if (shotSound) {
    AudioSource* a = audioSource.Get();
    AudioSource::PlayClipAtPoint(shotSound.ptr, transform().position(), a ? a->volume : 1.f);
  }
  RealExplode();
}

void GasTank::OnVoxelCollision(const Collision&, float, int, float) { RealExplode(); }
void GasTank::OnMelting(const glm::vec3&, float, float) { RealExplode(); }

void GasTank::OnCollisionEnter(const Collision&) {
  // Only the first collision can sound. The flag is also a reflected field, so a tank loaded with
  // it set stays silent.
  if (isSouned) return;
  isSouned = true;
  if (AudioSource* a = audioSource.Get(); a && collisionSound) a->PlayOneShot(collisionSound.ptr);
}

// --- ThrowGrenade --------------------------------------------------------------------------

float ThrowGrenade::ClampedFlightTime(const glm::vec3& start, const glm::vec3& t, float speed) {
  // A speed of zero gives a flight time of 0, which is raised to kMinFlight here, so the arc still
  // takes time.
  return glm::clamp(FlightTime(start, t, speed), kMinFlight, kMaxFlight);
}

void ThrowGrenade::Init(const glm::vec3& f, const glm::vec3& t, float speed) {
  // The throw starts 4 units below the given point, and everything after this uses the lowered
  // start. For a given height of 10 the start is 6, so a target at 7 counts as higher and gets the
  // 4 unit arc, not the 8.
  from = f - glm::vec3(0.f, 4.f, 0.f);
  to = t;
  float flight = ClampedFlightTime(from, to, speed);
  transform().SetPosition(from);
  glm::vec3 d = to - from;
  if (glm::length(d) > 0.00001f) transform().LookAt(from + glm::normalize(d));
  float height = to.y >= from.y ? 4.f : 8.f;
  DOJump(transform(), to, height, 1, flight).SetEase(Ease::Linear).SetTarget(this).OnComplete([this] { Explode(); });

  if (transform().childCount() > 0) {
    // The visible grenade tumbles on its own while the parent flies.
    Transform* child = transform().GetChild(0);
    child->SetLocalRotation(EulerToQuat({Random::Range(0.f, 360.f), Random::Range(0.f, 360.f), Random::Range(0.f, 360.f)}));
    glm::vec3 e = QuatToEuler(child->localRotation());  // in [0, 360)
    float s = e.x + 100.f * Random::Value() < 0.5f ? -1.f : 1.f;
    glm::vec3 turn(s, e.y + 40.f, e.z + 40.f);
    // FastBeyond360 keeps the full turn instead of the shortest way. A y angle of 300 gets a turn
    // of 340 and ends at 640; the shortest way would be 20 degrees backward.
    DOLocalRotate(*child, e + turn, flight, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  }
}

// --- TimerBomb -----------------------------------------------------------------------------

void TimerBomb::Reflect(Fields& f) {
  Grenade::Reflect(f);
  f("rb", rb);
  f("fixedJoint", fixedJoint);
}

// Sticks the bomb to the target body. Without a target no joint is set up, but the 2 s fuse runs
// all the same.
void TimerBomb::Init(Rigidbody* target) {
  if (target) {
    FixedJoint* j = fixedJoint.Get();
    if (!j) {
      // A template without its joint still sticks.
      j = gameObject().AddComponent<FixedJoint>();
      fixedJoint = Ref<FixedJoint>(j);
    }
    j->connectedBody = Ref<Rigidbody>(target);
    j->autoConfigureConnectedAnchor = true;
    // Comes after the new body and anchor mode are set, so that the joint is built from them. The
    // bomb's own body turns dynamic last, because a joint cannot move a kinematic one.
    j->Rebuild();
    if (Rigidbody* body = rb.Get()) body->SetKinematic(false);
  }
  Commons::SetTimeout(this, 2.f, [this] { Explode(); });
}

// --- DuckyBomb -----------------------------------------------------------------------------

void DuckyBomb::Reflect(Fields& f) {
  Grenade::Reflect(f);
  f("rb", rb);
  f("additionalScale", additionalScale);
  f("smolDucky", smolDucky);
  f("smolDuckyCount", smolDuckyCount, AtLeast(0));
  f("smolDuckySpeed", smolDuckySpeed);
}

void DuckyBomb::Init(const glm::vec3& f, const glm::vec3& t, float speed) {
  from = f;
  to = t;
  if (Rigidbody* body = rb.Get()) {
    body->SetVelocity(LobVelocity(from, to, speed, additionalScale));
    body->SetAngularVelocity(Random::InsideUnitSphere() * 2.f);
  }
  // Split reads the position after the blast has hidden the bomb. The object is still there, as
  // the blast routine destroys it with a delay of a second.
  Commons::SetTimeout(this, 1.5f, [this] {
    Explode();
    Split();
  });
}

void DuckyBomb::Split() {
  if (smolDucky.empty()) return;
  std::vector<glm::vec3> points;
  for (int j = 0; j < smolDuckyCount; ++j) points.push_back(Random::InsideUnitSphere());
  glm::vec3 at = transform().position();
  for (int j = 0; j < smolDuckyCount; ++j) {
    const auto& tpl = smolDucky[static_cast<std::size_t>(Random::Range(0, static_cast<int>(smolDucky.size())))];
    if (!tpl) continue;
    GameObject* g = Instantiate(*tpl, at, glm::quat(1.f, 0.f, 0.f, 0.f));
    auto* duck = g ? g->GetComponent<RealGrenade>() : nullptr;
    if (!duck) {
      Log::Error(tpl.path, ": a small ducky template has no RealGrenade");
      if (g) Destroy(g);
      continue;
    }
    // Must be set before Init, which starts the fuse with it. The fuses run 1.0, 1.2, 1.4 s and so
    // on, so the small ones go off one after another; a skipped entry leaves a gap in the series.
    duck->delay = 1.f + 0.2f * static_cast<float>(j);
    // The point lies in a unit sphere, so each small grenade is aimed at a spot up to 5 units away
    // in a random direction.
    duck->Init(at, at + 5.f * points[static_cast<std::size_t>(j)], smolDuckySpeed);
  }
}

}  // namespace rb
