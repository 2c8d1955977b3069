/*
 * Counts damage on a support and, at the limit, frees its body and spreads the shock. Voxel hits,
 * shocks from other supports and GiveWay all go through OnVoxelDamaged, so the isDestroyed flag it
 * sets lets each support fall only once. ReleaseHeldAgainst finds supports by position instead of
 * by authored links.
 */
#include "game/voxel/HybridRigidBody.h"

#include <cmath>
#include <vector>
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/IDestroyAble.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

void HybridRigidBody::Reflect(Fields& f) {
  // The damage already taken is authored too, so a support can start out weakened.
  f("totalSqrForce", totalSqrForce)("currentSqrForce", currentSqrForce)("dependBy", dependBy);
  f("affectForce", affectForce)("isKinematic", isKinematic);
  f("onDestroy", onDestroy);
}

void HybridRigidBody::OnBinding(Rigidbody* body, VoxelObject* vo) {
  if (body) body->SetKinematic(isKinematic);
  rb = body;
  voxelObject = vo;
}

void HybridRigidBody::OnVoxelDamaged(int voxels) {
  if (isDestroyed) return;
  currentSqrForce += static_cast<float>(voxels);
  // Reaching the limit exactly is enough: at 100 of 100 the support gives way.
  if (totalSqrForce > currentSqrForce) return;
  isDestroyed = true;
  if (Rigidbody* body = rb.Get()) {
    body->SetKinematic(false);
    // A piece that gives way is flung by the blast that freed it; it must not pass through the
    // floor or a wall of the room on its way down.
    if (body->collisionDetectionMode() == CollisionDetectionMode::Discrete)
      body->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
  }
  if (VoxelObject* vo = voxelObject.Get(); vo && vo->mainHybridRb.Get() == this) vo->mainHybridRb.Reset();
  // With the default values a shock of 100 fells an undamaged neighbour at once; one with a limit
  // of 250 needs three such shocks.
  for (auto& d : dependBy)
    if (HybridRigidBody* h = d.Get(); h && h != this) h->OnVoxelDamaged(affectForce);
  Destroy(this);
  onDestroy.Raise();
}

void HybridRigidBody::GiveWay() {
  // Rounded up because the damage is a whole number: 0.5 missing must become 1, not 0. If nothing
  // is missing, 0 is passed and the limit test still succeeds.
  if (!isDestroyed) OnVoxelDamaged(static_cast<int>(std::ceil(std::max(totalSqrForce - currentSqrForce, 0.f))));
}

void HybridRigidBody::ReleaseHeldAgainst(GameObject& model, int layerMask) {
  bool any = false;
  glm::vec3 lo(0.f), hi(0.f);
  for (Collider* c : model.GetComponentsInChildren<Collider>()) {
    if (c->isTrigger()) continue;
    Bounds b = c->bounds();
    lo = any ? glm::min(lo, b.min()) : b.min();
    hi = any ? glm::max(hi, b.max()) : b.max();
    any = true;
  }
  if (!any) return;
  constexpr float kTouch = 0.5f;
  constexpr int kSlots = 256;
  Collider* near[kSlots] = {};
  // The box is the joint bounds grown by half a unit on each side: bounds from (0,0,0) to (4,2,2)
  // give centre (2,1,1) and half size (2.5,1.5,1.5). At most 256 colliders are handled.
  int n = Physics::OverlapBox(0.5f * (lo + hi), 0.5f * (hi - lo) + glm::vec3(kTouch), near, kSlots,
                              glm::quat(1.f, 0.f, 0.f, 0.f), layerMask);
  std::vector<Ref<HybridRigidBody>> held;
  for (int i = 0; i < n; ++i) {
    // The support of the model the collider belongs to (its nearest ancestor with a contract).
    for (Transform* t = &near[i]->transform(); t; t = t->parent()) {
      GameObject& g = t->gameObject();
      if (!g.GetComponent<IDestroyAble>()) continue;
      // Leaves out the model itself and anything above or below it in the hierarchy.
      if (&g != &model && !t->IsChildOf(&model.transform()) && !model.transform().IsChildOf(t))
        if (HybridRigidBody* h = g.GetComponent<HybridRigidBody>(); h && !h->isDestroyed) held.emplace_back(h);
      // Stops at the nearest object with a damage contract, even if it has no support, so a parent
      // further up is not released in its place.
      break;
    }
  }
  // Released only after the search, since a fall can take others in the list with it. A support
  // found through several colliders is listed repeatedly, and GiveWay ignores the repeats.
  for (auto& r : held)
    if (HybridRigidBody* h = r.Get()) h->GiveWay();
}

RB_COMPONENT(HybridRigidBody);

}  // namespace rb
