#include "game/voxel/HybridRigidBody.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

void HybridRigidBody::Reflect(Fields& f) {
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
  for (auto& d : dependBy)
    if (HybridRigidBody* h = d.Get(); h && h != this) h->OnVoxelDamaged(affectForce);
  Destroy(this);
  onDestroy.Raise();
}

RB_COMPONENT(HybridRigidBody);

}  // namespace rb
