#pragma once
// A support link: a model held in place (kinematic) gives way and falls once it has taken
// `totalSqrForce` voxels of damage, and passes `affectForce` of shock to the supports resting on
// it. Each support is marked given-way before it passes the shock on, so rings end after a pass.
#include <vector>

#include "engine/core/AuthoredEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

class Rigidbody;
class VoxelObject;

class HybridRigidBody : public Component {
 public:
  void Reflect(Fields& f) override;

  float totalSqrForce = 100.f;
  float currentSqrForce = 0.f;
  std::vector<Ref<HybridRigidBody>> dependBy;
  int affectForce = 100;
  bool isKinematic = true;
  Ref<Rigidbody> rb;
  Ref<VoxelObject> voxelObject;
  AuthoredEvent<> onDestroy;
  bool isDestroyed = false;

  // The model built its body: set it kinematic as authored and remember both.
  void OnBinding(Rigidbody* body, VoxelObject* vo);
  void OnVoxelDamaged(int voxels);
  // Takes all it can take at once: gives way and passes its shock on.
  void GiveWay();

  // Every support held up against a model (its colliders' bounds, touching within half a unit,
  // on the layers of `layerMask`) gives way: a shelf's boards when the frame is carried off or
  // destroyed, a shade when its pole goes. The model's own support is left alone.
  static void ReleaseHeldAgainst(GameObject& model, int layerMask);
};

}  // namespace rb
