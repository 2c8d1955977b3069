/*
 * Builds room-sized machines around the point the player aims at: presses, a wrecking ball, saw
 * blades and a rolling log. Most shots find an aim point, probe from it for the room's walls,
 * floor or ceiling, and spawn the machine at what the probe found. The presses also sweep a box
 * for the models in their way, free those from their supports and tween them along with the
 * plates, then set off an explosion. Tweens and timers finish after Shoot has returned, so their
 * callbacks look the spawned objects up again before touching them.
 */
#include "game/weapons/launchers/Machinery.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/Commons.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/IDestroyAble.h"
#include "game/voxel/RoomStructure.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/bullets/Bullet.h"
#include "game/weapons/bullets/Grenade.h"

namespace rb {

RB_ASSET(HorizontalHydraulicPressLauncher);
RB_ASSET(VerticalHydraulicPressLauncher);
RB_ASSET(WreckingBallLauncher);
RB_ASSET(SawLauncher);
RB_ASSET(WoodLogLauncher);

namespace {
constexpr float kReach = 1000.f;
// Size of the result arrays on the stack; a query can report at most this many hits.
constexpr int kSweepSlots = 256;
constexpr glm::quat kNoRotation{1.f, 0.f, 0.f, 0.f};
constexpr glm::vec3 kUp{0.f, 1.f, 0.f}, kRight{1.f, 0.f, 0.f};

// The first component of type T on the object or below it.
template <class T>
T* FirstInTree(GameObject& g) {
  return g.GetComponentInChildren<T>(true);
}

// The object of a damage contract: the struck object or its nearest ancestor that has one.
GameObject* OwnerObject(GameObject& hit) {
  // Components already being destroyed are passed over, so the climb goes on to an ancestor that
  // still has a live contract. Callers skip a hit when the result is null.
  for (Transform* t = &hit.transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (!c->IsDestroying() && dynamic_cast<IDestroyAble*>(c.get())) return &t->gameObject();
  return nullptr;
}

void BreakAtNextStep(Joint& j) {
  // At a break force of zero the joint cannot hold any load. The value is set before Rebuild so
  // that the rebuilt joint has it.
  j.breakForce = 0.f;
  j.Rebuild();
}
}  // namespace

// --- shared steps ----------------------------------------------------------------------------

namespace machinery {

std::optional<glm::vec3> AimPoint(const Ray& ray) {
  RaycastHit hit;
  if (!Physics::Raycast(ray.origin, ray.direction, kReach, hit, weapon_layers::Destruct() | weapon_layers::Ground()))
    return std::nullopt;
  return hit.point;
}

std::optional<glm::vec3> RoomHit(const glm::vec3& from, const glm::vec3& direction) {
  // From a hair behind the point: an aim point on the floor itself still finds the floor.
  constexpr float kBack = 0.05f;
  // With a floor at y 0 and a downward probe from it, the cast starts at y 0.05. The reach grows
  // by the same amount, so it still ends 1000 units past the given point.
  const glm::vec3 start = from - kBack * direction;
  RaycastHit hit;
  if (Physics::Raycast(start, direction, kReach + kBack, hit, weapon_layers::Ground())) return hit.point;
  // A room without a shell on the ground layer: the nearest of its own floor, wall or ceiling
  // models along the ray serves instead.
  RaycastHit hits[kSweepSlots];
  int n = Physics::RaycastAll(start, direction, kReach + kBack, hits, kSweepSlots, weapon_layers::Destruct());
  std::optional<glm::vec3> best;
  float nearest = kInfinity;
  for (int i = 0; i < n; ++i) {
    GameObject* owner = hits[i].gameObject ? OwnerObject(*hits[i].gameObject) : nullptr;
    // The smallest distance is tracked by hand, so the result does not depend on the order of the
    // hits. Furniture and other models that are not part of the room are ignored, or a plate could
    // start from a cupboard instead of the wall.
    if (!owner || !RoomStructure::IsStructure(*owner) || hits[i].distance >= nearest) continue;
    nearest = hits[i].distance;
    best = hits[i].point;
  }
  return best;
}

// Frees a model from whatever may hold it, so that a press can move it: its break callback, its
// own joint, its support, the joints of its siblings, and last the pieces resting against it. Each
// of these is optional and skipped when absent. In each tree searched only the first joint found
// is broken.
void ReleaseAttachment(GameObject& target) {
  if (BreakCallback* bc = FirstInTree<BreakCallback>(target); bc && !bc->Gone()) {
    bc->TriggerBreakPoint();
    bc->Break();
  }
  if (Joint* j = FirstInTree<Joint>(target)) BreakAtNextStep(*j);
  if (HybridRigidBody* h = FirstInTree<HybridRigidBody>(target)) {
    // Its whole capacity at once: the support gives way and the model falls free.
    h->OnVoxelDamaged(static_cast<int>(std::nearbyint(h->totalSqrForce)));
  }
  if (Transform* parent = target.transform().parent()) {
    std::vector<Ref<GameObject>> family;
    // The children are copied into references first, so the loop below does not walk the parent's
    // live list while joints are being broken. The list includes the target itself. A target
    // without a parent has no siblings to free.
    for (Transform* c : parent->children()) family.emplace_back(&c->gameObject());
    for (auto& r : family)
      if (GameObject* g = r.Get())
        if (Joint* j = FirstInTree<Joint>(*g)) BreakAtNextStep(*j);
  }
  // Our pieces hang by supports rather than joints: whatever is held up against the caught model
  // (a shelf's boards in its frame, a shade on its pole) gives way too, or it would float where
  // the model stood.
  HybridRigidBody::ReleaseHeldAgainst(target, weapon_layers::Destruct());
}

std::vector<Ref<GameObject>> SweptOwners(const glm::vec3& center, const glm::vec3& halfExtents,
                                         const glm::vec3& direction, float distance) {
  // One entry per model, in the order first met. A model with several colliders appears several
  // times in the hits, and without the check below it would be released and moved once for each.
  std::vector<Ref<GameObject>> owners;
  RaycastHit hits[kSweepSlots];
  int n = Physics::BoxCastAll(center, halfExtents, direction, kNoRotation, distance, hits, kSweepSlots,
                              weapon_layers::Destruct());
  for (int i = 0; i < n; ++i) {
    GameObject* owner = hits[i].gameObject ? OwnerObject(*hits[i].gameObject) : nullptr;
    // Nothing to damage or move there, or the room's own shell, which stays where it is.
    if (!owner || RoomStructure::IsStructure(*owner)) continue;
    if (std::none_of(owners.begin(), owners.end(), [&](const Ref<GameObject>& o) { return o.Get() == owner; }))
      owners.emplace_back(owner);
  }
  return owners;
}

// Spawns with no rotation. `what` only names the missing template in the log. Null can also come
// from Instantiate, so callers test the result in either case.
GameObject* Spawn(const AssetRef<Template>& t, const glm::vec3& at, const char* what) {
  if (!t) {
    Log::Error("machine weapon without its ", what, " template");
    return nullptr;
  }
  return Instantiate(*t, at, kNoRotation);
}

void BlastAt(const AssetRef<Template>& explosion, const glm::vec3& at) {
  GameObject* g = Spawn(explosion, at, "explosion");
  if (!g) return;
  if (Grenade* gr = g->GetComponent<Grenade>()) {
    // The grenade goes off where it was spawned, without being launched first.
    gr->Explode();
  } else {
    Log::Error(explosion.path, ": explosion template has no Grenade");
    Destroy(g);
  }
}

// The scale of the first child is read as the machine's full size, which callers halve for the box
// sweep: a scale of (4, 2, 6) gives half extents (2, 1, 3). Without a child the size is 1 on each
// side.
glm::vec3 FirstChildScale(GameObject& g) {
  return g.transform().childCount() > 0 ? g.transform().GetChild(0)->localScale() : glm::vec3(1.f);
}

}  // namespace machinery

namespace {
// Releases every caught model first, then draws each to the point.
void PressOwners(const std::vector<Ref<GameObject>>& owners, const glm::vec3& to, float duration) {
  for (auto& r : owners)
    if (GameObject* g = r.Get()) machinery::ReleaseAttachment(*g);
  // The references are read again because the releases in the first pass may have destroyed some
  // of the models.
  for (auto& r : owners)
    if (GameObject* g = r.Get(); g && !g->IsDestroying()) DOMove(g->transform(), to, duration);
}
}  // namespace

// --- HorizontalHydraulicPressLauncher --------------------------------------------------------

void HorizontalHydraulicPressLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("leftPressModel", leftPressModel, Required());
  f("rightPressModel", rightPressModel, Required());
  f("pressTime", pressTime, AtLeast(0));
  f("explosion", explosion, Required());
}

// Closes two plates along the world x axis, whichever way the player faces. Both take pressTime to
// reach the aim point's x, so they arrive together even from unequal distances: with walls at x 0
// and 10 and an aim at 3, the left plate covers 3 units while the right covers 7.
void HorizontalHydraulicPressLauncher::Shoot(const Ray& ray) {
  auto p = machinery::AimPoint(ray);
  if (!p) return;
  auto left = machinery::RoomHit(*p, -kRight);
  auto right = machinery::RoomHit(*p, kRight);
  // The plates close from wall to wall: with a side open there is nothing to press against.
  if (!left || !right) return;
  leftOrigin = *left;
  rightOrigin = *right;
  leftPress = machinery::Spawn(leftPressModel, leftOrigin, "left plate");
  rightPress = machinery::Spawn(rightPressModel, rightOrigin, "right plate");
  GameObject* l = leftPress.Get();
  GameObject* r = rightPress.Get();
  if (!l || !r) return;

  glm::vec3 half = 0.5f * machinery::FirstChildScale(*l);
  float distance = glm::distance(l->transform().position(), r->transform().position());
  // A single sweep from the left plate to the right one covers the whole gap, so the right plate
  // needs none of its own. The caught models are drawn to the aim point in the same time as the
  // plates.
  PressOwners(machinery::SweptOwners(l->transform().position(), half, kRight, distance), *p, pressTime);

  AssetRef<Template> blast = explosion;
  glm::vec3 at = *p;
  // Fires at nine tenths of the stroke: with pressTime 2 the blast comes at 1.8, just before the
  // plates meet. The template and the point are captured by value, so the timer needs nothing from
  // the launcher.
  Commons::SetTimeout(Grenade::BlastHost(), pressTime - 0.1f * pressTime,
                      [blast, at] { machinery::BlastAt(blast, at); });
  Stroke(true, p->x);
  Stroke(false, p->x);
}

// Runs one plate through its cycle: in to x, back to the wall it came from, then destroyed. Each
// step starts from the completion of the one before and fetches the plate again, so a plate that
// has gone ends the chain quietly.
void HorizontalHydraulicPressLauncher::Stroke(bool left, float x) {
  GameObject* plate = (left ? leftPress : rightPress).Get();
  if (!plate) return;
  DOMoveX(plate->transform(), x, pressTime).OnComplete([this, left] {
    GameObject* g = (left ? leftPress : rightPress).Get();
    if (!g) return;
    float back = (left ? leftOrigin : rightOrigin).x;
    DOMoveX(g->transform(), back, pressTime).OnComplete([this, left] {
      if (GameObject* done = (left ? leftPress : rightPress).Get()) Destroy(done);
    });
  });
}

// --- VerticalHydraulicPressLauncher ----------------------------------------------------------

void VerticalHydraulicPressLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("verticalPress", verticalPress, Required());
  f("explosion", explosion, Required());
  f("pressTime", pressTime, AtLeast(0));
}

// Drives one head from the ceiling to the floor through the aim point, sweeping the models below
// it down to the floor over the same time.
void VerticalHydraulicPressLauncher::Shoot(const Ray& ray) {
  auto p = machinery::AimPoint(ray);
  if (!p) return;
  if (auto top = machinery::RoomHit(*p, kUp)) topPoint = *top;
  if (auto bottom = machinery::RoomHit(*p, -kUp)) bottomPoint = *bottom;

  GameObject* head = machinery::Spawn(verticalPress, topPoint, "press head");
  if (!head) return;
  glm::vec3 half = 0.5f * machinery::FirstChildScale(*head);
  PressOwners(machinery::SweptOwners(topPoint, half, -kUp, glm::distance(topPoint, bottomPoint)), bottomPoint,
              pressTime);

  AssetRef<Template> blast = explosion;
  glm::vec3 at = *p;
  Ref<GameObject> headRef(head);
  // Here the blast waits for the end of the stroke, and it goes off at the aim point rather than
  // on the floor. The head is destroyed there and makes no return trip. It is held by reference
  // because it may be gone by then.
  DOMove(head->transform(), bottomPoint, pressTime).OnComplete([blast, at, headRef] {
    machinery::BlastAt(blast, at);
    if (GameObject* g = headRef.Get()) Destroy(g);
  });
}

// --- WreckingBallLauncher --------------------------------------------------------------------

void WreckingBallLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("WreckingBall", WreckingBall, Required());
  f("adjust", adjust);
  f("minHeight", minHeight);
}

// Keeps the rig between a minimum height and the ceiling. The ceiling limit is applied last, so it
// wins when the two conflict: with adjust -2, minHeight 6, a ceiling at 7 and an aim at 3, the
// height goes from 1 up to 6 and then down to 5.
float WreckingBallLauncher::RigHeight(float aimY, float ceilingY) const {
  float h = aimY + adjust;
  if (h < minHeight) h = minHeight;
  if (h > ceilingY + adjust) h = ceilingY + adjust;
  return h;
}

void WreckingBallLauncher::Shoot(const Ray& ray) {
  auto p = machinery::AimPoint(ray);
  if (!p) return;
  auto ceiling = machinery::RoomHit(*p, kUp);
  if (!ceiling) return;  // nothing to hang it from
  glm::vec3 at{p->x, RigHeight(p->y, ceiling->y), p->z};
  if (GameObject* rig = machinery::Spawn(WreckingBall, at, "wrecking ball")) rig->transform().SetPosition(at);
}

// --- SawLauncher -----------------------------------------------------------------------------

void SawLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("sawSpeed", sawSpeed);
  f("sawBlade", sawBlade, Required());
}

void SawLauncher::Shoot(const Ray& ray) {
  auto p = machinery::AimPoint(ray);
  if (!p) return;
  auto floor = machinery::RoomHit(*p, -kUp);
  if (!floor) return;
  // Three blades side by side along world z: a floor point at z 20 puts them at 15, 20 and 25.
  for (float dz : {-5.f, 0.f, 5.f}) {
    GameObject* g = machinery::Spawn(sawBlade, *floor, "saw blade");
    if (!g) return;
    Bullet* b = g->GetComponent<Bullet>();
    // The blades share one template, so the first failure ends the shot instead of logging the
    // same error three times.
    if (!b) {
      Log::Error(sawBlade.path, ": saw blade template has no SawBlade");
      Destroy(g);
      return;
    }
    glm::vec3 at = *floor + glm::vec3(0.f, 0.f, dz);
    // Start and target are the same point, so a blade cannot take a travel direction from them.
    b->Init(at, at, sawSpeed);
  }
}

// --- WoodLogLauncher -------------------------------------------------------------------------

void WoodLogLauncher::Reflect(Fields& f) {
  Weapon::Reflect(f);
  f("woodLogSpeed", woodLogSpeed);
  f("woodLog", woodLog, Required());
  f("targetDistance", targetDistance);
}

void WoodLogLauncher::Shoot(const Ray& ray) {
  // Probes straight down from the ray origin instead of from an aim point, so the log starts under
  // the shooter and a ray that hits nothing still launches it.
  auto floor = machinery::RoomHit(ray.origin, -kUp);
  if (!floor) return;
  GameObject* g = machinery::Spawn(woodLog, *floor, "wood log");
  if (!g) return;
  Bullet* b = g->GetComponent<Bullet>();
  if (!b) {
    Log::Error(woodLog.path, ": wood log template has no WoodLog");
    Destroy(g);
    return;
  }
  // The second argument is the ray's direction stretched to targetDistance, with the floor point
  // not added: a ray along z and a distance of 30 give (0, 0, 30). The direction must not be zero,
  // since normalizing it would then divide by zero.
  b->Init(*floor, targetDistance * glm::normalize(ray.direction), woodLogSpeed);
}

}  // namespace rb
