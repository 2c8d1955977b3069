/*
 * Takes away whatever touches this object, by collision or trigger alike: a voxel model through
 * ForceDisappear, anything else by switching its object off.
 */
#include "game/mechanics/UnderLayer.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

RB_COMPONENT(UnderLayer);

void UnderLayer::OnCollisionEnter(const Collision& collision) { TakeAway(collision.collider); }

void UnderLayer::OnTriggerEnter(Collider* other) { TakeAway(other); }

void UnderLayer::TakeAway(Collider* collider) {
  if (!collider) return;
  // What fell is the body the collider moves with (a compound's part is not the whole).
  Rigidbody* body = collider->attachedRigidbody();
  GameObject* struck = body ? &body->gameObject() : &collider->gameObject();
  // One object can report several contacts; once it is switched off or being destroyed, it is not
  // counted again.
  if (struck->IsDestroying() || !struck->activeInHierarchy()) return;
  if (VoxelObject* model = struck->GetComponentInParent<VoxelObject>()) {
    // The model may sit on a parent of the struck object, so it needs its own check.
    if (model->gameObject().IsDestroying()) return;
    ++modelsRemoved;
    model->ForceDisappear();
    return;
  }
  ++objectsRemoved;
  struck->SetActive(false);
}

}  // namespace rb
