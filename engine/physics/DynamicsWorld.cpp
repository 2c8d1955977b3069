// The dynamics world behind the physics module: the per-body bounds update, the island solver
// with per-body iteration counts, and continuous detection for fast bodies.
#include "engine/physics/DynamicsWorld.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/Log.h"

namespace rb::physics_detail {

namespace {

// Bullet's own bounds update pads every object by one absolute contact distance (2 cm) and, for
// every moving body, stretches the box over the pose the body is about to move to. For the loose
// voxel cubes (thrown at tens of units per second in tight blocks) that turns a blast into
// hundreds of thousands of broadphase pairs: every cube's box overlaps every other cube of its
// block along its whole path. Narrowphase only ever looks at the current pose, and continuous
// detection runs its own sweep (IntegrateTransforms below), so the stretched box buys nothing; and
// no contact is kept further apart than the smaller of the two shapes' breaking distances, so each
// object only needs padding by its own.
class GameDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); i++) {
      btCollisionObject* o = m_collisionObjects[i];
      if (m_forceUpdateAllAabbs || o->isActive()) UpdateBounds(o);
    }
  }

  void UpdateBounds(btCollisionObject* o) {
    const btCollisionShape* shape = o->getCollisionShape();
    btScalar pad = gContactBreakingThreshold;
    auto* dispatcher = static_cast<btCollisionDispatcher*>(m_dispatcher1);
    if (dispatcher->getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
      pad = std::min(pad, shape->getContactBreakingThreshold(gContactBreakingThreshold));
    btVector3 lo, hi;
    shape->getAabb(o->getWorldTransform(), lo, hi);
    btVector3 padding(pad, pad, pad);
    lo -= padding;
    hi += padding;
    if (o->isStaticObject() || (hi - lo).length2() < btScalar(1e12)) {
      getBroadphase()->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
    } else if (o->getActivationState() != DISABLE_SIMULATION) {
      // A body flung to absurd coordinates would make the broadphase useless: park it.
      o->setActivationState(DISABLE_SIMULATION);
      Log::Warning("physics: a body left the world's range and was stopped");
    }
  }

  // Bullet damps and predicts the next pose of every dynamic body each step, asleep or not (a
  // sleeping body has no velocity, so the prediction is its pose). A room of settled rubble is a
  // thousand such bodies: only awake ones are worked on, which is all that later steps read.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }

  // Bullet runs one iteration count for the whole world. Each body asks for its own (loose cubes
  // ask for one pass, a ragdoll or a stack for many), so every island is solved with the largest
  // count among its bodies. Small islands are still solved together, as Bullet does, but only
  // with islands of the same count, so a blast's thousand one-pass cubes never ride along in a
  // ten-pass batch (nor lower a joint's count). A world where every body asks for the same count
  // is solved exactly as Bullet would.
  void solveConstraints(btContactSolverInfo& info) override {
    if (quiet_) {  // see calculateSimulationIslands: every island would be found asleep
      islands_.solved.clear();
      return;
    }
    sorted_.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i) sorted_[i] = m_constraints[i];
    sorted_.quickSort(ConstraintIslandOrder());
    islands_.Setup(this, &info, sorted_.size() ? &sorted_[0] : nullptr, sorted_.size());
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands_);
    islands_.FlushAll();
    m_constraintSolver->allSolved(info, m_debugDrawer);
  }

  const std::vector<SolvedBatch>& lastBatches() const { return islands_.solved; }
  bool foundAllAsleep() const { return allAsleep_; }
  void SetStaticsAwake(bool awake) { staticsAwake_ = awake; }

  // Bullet walks its list of moving bodies several times a step (forces, gravity, prediction,
  // integration, sleep bookkeeping), each time passing over the asleep ones. A moving body that
  // has gone to sleep with no joint on it is taken off that list ("parked": it stays in the
  // collision world, its islands and its contacts) and put back as soon as anything wakes it: a
  // force or velocity from the game (which always wakes it), a teleport, or its island waking in
  // the middle of a step, in time to be integrated. For such a body every one of those walks
  // would have done nothing: its velocities are zero and stay so while it sleeps, its forces are
  // cleared when it is parked (as the step's end would), and the walks do not depend on each
  // other's order.
  // Put back before the step applies gravity to the awake bodies (which it does ahead of the
  // single steps), parked again after the step's sleep bookkeeping.
  int stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) override {
    Unpark();
    return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
  }
  void internalSingleStepSimulation(btScalar timeStep) override {
    btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
    Park();
  }

  void addRigidBody(btRigidBody* body) override {
    Forget(body, false);
    btDiscreteDynamicsWorld::addRigidBody(body);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    Forget(body, false);
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  }
  void removeRigidBody(btRigidBody* body) override {
    Forget(body, true);
    btDiscreteDynamicsWorld::removeRigidBody(body);
  }

  // A step in which every moving body is asleep (a room of settled rubble) has no island to wake
  // or solve, yet Bullet regroups every object into islands, sorts them and walks every contact
  // manifold to find that out, each step. Such a step skips the grouping and the solve. It is
  // only taken when the full version would change nothing: no body that joins islands is awake
  // (or about to sleep, or kept awake), and no awake kinematic body touches a sleeping one, which
  // it would wake. The island tags left on the objects are stale until the next full step, which
  // computes them afresh before anything reads them.
  void calculateSimulationIslands() override {
    quiet_ = allAsleep_ || NothingToSolve();
    if (!quiet_) btDiscreteDynamicsWorld::calculateSimulationIslands();
  }

  // When no object at all is awake (kinematic and static ones included), every pair of the
  // broadphase is a pair of sleeping objects, which the narrowphase skips: the walk over the pair
  // cache is skipped instead, and with nothing awake nothing can wake a sleeping body, so the
  // step has nothing to solve either. Bounds and the broadphase are kept up to date as always.
  // Only the moving and kinematic bodies Bullet keeps on its list can be awake (parked bodies are
  // asleep), besides the static objects that have moved, which the physics module counts.
  void performDiscreteCollisionDetection() override {
    allAsleep_ = !staticsAwake_;
    for (int i = 0; allAsleep_ && i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->isActive()) allAsleep_ = false;
    if (!allAsleep_) {
      btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
      return;
    }
    updateAabbs();
    computeOverlappingPairs();
  }

  // Bullet's activation bookkeeping, with a short way for the common body of a settled room: a
  // moving body asleep in its island, whose only change is to have its velocities held at zero.
  // Every other body goes through the same steps as in Bullet.
  void updateActivationState(btScalar timeStep) override {
    const bool canSleep = !gDisableDeactivation && gDeactivationTime != btScalar(0.);
    const btVector3 zero(0, 0, 0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (!body) continue;
      const bool moving = !body->isStaticOrKinematicObject();
      if (canSleep && moving && body->getActivationState() == ISLAND_SLEEPING) {
        body->setAngularVelocity(zero);
        body->setLinearVelocity(zero);
        continue;
      }
      body->updateDeactivation(timeStep);
      if (body->wantsSleeping()) {
        if (!moving) {
          body->setActivationState(ISLAND_SLEEPING);
        } else {
          if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
          if (body->getActivationState() == ISLAND_SLEEPING) {
            body->setAngularVelocity(zero);
            body->setLinearVelocity(zero);
          }
        }
      } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
        body->setActivationState(ACTIVE_TAG);
      }
    }
  }

  bool NothingToSolve() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      const btCollisionObject* o = m_collisionObjects[i];
      if (o->isStaticOrKinematicObject()) continue;
      const int state = o->getActivationState();
      if (state != ISLAND_SLEEPING && state != DISABLE_SIMULATION) return false;
    }
    const bool skipEmpty = getDispatchInfo().m_deterministicOverlappingPairs;
    auto wakes = [](const btCollisionObject* kinematic, const btCollisionObject* other) {
      return kinematic->isKinematicObject() && kinematic->getActivationState() != ISLAND_SLEEPING &&
             kinematic->hasContactResponse() && !other->isStaticOrKinematicObject() &&
             other->getActivationState() == ISLAND_SLEEPING;
    };
    btDispatcher* d = m_dispatcher1;
    for (int i = 0, n = d->getNumManifolds(); i < n; ++i) {
      const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
      if (skipEmpty && m->getNumContacts() == 0) continue;
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (wakes(a, b) || wakes(b, a)) return false;
    }
    return true;
  }

  // Continuous detection. A body with it that would move more than its motion threshold in this
  // step looks along the move for the static and kinematic objects it collides with (see
  // SweepFraction), stops where it would touch the first, and loses its speed into that surface;
  // the contact takes over on the next step. Bullet's own version sweeps a sphere against every
  // object, moving bodies included, and adds speculative contacts: far more work per fast body,
  // and a blast throws a thousand. Loose cubes only need to stay inside the room, and they must
  // honour the same filters as their contacts (layers, pass-through groups, the stale shape of the
  // model they were knocked out of). Compounds and meshes are covered too.
  void integrateTransforms(btScalar timeStep) override {
    if (!quiet_) Unpark();  // woken by the island pass of this step
    bool gathered = false;
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      body->setHitFraction(1.f);
      if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
      body->predictIntegratedTransform(timeStep, predicted);
      btScalar threshold = body->getCcdSquareMotionThreshold();
      btScalar motion = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
      if (getDispatchInfo().m_useContinuous && threshold > 0 && motion > threshold) {
        if (!gathered) GatherSweepTargets();
        gathered = true;
        btVector3 normal;
        btScalar fraction = SweepFraction(body, predicted, normal);
        if (fraction < 1.f) {
          body->setHitFraction(fraction);
          body->predictIntegratedTransform(timeStep * fraction, predicted);
          body->setHitFraction(0.f);
          // The impact ends the motion into the surface (bodies do not bounce: restitution is
          // zero). Left to the next step's contact, a one-iteration body keeps part of its speed
          // and a surface without an inside (a model's mesh) does not hold it.
          btVector3 v = body->getLinearVelocity();
          btScalar into = v.dot(normal);
          if (into < 0) body->setLinearVelocity(v - normal * into);
        }
      }
      body->proceedToTransform(predicted);
    }
  }

  // Bullet would add speculative contacts for fast continuous bodies here (one more sweep each,
  // against everything); the look-ahead above already keeps them out of the room's surfaces.
  void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }

 private:
  static int IslandOf(const btTypedConstraint* c) {
    int a = c->getRigidBodyA().getIslandTag();
    return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
  }
  struct ConstraintIslandOrder {
    bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const { return IslandOf(l) < IslandOf(r); }
  };

  // Kept on the Bullet body itself (user index 2, see ApplyBodyProps): the island walk already
  // has it in cache, where following the body's record to its Rigidbody missed twice per body.
  static int IterationsOf(const btCollisionObject* o, int fallback) {
    int n = o->getUserIndex2();
    return n > 0 ? n : fallback;
  }

  struct IslandSolver : btSimulationIslandManager::IslandCallback {
    struct Batch {
      int iterations = 0;
      btAlignedObjectArray<btCollisionObject*> bodies;
      btAlignedObjectArray<btPersistentManifold*> manifolds;
      btAlignedObjectArray<btTypedConstraint*> constraints;
    };
    GameDynamicsWorld* world = nullptr;
    btContactSolverInfo* info = nullptr;
    btTypedConstraint** constraints = nullptr;
    int numConstraints = 0;
    std::vector<Batch> batches;  // one per count in use, kept sorted by count
    std::vector<SolvedBatch> solved;

    void Setup(GameDynamicsWorld* w, btContactSolverInfo* i, btTypedConstraint** c, int n) {
      world = w;
      info = i;
      constraints = c;
      numConstraints = n;
      solved.clear();
    }

    void Solve(btCollisionObject** b, int nb, btPersistentManifold** m, int nm, btTypedConstraint** c, int nc,
               int iterations) {
      btContactSolverInfo local = *info;
      local.m_numIterations = iterations;
      world->m_constraintSolver->solveGroup(b, nb, m, nm, c, nc, local, world->m_debugDrawer, world->getDispatcher());
      solved.push_back(SolvedBatch{iterations, nb});
    }
    void Flush(Batch& batch) {
      if (batch.bodies.size() == 0 && batch.manifolds.size() == 0 && batch.constraints.size() == 0) return;
      Solve(batch.bodies.size() ? &batch.bodies[0] : nullptr, batch.bodies.size(),
            batch.manifolds.size() ? &batch.manifolds[0] : nullptr, batch.manifolds.size(),
            batch.constraints.size() ? &batch.constraints[0] : nullptr, batch.constraints.size(), batch.iterations);
      batch.bodies.resize(0);
      batch.manifolds.resize(0);
      batch.constraints.resize(0);
    }
    void FlushAll() {
      for (Batch& b : batches) Flush(b);
    }
    Batch& BatchFor(int iterations) {
      auto it = std::lower_bound(batches.begin(), batches.end(), iterations,
                                 [](const Batch& b, int n) { return b.iterations < n; });
      if (it == batches.end() || it->iterations != iterations) {
        it = batches.insert(it, Batch{});
        it->iterations = iterations;
      }
      return *it;
    }

    void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                       int islandId) override {
      int iterations = 1;
      for (int i = 0; i < numBodies; ++i) iterations = std::max(iterations, IterationsOf(bodies[i], info->m_numIterations));
      if (islandId < 0) {  // islands not split: everything at once
        Solve(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, iterations);
        return;
      }
      // This island's joints: a run of the constraints sorted by island.
      btTypedConstraint** first = std::lower_bound(constraints, constraints + numConstraints, islandId,
                                                   [](const btTypedConstraint* c, int id) { return IslandOf(c) < id; });
      btTypedConstraint** last = first;
      while (last != constraints + numConstraints && IslandOf(*last) == islandId) ++last;
      int nc = static_cast<int>(last - first);
      if (info->m_minimumSolverBatchSize <= 1) {
        Solve(bodies, numBodies, manifolds, numManifolds, nc ? first : nullptr, nc, iterations);
        return;
      }
      Batch& batch = BatchFor(iterations);
      for (int i = 0; i < numBodies; ++i) batch.bodies.push_back(bodies[i]);
      for (int i = 0; i < numManifolds; ++i) batch.manifolds.push_back(manifolds[i]);
      for (int i = 0; i < nc; ++i) batch.constraints.push_back(first[i]);
      if (batch.constraints.size() + batch.manifolds.size() > info->m_minimumSolverBatchSize) Flush(batch);
    }
  };

  // The nearest surface the ray meets while going into it. A surface it leaves (the inside of a
  // model a cube is thrown out of, the floor a cube jumps off) does not stop it.
  struct SweepResult : btCollisionWorld::ClosestRayResultCallback {
    SweepResult(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
      m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (n.dot(m_rayToWorld - m_rayFromWorld) >= 0) return m_closestHitFraction;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  };

  void GatherSweepTargets() {
    sweepTargets_.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (o->isStaticOrKinematicObject() && o->hasContactResponse() && o->getBroadphaseHandle())
        sweepTargets_.push_back(o);
    }
  }

  // How far along its move (0 to 1) the body's centre may go before the body, seen as the sphere
  // of its swept radius, touches a surface; 1 when nothing is in the way. A ray from the centre,
  // reaching one radius past the end of the move, stands in for the sphere: against a model's
  // mesh it costs a walk down the tree instead of a sphere cast against every triangle near the
  // path, and it is all that is needed to keep the body on its side of every surface.
  btScalar SweepFraction(btRigidBody* body, const btTransform& to, btVector3& normal) {
    const btTransform& from = body->getWorldTransform();
    btVector3 move = to.getOrigin() - from.getOrigin();
    btScalar length = move.length();
    if (length <= SIMD_EPSILON) return 1;
    btVector3 dir = move / length;
    btScalar radius = body->getCcdSweptSphereRadius();
    btVector3 start = from.getOrigin(), end = to.getOrigin() + dir * radius;
    btVector3 lo = start, hi = start;
    lo.setMin(end);
    hi.setMax(end);
    SweepResult result(start, end);
    btTransform rayFrom(btQuaternion::getIdentity(), start), rayTo(btQuaternion::getIdentity(), end);
    btBroadphaseProxy* me = body->getBroadphaseHandle();
    auto* mine = static_cast<const BodyRec*>(body->getUserPointer());
    btOverlapFilterCallback* filter = getPairCache()->getOverlapFilterCallback();
    for (int i = 0; i < sweepTargets_.size(); ++i) {
      btCollisionObject* o = sweepTargets_[i];
      btBroadphaseProxy* other = o->getBroadphaseHandle();
      if (!TestAabbAgainstAabb2(lo, hi, other->m_aabbMin, other->m_aabbMax)) continue;
      if (me && filter && !filter->needBroadphaseCollision(me, other)) continue;
      if (auto* theirs = static_cast<const BodyRec*>(o->getUserPointer()); mine && theirs && IgnoresShape(mine, theirs))
        continue;
      btCollisionWorld::rayTestSingle(rayFrom, rayTo, o, o->getCollisionShape(), o->getWorldTransform(), result);
    }
    if (!result.hasHit()) return 1;
    normal = result.m_hitNormalWorld.normalized();
    // Stop one radius short of the surface, measured along its normal (a glancing move stops
    // further back along the ray, and then slides on).
    btScalar hit = result.m_closestHitFraction * (length + radius);
    btScalar facing = std::max(-dir.dot(normal), btScalar(0.25));
    btScalar allowed = hit - radius / facing;
    if (allowed >= length) return 1;
    return std::max(allowed, btScalar(0)) / length;
  }

  // Parked bodies keep their place in parked_ plus one in user index 3 (0: not parked).
  static bool Parkable(const btRigidBody* b) {
    return b->getActivationState() == ISLAND_SLEEPING && !b->isStaticOrKinematicObject() &&
           b->getNumConstraintRefs() == 0 && !b->getMotionState();
  }
  void Park() {
    for (int i = 0; i < m_nonStaticRigidBodies.size();) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (!b || !Parkable(b)) {
        ++i;
        continue;
      }
      m_nonStaticRigidBodies.swap(i, m_nonStaticRigidBodies.size() - 1);
      m_nonStaticRigidBodies.pop_back();
      b->clearForces();
      parked_.push_back(b);
      b->setUserIndex3(parked_.size());
    }
  }
  void Unpark() {
    for (int i = 0; i < parked_.size();) {
      btRigidBody* b = parked_[i];
      if (Parkable(b)) {
        ++i;
        continue;
      }
      TakeOut(i);
      m_nonStaticRigidBodies.push_back(b);
    }
  }
  void TakeOut(int i) {
    btRigidBody* b = parked_[i];
    b->setUserIndex3(0);
    const int last = parked_.size() - 1;
    if (i != last) {
      parked_[i] = parked_[last];
      parked_[i]->setUserIndex3(i + 1);
    }
    parked_.pop_back();
  }
  // A parked body leaving the world (or added again) is no longer parked; one being removed goes
  // back on Bullet's list first, where removal looks for it.
  void Forget(btRigidBody* b, bool backOnList) {
    const int at = b->getUserIndex3() - 1;
    if (at < 0 || at >= parked_.size() || parked_[at] != b) return;
    TakeOut(at);
    if (backOnList) m_nonStaticRigidBodies.push_back(b);
  }

  btAlignedObjectArray<btRigidBody*> parked_;
  btAlignedObjectArray<btTypedConstraint*> sorted_;
  IslandSolver islands_;
  bool quiet_ = false;      // this step has nothing to solve (calculateSimulationIslands)
  bool allAsleep_ = false;  // no object was awake when this step's collisions were found
  bool staticsAwake_ = true;  // some static object may be awake (see SetStaticsAwake)
  btAlignedObjectArray<btCollisionObject*> sweepTargets_;
};

}  // namespace

std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                                           btConstraintSolver* solver,
                                                           btCollisionConfiguration* config) {
  return std::make_unique<GameDynamicsWorld>(dispatcher, broadphase, solver, config);
}

void UpdateBodyBounds(btDiscreteDynamicsWorld& world, btCollisionObject* object) {
  static_cast<GameDynamicsWorld&>(world).UpdateBounds(object);
}

const std::vector<SolvedBatch>& SolvedBatchesOf(const btDiscreteDynamicsWorld& world) {
  return static_cast<const GameDynamicsWorld&>(world).lastBatches();
}

void SetStaticsAwake(btDiscreteDynamicsWorld& world, bool awake) {
  static_cast<GameDynamicsWorld&>(world).SetStaticsAwake(awake);
}

bool LastStepFoundAllAsleep(const btDiscreteDynamicsWorld& world) {
  return static_cast<const GameDynamicsWorld&>(world).foundAllAsleep();
}

}  // namespace rb::physics_detail
