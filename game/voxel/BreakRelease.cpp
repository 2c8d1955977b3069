/*
 * Passes a break on to the supports in the release list. Start subscribes to the BreakCallback on
 * the same object, and Release feeds each support enough damage through OnVoxelDamaged to reach
 * its limit.
 */
#include "game/voxel/BreakRelease.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"

namespace rb {

void BreakRelease::Reflect(Fields& f) { f("release", release); }
RB_COMPONENT(BreakRelease);

void BreakRelease::Start() {
  auto* bc = GetComponent<BreakCallback>();
  if (!bc) {
    Log::Warning("BreakRelease on ", gameObject().name, " has no BreakCallback beside it; it never fires");
    return;
  }
  watched_ = bc;
  bc->onBreak.Add(this, &BreakRelease::Release);
}

void BreakRelease::OnDestroy() {
  if (auto* bc = dynamic_cast<BreakCallback*>(watched_.Get())) bc->onBreak.Remove(this, &BreakRelease::Release);
}

void BreakRelease::Release() {
  for (auto& r : release) {
    HybridRigidBody* h = r.Get();
    // An earlier entry can already have brought this one down through its own dependents.
    if (!h || h->isDestroyed) continue;
    // Exactly the damage still missing, so the support gives way through its own rule.
    const float missing = std::max(1.f, std::ceil(h->totalSqrForce - h->currentSqrForce));
    h->OnVoxelDamaged(static_cast<int>(missing));
  }
}

}  // namespace rb
