/*
 * Drives three weapons that move through the room and do damage on the way. The wrecking ball
 * pushes loose bodies at once in every physics step, then leaves the damage to a routine spread
 * over frames; several such routines can overlap, and they share the collider slots and the list
 * of models already hit. The saw blade needs Init for its side and speed, after which each physics
 * step moves it and then cuts. The wood log is carried by tweens that Init starts, while its
 * trigger callback sets off the blasts.
 */
#include "game/weapons/bullets/Machines.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <typeinfo>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/Commons.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/bullets/Grenade.h"
#include "game/weapons/launchers/Machinery.h"

namespace rb {

RB_COMPONENT(WreckingBall);
RB_COMPONENT(SawBlade);
RB_COMPONENT(WoodLog);

// The side is static and flips with each blade, so a fresh start puts it back to its first value.
RB_FRESH_START(SawBladeSide) { SawBlade::side = -1.f; }

namespace {
constexpr glm::quat kNoRotation{1.f, 0.f, 0.f, 0.f};
constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
}  // namespace

// --- WreckingBall ----------------------------------------------------------------------------

void WreckingBall::Reflect(Fields& f) {
  f("explosionRadius", explosionRadius, AtLeast(0));
  f("explosionForce", explosionForce);
  f("baseStrength", baseStrength);
  f("firstHit", firstHit);
  f("secondHit", secondHit);
  f("audioSource", audioSource);
  f("hitParticle", hitParticle);
}

void WreckingBall::Start() {
  if (AudioSource* a = audioSource.Get()) a->SetClip(firstHit.ptr);
  // The switch runs on the room (the ball may be gone by then, which it checks).
  Ref<WreckingBall> self(this);
  Commons::SetTimeout(Grenade::BlastHost(), kSoundSwitch, [self] {
    WreckingBall* ball = self.Get();
    if (!ball) return;
    if (AudioSource* a = ball->audioSource.Get()) a->SetClip(ball->secondHit.ptr);
    // Lets PlayHitSound play once more: a ball sounds at most twice in its life, once before the
    // switch and once after it.
    ball->audioPlay = false;
  });
  // Destroying the parent takes the whole rig along with the ball; a ball without a parent removes
  // only itself.
  Transform* rig = transform().parent();
  Destroy(rig ? &rig->gameObject() : &gameObject(), kLifetime);
}

void WreckingBall::FixedUpdate() { Explode(); }

void WreckingBall::Explode() {
  glm::vec3 center = transform().position();
  float r2 = explosionRadius * explosionRadius;
  Collider* found[kBufferSize] = {};
  int props = Physics::OverlapSphere(center, explosionRadius, found, kBufferSize, weapon_layers::RigidNonDestruct());
  for (int i = 0; i < props; ++i) {
    (*buffer_)[static_cast<std::size_t>(i)] = Ref<Collider>(found[i]);
    Rigidbody* body = found[i]->attachedRigidbody();
    // Kinematic bodies ignore forces, so only dynamic ones are pushed.
    if (!body || body->isKinematic()) continue;
    glm::vec3 d = body->position() - center;
    float len = glm::length(d);
    // A body exactly at the centre has no direction; zero avoids the division and leaves a push
    // straight up.
    glm::vec3 u = len > 0.00001f ? d / len : glm::vec3(0.f);
    // The push fades with the square of the distance and leans upward. With radius 5 and force
    // 0.2, a body 3 to the side gets (25 - 9) * 0.2 = 3.2 sideways and 6.4 up.
    body->AddForce((r2 - len * len) * (u + 2.f * kUp) * explosionForce, ForceMode::Impulse);
  }
  int models = Physics::OverlapSphere(center, explosionRadius, found, kBufferSize, weapon_layers::Destruct());
  // Models go in from slot 0 again, over the props. After 6 props and 4 models, slots 0 to 3 hold
  // models and 4 and 5 still hold props, which the routine tries too.
  for (int i = 0; i < models; ++i) (*buffer_)[static_cast<std::size_t>(i)] = Ref<Collider>(found[i]);
  // The routines of earlier steps may still be walking the slots: they read what is there now.
  Grenade::BlastHost()->StartRoutine(ExplodeVoxelObject(buffer_, r2));
}

namespace {
// The object carrying the damage contract a collider answers to (itself or its nearest ancestor
// with one) and that contract's component.
GameObject* OwnerOf(GameObject& hit, Component** contract) {
  for (Transform* t = &hit.transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (!c->IsDestroying() && dynamic_cast<IDestroyAble*>(c.get())) {
        if (contract) *contract = c.get();
        return &t->gameObject();
      }
  // The caller's contract pointer is left untouched here, so callers must start it at null.
  return nullptr;
}
}  // namespace

// Given the owner itself, the search ends on that object, so all the colliders of one model yield
// the same text.
std::string WreckingBall::TextForm(GameObject& owner) {
  Component* contract = nullptr;
  OwnerOf(owner, &contract);
  return owner.name + " (" + (contract ? contract->TypeName() : "GameObject") + ")";
}

void WreckingBall::PlayHitSound() {
  if (audioPlay) return;
  audioPlay = true;
  if (AudioSource* a = audioSource.Get()) a->Play();
}

Routine WreckingBall::ExplodeVoxelObject(std::shared_ptr<const Buffer> colliders, float sqrExplosionRadius) {
  // The ball can be destroyed while the routine waits for a frame, so after the start its members
  // are reached only through this reference.
  Ref<WreckingBall> self(this);
  if (!colliders || IsDestroying() || gameObject().IsDestroying()) co_return;
  int counted = 0;
  for (const Ref<Collider>& slot : *colliders) {
    Collider* c = slot.Get();
    // Empty slots and dying colliders are skipped without counting toward the frame's share.
    if (!c || c->IsDestroying()) continue;
    WreckingBall* ball = self.Get();
    if (ball) {
      try {
        Component* contract = nullptr;
        GameObject* owner = OwnerOf(c->gameObject(), &contract);
        // Component and the contract are separate bases of the same object, so crossing from one
        // to the other takes a dynamic cast.
        IDestroyAble* target = contract ? dynamic_cast<IDestroyAble*>(contract) : nullptr;
        glm::vec3 at = ball->transform().position();
        // Near the middle of what the collider covers: a model's mesh object sits at a corner of
        // its grid, which a ball can pass right through while staying far from it.
        if (target && owner && glm::distance(at, c->bounds().center) < kReach) {
          std::string key = TextForm(*owner);
          auto& hit = ball->listObjectsHit;
          if (std::find(hit.begin(), hit.end(), key) == hit.end()) {
            ball->PlayHitSound();
            // Recorded before the blast is delivered, so a target that throws is not tried again
            // and routines still walking the slots pass it over.
            hit.push_back(key);
            target->OnGotExplosion(ball->baseStrength, sqrExplosionRadius, at);
            if (ball->hitParticle)
              if (GameObject* fx = Instantiate(*ball->hitParticle, c->ClosestPoint(at), kNoRotation)) Destroy(fx, 2.f);
          }
        }
      } catch (const std::exception& e) {
        // The failure ends this slot only; the walk goes on with the next one.
        Log::Warning("wrecking ball on '", c->gameObject().name, "': ", e.what());
      } catch (...) {
        Log::Warning("wrecking ball on '", c->gameObject().name, "' failed");
      }
    }
    // With 7 filled slots it waits after the third and the sixth. The count runs on even when the
    // ball is gone.
    if (++counted % kTargetsPerFrame == 0) co_await NextFrame();
  }
}

// --- SawBlade --------------------------------------------------------------------------------

void SawBlade::Reflect(Fields& f) {
  f("hitForce", hitForce);
  f("impactSize", impactSize);
  f("destroyTime", destroyTime, AtLeast(0));
  f("number_of_rays", number_of_rays);
  f("totalAngle", totalAngle);
  f("entryDistance", entryDistance);
}

void SawBlade::Init(const glm::vec3& from, const glm::vec3& /*to*/, float s) {
  // The blade keeps its own copy, because the shared side flips below for the next blade.
  localSide = side;
  transform().SetPosition({localSide * entryDistance, from.y, from.z});
  transform().SetEulerAngles({0.f, localSide * -90.f, 0.f});
  speed = s;
  side = -side;
  Destroy(&gameObject(), destroyTime);
}

void SawBlade::FixedUpdate() {
  glm::vec3 p = transform().position();
  // Moves away from the entry end: side -1 starts at -entryDistance and travels toward +X, side 1
  // does the reverse.
  p.x += -speed * localSide * Time::fixedDeltaTime;
  transform().SetPosition(p);
  Cut();
}

void SawBlade::Cut() {
  if (!(number_of_rays > 0.f)) return;
  glm::vec3 center = transform().position();
  glm::vec3 forward = transform().forward();
  for (int i = 0; static_cast<float>(i) < number_of_rays; ++i) {
    // Dividing by the count leaves out the closing angle: 8 rays over 360 degrees stand at 0, 45
    // and so on to 315, so none doubles the first.
    float angle = static_cast<float>(i) * totalAngle / number_of_rays;
    // The yaw of 90 degrees either way lays forward along X, so turning it about Z keeps the fan
    // in the XY plane.
    glm::vec3 dir = glm::angleAxis(glm::radians(angle), glm::vec3(0.f, 0.f, 1.f)) * forward;
    RaycastHit hit;
    if (!Physics::Raycast(center, dir, magnitude, hit, weapon_layers::Destruct())) continue;
    // No record of hits is kept: a target met by three rays is shot three times in this step, and
    // again in the next.
    if (IDestroyAble* target = FindDestroyAble(*hit.gameObject))
      target->OnGotShot(hitForce, hit.point, dir, impactSize);
  }
}

// --- WoodLog ---------------------------------------------------------------------------------

void WoodLog::Reflect(Fields& f) { f("explosion", explosion); }

void WoodLog::Init(const glm::vec3& /*from*/, const glm::vec3& to, float /*speed*/) {
  glm::vec3 here = transform().position();
  // Looking at a point the log already stands on would give no direction.
  if (glm::distance(to, here) > 0.00001f) transform().LookAt(to);
  glm::vec3 e = transform().localEulerAngles();
  transform().SetLocalEulerAngles({0.f, e.y, e.z});  // level: yaw and roll kept
  DOJump(transform(), {to.x, here.y, to.z}, kJumpPower, kJumps, kJumpTime).OnComplete([this] {
    Destroy(&gameObject());
  });
  // The rolling: the first child turns half a turn about the log's axis every 2 s, over and
  // over (a log looks the same after half a turn). Local, so it rolls along the way it goes
  // whatever the aim.
  if (transform().childCount() > 0) {
    Ref<Transform> roll(transform().GetChild(0));
    // Each angle is applied to this saved rotation, not to the last one, so the authored pose is
    // kept and no error builds up.
    glm::quat rest = roll->localRotation();
    DOFloat([] { return 0.f; },
            [roll, rest](float deg) {
              if (Transform* t = roll.Get())
                t->SetLocalRotation(rest * glm::angleAxis(glm::radians(deg), glm::vec3(1.f, 0.f, 0.f)));
            },
            180.f, kRollTime)
        .SetTarget(this)
        .SetLoops(-1, LoopType::Restart);
  }
}

void WoodLog::OnTriggerEnter(Collider* /*other*/) {
  // lastExplosion starts at minus infinity, so the first contact always passes. After a blast at
  // 2.0 s, a contact at 2.3 s is ignored and one at 2.5 s blasts.
  if (!(Time::time - lastExplosion > kBlastSpacing)) return;
  lastExplosion = Time::time;
  machinery::BlastAt(explosion, transform().position());
}

}  // namespace rb
