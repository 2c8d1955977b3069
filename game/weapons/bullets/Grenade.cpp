/*
 * Carries a grenade to its target and spreads the work of its blast over time. The flight's
 * completion calls Explode, which shows the effect, hides the grenade and pushes loose props at
 * once, then hands the colliders found to a routine that deals the damage over several frames.
 * That routine runs on another component, because the grenade itself is usually inactive by then.
 */
#include "game/weapons/bullets/Grenade.h"

#include <algorithm>
#include <exception>

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Shortcuts.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/fx/ExplodeZone.h"

namespace rb {

RB_COMPONENT(Grenade);

namespace {
// Runs blast routines when the scene has no room controller.
class BlastRoutineHost : public Component {};
Ref<Component> g_fallbackHost;
}  // namespace

void Grenade::Reflect(Fields& f) {
  f("explosionRadius", explosionRadius, AtLeast(0));
  f("explosionForce", explosionForce);
  f("baseStrength", baseStrength);
  f("explodeZone", explodeZone);
  f("hideOnDone", hideOnDone);
}

// A room host that is inactive or disabled is passed over. The fallback object is created on first
// need, shared by later blasts, and made anew once it has been destroyed.
Component* Grenade::BlastHost() {
  if (WeaponRoom* room = WeaponRoom::Current())
    if (Component* h = room->Host(); h && h->isActiveAndEnabled()) return h;
  Component* h = g_fallbackHost.Get();
  if (!h || h->IsDestroying()) {
    GameObject* g = CreateObject("BlastRoutines");
    h = g->AddComponent<BlastRoutineHost>();
    g_fallbackHost = Ref<Component>(h);
  }
  return h;
}

float Grenade::FlightTime(const glm::vec3& a, const glm::vec3& b, float speed) {
  // 10 units at speed 5 take 2 s. A zero or negative speed gives 0 instead of a division by zero
  // or a negative duration.
  return speed > 0.f ? glm::distance(a, b) / speed : 0.f;
}

void Grenade::Init(const glm::vec3& f, const glm::vec3& t, float speed) {
  from = f;
  to = t;
  transform().SetPosition(from);
  glm::vec3 d = to - from;
  if (glm::length(d) > 0.00001f) transform().LookAt(from + glm::normalize(d));
  DOMove(transform(), to, FlightTime(from, to, speed)).SetEase(Ease::Linear).SetTarget(this).OnComplete([this] {
    Explode();
  });
}

glm::vec3 Grenade::ExplosionImpulse(const glm::vec3& bodyPosition, const glm::vec3& center, float radius,
                                    float force) {
  glm::vec3 d = bodyPosition - center;
  float len = glm::length(d);
  glm::vec3 u = len <= 0.00001f ? glm::vec3(0.f) : d / len;
  // With radius 5 and force 0.2, a body 3 units to the side gets 0.2 * (25 - 9) = 3.2 sideways and
  // 6.4 up. One right at the centre has no outward direction and gets 10 straight up.
  return force * (radius * radius - len * len) * (u + 2.f * glm::vec3(0.f, 1.f, 0.f));
}

void Grenade::ShowZone() {
  if (!explodeZone) return;
  GameObject* g = Instantiate(*explodeZone, transform().position(), glm::quat(1.f, 0.f, 0.f, 0.f));
  if (!g) return;
  if (auto* zone = g->GetComponent<ExplodeZone>()) {
    zone->Explode(explosionRadius);
  } else {
    Diagnostics::Report(*this, "explodeZone", "\"" + explodeZone.path + "\" has no ExplodeZone; removed after 6 s");
    Destroy(g, 6.f);
  }
}

void Grenade::HideOnDone() {
  if (hideOnDone.empty()) {
    gameObject().SetActive(false);
    return;
  }
  for (auto& r : hideOnDone)
    if (GameObject* g = r.Get()) g->SetActive(false);
}

std::vector<Ref<Collider>> Grenade::FillBlastBuffer() {
  glm::vec3 center = transform().position();
  Collider* buf[kBufferSize] = {};
  int props = Physics::OverlapSphere(center, explosionRadius, buf, kBufferSize, weapon_layers::RigidNonDestruct());
  for (int i = 0; i < props; ++i) {
    Rigidbody* body = buf[i]->attachedRigidbody();
    if (!body || body->isKinematic()) continue;
    body->AddForce(ExplosionImpulse(body->position(), center, explosionRadius, explosionForce), ForceMode::Impulse);
  }
  int models = Physics::OverlapSphere(center, explosionRadius, buf, kBufferSize, weapon_layers::Destruct());
  // The buffer is not cleared between the queries, so leftover props stay behind the models: 10
  // props and 4 models give the 4 models followed by the last 6 props. The routine walks both.
  int filled = std::max(props, models);
  // Held as Refs because the walk lasts several frames, and a collider destroyed in the meantime
  // has to read null.
  std::vector<Ref<Collider>> out;
  out.reserve(static_cast<std::size_t>(filled));
  for (int i = 0; i < filled; ++i) out.emplace_back(buf[i]);
  return out;
}

void Grenade::Explode() {
  ShowZone();
  HideOnDone();
  auto colliders = FillBlastBuffer();
  BlastHost()->StartRoutine(ExplodeVoxelObject(std::move(colliders), explosionRadius * explosionRadius));
}

Routine Grenade::ExplodeVoxelObject(std::vector<Ref<Collider>> colliders, float sqrExplosionRadius) {
  // The grenade may be destroyed while this runs on the room: keep what the walk needs.
  Ref<GameObject> self(&gameObject());
  bool pooled = pool.Get() != nullptr;
  int strength = baseStrength;
  glm::vec3 lastPosition = transform().position();
  if (!self.Get()) co_return;
  int served = 0;
  for (auto& ref : colliders) {
    Collider* c = ref.Get();
    if (!c || c->IsDestroying()) continue;  // an emptied slot is not counted
    // Follows the grenade while it exists; once it is gone, the last position seen serves the
    // remaining targets.
    if (GameObject* g = self.Get()) lastPosition = g->transform().position();
    if (IDestroyAble* target = FindDestroyAble(c->gameObject())) {
      // One target that throws is logged and passed over, so the others still get their damage and
      // the cleanup below still runs.
      try {
        target->OnGotExplosion(strength, sqrExplosionRadius, lastPosition);
      } catch (const std::exception& e) {
        Log::Error("explosion on '", c->gameObject().name, "' failed: ", e.what());
      } catch (...) {
        Log::Error("explosion on '", c->gameObject().name, "' failed");
      }
    }
    // Colliders without a damage target count as well. Seven live ones are served as 3, 3 and 1
    // over three frames.
    if (++served % kTargetsPerFrame == 0) co_await NextFrame();
  }
  // A pooled grenade is left alone, since its object is there to be reused; any other is destroyed
  // a second after the last target.
  if (!pooled)
    if (GameObject* g = self.Get(); g && !g->IsDestroying()) Destroy(g, 1.f);
}

}  // namespace rb
