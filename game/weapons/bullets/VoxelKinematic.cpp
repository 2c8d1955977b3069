/*
 * Frees a kinematic body after finding its voxel model on the same object or a parent; an already
 * dynamic body returns false.
 */
#include "game/weapons/bullets/VoxelKinematic.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

bool ReleaseKinematicVoxelBody(Rigidbody& body) {
  if (!body.isKinematic()) return false;
  VoxelObject* v = body.gameObject().GetComponentInParent<VoxelObject>();
  if (!v || v->kinematicOnExplode) return false;
  body.SetKinematic(false);
  return true;
}

}  // namespace rb
