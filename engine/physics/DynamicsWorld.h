#pragma once
// The Bullet dynamics world the physics module steps: Bullet's own, with the bounds update, the
// solver and continuous detection replaced (see DynamicsWorld.cpp for why each differs).
#include <memory>
#include <vector>

#include "engine/physics/PhysicsInternal.h"

namespace rb::physics_detail {

std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                                           btConstraintSolver* solver,
                                                           btCollisionConfiguration* config);
// Refreshes one object's broadphase box now (after a move or a reshape outside the step).
void UpdateBodyBounds(btDiscreteDynamicsWorld& world, btCollisionObject* object);
// The solver batches of the last step: iteration count and body count of each.
const std::vector<SolvedBatch>& SolvedBatchesOf(const btDiscreteDynamicsWorld& world);

// The last step found no object awake and so ran no narrowphase: every contact manifold is as the
// step before left it.
bool LastStepFoundAllAsleep(const btDiscreteDynamicsWorld& world);

// Whether any static object may be awake: static objects are added asleep, and only one that has
// been moved is woken (and stays awake). Told before every step.
void SetStaticsAwake(btDiscreteDynamicsWorld& world, bool awake);

// Whether body a still ignores one of the colliders held by b (Rigidbody::IgnoreUntilReshaped).
bool IgnoresShape(const BodyRec* a, const BodyRec* b);

}  // namespace rb::physics_detail
