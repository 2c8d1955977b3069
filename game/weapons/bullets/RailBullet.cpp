/*
 * Runs a shot through Init, repeated Charge calls and one Release, which leads to two separate
 * blasts. The line blast is scheduled at once with the base values; the impact blast follows when
 * the move tween ends and uses the radius and strength raised in Release. Both wait briefly on a
 * host component, collect props and voxel models in a single buffer per blast and hand the hits to
 * SpreadOut with a callback that passes on the damage. Init has to come first, since it sets the
 * endpoints and clears the charge and the release flag.
 */
#include "game/weapons/bullets/RailBullet.h"

#include <algorithm>
#include <vector>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/Commons.h"
#include "game/voxel/IDestroyAble.h"
#include "game/voxel/VoxelObject.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/guns/GunShots.h"

namespace rb {

RB_COMPONENT(RailBullet);

namespace {
// Where a line blast meets a target: for a voxel model the point of its main collider (its sub
// collider when it has none) nearest the muzzle; anything else gets the muzzle itself.
glm::vec3 LineBlastPoint(IDestroyAble& t, Collider& hit, const glm::vec3& from) {
  if (!t.IsVoxelObject()) return from;
  if (auto* v = dynamic_cast<VoxelObject*>(&t)) {
    Collider* c = v->mainCollider ? static_cast<Collider*>(v->mainCollider) : static_cast<Collider*>(v->subCollider);
    if (c) return c->ClosestPoint(from);
  }
  // Reached when the target counts as a voxel model but is no VoxelObject, or has neither
  // collider; the collider that was hit then stands in.
  return hit.ClosestPoint(from);
}

// Two fills of one buffer: the props first, then the models over the first slots. Slots past
// the models' results keep props, and the blast walks them too (a gas tank among them explodes).
template <class Fill>
std::vector<Ref<Collider>> TwoFills(int cap, Fill fill) {
  std::vector<Collider*> buf(static_cast<std::size_t>(cap), nullptr);
  int props = fill(buf.data(), weapon_layers::RigidNonDestruct());
  int models = fill(buf.data(), weapon_layers::Destruct());
  // With 5 props and 2 models n is 5: slots 0 and 1 hold the models, slots 2 to 4 the props left
  // from the first fill.
  int n = std::max(props, models);
  std::vector<Ref<Collider>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(buf[static_cast<std::size_t>(i)]);
  return out;
}
}  // namespace

void RailBullet::Reflect(Fields& f) {
  f("explosionRadius", explosionRadius);
  f("baseStrength", baseStrength);
  f("bullet", bullet);
  f("chargeParticle", chargeParticle);
  f("explodeParticle", explodeParticle);
}

Component* RailBullet::Host() {
  WeaponRoom* room = WeaponRoom::Current();
  // The delayed blasts run on the room's host where there is one, so they do not hang on this
  // bullet's lifetime. Without a room or host the bullet carries them itself.
  Component* host = room ? room->Host() : nullptr;
  return host ? host : this;
}

void RailBullet::Init(const glm::vec3& f, const glm::vec3& t, float /*speed*/) {
  from = f;
  to = t;
  chargePower = 0.f;
  released_ = false;
  transform().SetPosition(from);
  glm::vec3 d = to - from;
  // A zero-length line has no direction to normalize, so the bullet keeps its facing.
  if (glm::length(d) >= 0.00001f) transform().LookAt(from + glm::normalize(d));
  if (GameObject* c = chargeParticle.Get()) {
    c->transform().SetPosition(from);
    c->SetActive(true);
  }
  // Release adds to these two values, so a bullet used again would otherwise start from the raised
  // numbers of its last shot.
  currentExplosionRadius = explosionRadius;
  currentStrength = baseStrength;
}

void RailBullet::Charge() {
  chargePower = std::min(chargePower + Time::deltaTime, kMaxCharge);
  if (GameObject* c = chargeParticle.Get()) c->transform().SetLocalScale(glm::vec3(chargePower));
}

void RailBullet::Release() {
  // A second call would add the bonus again and start another line blast and flight.
  if (released_) return;
  released_ = true;
  if (GameObject* b = bullet.Get()) {
    b->transform().SetLocalScale(glm::vec3(5.f * chargePower));
    b->transform().SetLocalPosition(glm::vec3(0.f, 0.f, -2.f * chargePower));
  }
  if (GameObject* c = chargeParticle.Get()) c->SetActive(false);
  // A full charge of 4.5 gives a bonus of 18, which takes the default radius and strength from 5
  // to 23 each.
  float bonus = 4.f * chargePower;
  currentExplosionRadius += bonus;
  currentStrength += RoundHalfEven(bonus);
  ExplodeOnDistance();
  DOMove(transform(), to, 0.5f).SetEase(Ease::Linear).SetTarget(this).OnComplete([this] {
    if (GameObject* b = bullet.Get()) b->SetActive(false);
    Explode();
  });
}

void RailBullet::ExplodeOnDistance() {
  // The line blast keeps the base radius and strength: the charge does not change it.
  glm::vec3 a = from, b = to;
  float radius = explosionRadius;
  int strength = baseStrength;
  Component* host = Host();
  // The lambda captures copies and the host, not this, so nothing is read from the bullet once the
  // delay has passed.
  Commons::SetTimeout(host, 0.05f, [host, a, b, radius, strength] {
    auto cols = TwoFills(kLineBuffer, [&](Collider** buf, int mask) {
      return Physics::OverlapCapsule(a, b, radius, buf, kLineBuffer, mask);
    });
    // Targets receive the squared radius: 5 is passed on as 25.
    float sqr = radius * radius;
    host->StartRoutine(SpreadOut(std::move(cols), [a, sqr, strength](Collider& c) {
      IDestroyAble* t = FindDestroyAble(c.gameObject());
      if (!t) return;
      t->OnGotExplosion(strength, sqr, LineBlastPoint(*t, c, a));
    }));
  });
}

void RailBullet::StartExplodeEffect(GameObject& effect) {
  // A plain effect object: grow with the charge and go after a while.
  effect.transform().SetLocalScale(effect.transform().localScale() + glm::vec3(chargePower));
  Destroy(&effect, 2.f);
}

void RailBullet::Explode() {
  glm::vec3 at = transform().position();
  if (explodeParticle)
    if (GameObject* fx = Instantiate(*explodeParticle, at, glm::quat(1.f, 0.f, 0.f, 0.f))) StartExplodeEffect(*fx);
  glm::vec3 target = to;
  float radius = currentExplosionRadius;
  int strength = currentStrength;
  Component* host = Host();
  // The cleanup callback runs later, so it holds a Ref and checks it before destroying the object.
  // A bullet that belongs to a pool is not destroyed here.
  Ref<GameObject> self(&gameObject());
  bool pooled = pool.Get() != nullptr;
  Commons::SetTimeout(host, 0.01f, [host, at, target, radius, strength, self, pooled] {
    std::vector<Collider*> buf(kImpactBuffer, nullptr);
    int props = Physics::OverlapSphere(target, radius, buf.data(), kImpactBuffer, weapon_layers::RigidNonDestruct());
    // The results merge as in TwoFills, but each query has its own centre: the aimed point for
    // props, the bullet's position for models.
    int models = Physics::OverlapSphere(at, radius, buf.data(), kImpactBuffer, weapon_layers::Destruct());
    std::vector<Ref<Collider>> cols;
    for (int i = 0; i < std::max(props, models); ++i) cols.emplace_back(buf[static_cast<std::size_t>(i)]);
    float sqr = radius * radius;
    host->StartRoutine(SpreadOut(
        std::move(cols),
        [at, sqr, strength](Collider& c) {
          if (IDestroyAble* t = FindDestroyAble(c.gameObject())) t->OnGotExplosion(strength, sqr, at);
        },
        [self, pooled] {
          if (!pooled)
            if (GameObject* g = self.Get()) Destroy(g);
        }));
  });
}

}  // namespace rb
