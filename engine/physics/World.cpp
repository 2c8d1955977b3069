// The Bullet world behind PhysicsWorld: building bodies from colliders, the fixed step, writing
// poses back, joints and contact callbacks.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace rb {

namespace physics_detail {

std::uint32_t CollisionMatrixVersion();
std::uint32_t CollidingLayers(int layer);
void EnsureLayersLoaded();

namespace {
World* g_world = nullptr;

// Whether some layer of union a collides with some layer of union b.
bool AnyLayersCollide(int a, int b) {
  auto ua = static_cast<std::uint32_t>(a);
  auto ub = static_cast<std::uint32_t>(b);
  while (ua) {
    int layer = __builtin_ctz(ua);
    if (CollidingLayers(layer) & ub) return true;
    ua &= ua - 1;
  }
  return false;
}

// Bullet asks this before colliding a child shape of a compound with another shape (or a child
// of another compound); each collider's shape carries its collider, so the matrix sees the
// child's own layer. Shapes without a collider (query probes) always pass.
bool ChildLayersCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* c0 = static_cast<const Collider*>(s0->getUserPointer());
  auto* c1 = static_cast<const Collider*>(s1->getUserPointer());
  if (!c0 || !c1) return true;
  return !Physics::GetIgnoreLayerCollision(c0->gameObject().layer, c1->gameObject().layer);
}

// Static colliders ignore each other and kinematic bodies; static triggers see kinematic bodies.
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kRiderGroup = btBroadphaseProxy::SensorTrigger;  // triggers attached to a body
constexpr int kAll = btBroadphaseProxy::AllFilter;

// Debris of one burst (see Rigidbody::SetPassThroughGroup).
bool SamePassThroughGroup(const BodyRec* a, const BodyRec* b) {
  return a->body && b->body && a->body->passThroughGroup() != 0 &&
         a->body->passThroughGroup() == b->body->passThroughGroup();
}

struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    auto* ra = static_cast<BodyRec*>(a->getUserPointer());
    auto* rb2 = static_cast<BodyRec*>(b->getUserPointer());
    if (!ra || !rb2) return true;
    if (ra == rb2) return false;
    // A trigger riding on a body never reports that body (or another trigger on it).
    Rigidbody* oa = ra->body ? ra->body : ra->rider;
    Rigidbody* ob = rb2->body ? rb2->body : rb2->rider;
    if (oa && oa == ob) return false;
    if (SamePassThroughGroup(ra, rb2)) return false;
    // A compound passes when any pair of its layers collides; its children are then filtered one
    // by one (ChildLayersCollide).
    return AnyLayersCollide(ra->layerUnion, rb2->layerUnion);
  }
};

// Euler-style drag per second turned into Bullet's per-step damping factor.
float DampingFor(float drag) {
  if (drag <= 0.f) return 0.f;
  float dt = Time::fixedDeltaTime > 0.f ? Time::fixedDeltaTime : 0.02f;
  float perStep = 1.f / (1.f + dt * drag);
  float d = 1.f - std::pow(perStep, 1.f / dt);
  return std::clamp(d, 0.f, 1.f);
}

bool NearlyEqual(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
  return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
}

glm::vec3 CenterOf(const Collider* c) {
  switch (c->kind()) {
    case Collider::Kind::Box: return static_cast<const BoxCollider*>(c)->center;
    case Collider::Kind::Sphere: return static_cast<const SphereCollider*>(c)->center;
    case Collider::Kind::Capsule: return static_cast<const CapsuleCollider*>(c)->center;
    case Collider::Kind::Mesh: return glm::vec3(0.f);
  }
  return glm::vec3(0.f);
}

btTransform PoseOf(const Transform& t) {
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// The collider's pose in world space, its centre offset included (scale is in the shape).
btTransform ColliderWorld(const Collider* c) {
  const Transform& t = c->transform();
  glm::vec3 center = CenterOf(c) * t.lossyScale();
  btTransform pose = PoseOf(t);
  btTransform offset(btQuaternion::getIdentity(), ToBt(center));
  return pose * offset;
}

Rigidbody* FindBody(Collider* c) {
  for (Transform* t = &c->transform(); t; t = t->parent())
    for (Rigidbody* b : t->gameObject().GetComponents<Rigidbody>())
      if (b->registered) return b;
  return nullptr;
}

int LayerOf(const BodyRec* r) {
  if (!r->colliders.empty()) return r->colliders.front()->gameObject().layer;
  if (r->body) return r->body->gameObject().layer;
  return 0;
}
int LayerUnionOf(const BodyRec* r) {
  int m = 0;
  for (Collider* c : r->colliders) m |= 1 << (c->gameObject().layer & 31);
  return m;
}
std::uint64_t LayerSigOf(const BodyRec* r) {
  std::uint64_t h = 1469598103934665603ull;
  for (Collider* c : r->colliders) h = (h ^ static_cast<std::uint64_t>(c->gameObject().layer & 31)) * 1099511628211ull;
  return h;
}
}  // namespace

World* CurrentWorld() { return g_world; }

bool IgnoresShape(const BodyRec* a, const BodyRec* b) {
  if (!a->body) return false;
  for (const auto& ig : a->body->ignoredShapes())
    if (const Collider* c = ig.collider.Get(); c && c->ownerRec == b && c->shapeGeneration == ig.generation)
      return true;
  return false;
}

namespace {

// A pair the broadphase found before its bodies joined one pass-through group gets no narrowphase;
// the contact points it kept are dropped, or the solver would still push on them.
void PassThroughNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Two sleeping objects: nothing to do (Bullet's own callback would decide the same, but only
  // after the pass-through checks below; a settled heap of one blast's cubes is all such pairs).
  if (!a->isActive() && !b->isActive()) return;
  auto* ra = static_cast<BodyRec*>(a->getUserPointer());
  auto* rb2 = static_cast<BodyRec*>(b->getUserPointer());
  if (ra && rb2 && (SamePassThroughGroup(ra, rb2) || IgnoresShape(ra, rb2) || IgnoresShape(rb2, ra))) {
    if (pair.m_algorithm) {
      static btManifoldArray manifolds;
      manifolds.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

Collider* BodyRec::ColliderAt(int childIndex) const {
  if (colliders.empty()) return nullptr;
  if (compound && childIndex >= 0 && childIndex < static_cast<int>(colliders.size()))
    return colliders[static_cast<std::size_t>(childIndex)];
  return colliders.front();
}

World::World() {
  EnsureLayersLoaded();
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  // The broadphase keeps each box fattened by this much so that slow bodies rarely touch the
  // tree; its 5 cm default is two voxel cubes wide, and in a block of cubes made every cube a pair
  // of everything four cells around it.
  gDbvtMargin = btScalar(0.005);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = MakeDynamicsWorld(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  dispatcher_->setNearCallback(&PassThroughNearCallback);
  filter_ = std::make_unique<LayerFilter>();
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(ToBt(Physics::gravity));
  // Bounds are refreshed for awake objects only: a sleeping body does not move, and whatever moves
  // one that is not awake (a moved static collider, a teleport, a rescale) refreshes it itself.
  // Bullet's default refreshes every object every step, a settled heap of rubble included.
  world_->setForceUpdateAllAabbs(false);
  world_->getSolverInfo().m_numIterations = Physics::defaultSolverIterations;
  matrixVersion_ = CollisionMatrixVersion();
  gCompoundChildShapePairCallback = &ChildLayersCollide;
  gCompoundCompoundChildShapePairCallback = &ChildLayersCollide;
  g_world = this;
}

World::~World() {
  // Cooks still running own only their own data; wait so none outlives the world.
  for (auto& cook : cooks_) cook->job.Complete();
  cooks_.clear();
  for (Joint* j : joints_)
    if (j->rec_->constraint) {
      world_->removeConstraint(j->rec_->constraint.get());
      j->rec_->constraint.reset();
      j->registered = false;
    }
  joints_.clear();
  for (BodyRec* r : recs_) RemoveFromWorld(r);
  for (BodyRec* r : recs_) {
    for (Collider* c : r->colliders) {
      c->registered = false;
      c->ownerRec = nullptr;
    }
    if (r->body) r->body->registered = false;
  }
  recs_.clear();
  owned_.clear();
  if (g_world == this) {
    g_world = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
  }
}

bool World::Collides(int a, int b) const { return !Physics::GetIgnoreLayerCollision(a, b); }

void World::MarkDirty(BodyRec* r) {
  if (r->dirty) return;
  r->dirty = true;
  dirty_.push_back(r);
}

void World::Insert(BodyRec* r) {
  r->id = nextId_++;
  r->slot = static_cast<int>(recs_.size());
  recs_.push_back(r);
  r->dirty = false;
  MarkDirty(r);
}

void World::Erase(BodyRec* r) {
  RemoveFromWorld(r);
  if (r->slot >= 0) {
    BodyRec* last = recs_.back();
    recs_[static_cast<std::size_t>(r->slot)] = last;
    last->slot = r->slot;
    recs_.pop_back();
    r->slot = -1;
  }
  if (r->dirty) {
    std::erase(dirty_, r);
    r->dirty = false;
  }
}

void World::AddCollider(Collider* c) {
  if (c->registered) return;
  c->registered = true;
  Rigidbody* b = FindBody(c);
  c->ownerBody = b;
  if (b && !c->isTrigger()) {
    BodyRec* r = b->rec();
    r->colliders.push_back(c);
    r->colliderVersions.push_back(0);
    c->ownerRec = r;
    if (r->inWorld) RemoveFromWorld(r);
    MarkDirty(r);
    return;
  }
  auto rec = std::make_unique<BodyRec>();
  BodyRec* r = rec.get();
  r->staticCollider = c;
  r->colliders.push_back(c);
  r->colliderVersions.push_back(0);
  r->trigger = c->isTrigger();
  c->ownerRec = r;
  if (b) ++b->rec()->triggerRiders;
  r->rider = b;
  owned_.emplace(r, std::move(rec));
  Insert(r);
}

void World::RemoveCollider(Collider* c) {
  if (!c->registered) return;
  c->registered = false;
  BodyRec* r = c->ownerRec;
  Rigidbody* rider = r && r->staticCollider == c ? c->ownerBody.Get() : nullptr;
  if (rider && rider->rec()->triggerRiders > 0) --rider->rec()->triggerRiders;
  c->ownerRec = nullptr;
  c->ownerBody = nullptr;
  if (!r) return;
  if (r->staticCollider == c) {
    Erase(r);
    owned_.erase(r);
    return;
  }
  // The body loses a child shape: take it out now (the shape dies with the collider) and rebuild.
  auto it = std::find(r->colliders.begin(), r->colliders.end(), c);
  if (it != r->colliders.end()) {
    r->colliderVersions.erase(r->colliderVersions.begin() + (it - r->colliders.begin()));
    r->colliders.erase(it);
  }
  RemoveFromWorld(r);
  MarkDirty(r);
}

void World::AddBody(Rigidbody* b) {
  if (b->registered) return;
  b->registered = true;
  BodyRec* r = b->rec();
  r->body = b;
  r->colliders.clear();
  r->colliderVersions.clear();
  Insert(r);
  // Colliders below this body that belonged elsewhere (static, or a body further up) join it.
  for (Collider* c : b->gameObject().GetComponentsInChildren<Collider>())
    if (c->registered && FindBody(c) == b && (c->ownerBody.Get() != b || !c->isTrigger())) {
      RemoveCollider(c);
      AddCollider(c);
    }
}

void World::RemoveBody(Rigidbody* b) {
  if (!b->registered) return;
  BodyRec* r = b->rec();
  std::vector<Collider*> cols = r->colliders;
  Erase(r);
  b->registered = false;
  for (Collider* c : cols) c->ownerRec = nullptr, c->registered = false;
  r->colliders.clear();
  r->colliderVersions.clear();
  r->object.reset();
  r->compound.reset();
  // Its colliders fall back to a body further up, or become static.
  for (Collider* c : cols) AddCollider(c);
  // Triggers that rode on it now ride on whatever is above.
  if (r->triggerRiders > 0) {
    r->triggerRiders = 0;
    for (BodyRec* o : recs_)
      if (o->staticCollider && o->staticCollider->ownerBody.Get() == b) {
        Rigidbody* above = FindBody(o->staticCollider);
        o->staticCollider->ownerBody = above;
        o->rider = above;
        if (above) ++above->rec()->triggerRiders;
        Relink(o);
      }
  }
}

void World::AddJoint(Joint* j) {
  if (j->registered) return;
  j->registered = true;
  j->rec_->dirty = true;
  joints_.push_back(j);
}

void World::RemoveJoint(Joint* j) {
  if (!j->registered) return;
  j->registered = false;
  if (j->rec_->constraint) world_->removeConstraint(j->rec_->constraint.get());
  j->rec_->constraint.reset();
  std::erase(joints_, j);
}

void World::RemoveFromWorld(BodyRec* r) {
  if (!r->inWorld) return;
  btRigidBody* rigid = r->body ? r->rigid() : nullptr;
  if (rigid)
    for (Joint* j : joints_) {
      JointRec* jr = j->rec_.get();
      if (jr->constraint && (jr->a == rigid || jr->b == rigid)) {
        world_->removeConstraint(jr->constraint.get());
        jr->constraint.reset();
        jr->dirty = true;
      }
    }
  WakeAround(r->object.get());
  if (rigid)
    world_->removeRigidBody(rigid);
  else
    world_->removeCollisionObject(r->object.get());
  r->inWorld = false;
  ++worldEdits_;
}

void World::WakeAround(btCollisionObject* o) {
  // Bodies sleeping on (or next to) an object that leaves would otherwise hang in the air.
  struct Waker : btBroadphaseAabbCallback {
    btCollisionObject* self;
    bool process(const btBroadphaseProxy* p) override {
      auto* other = static_cast<btCollisionObject*>(p->m_clientObject);
      if (other != self && !other->isStaticOrKinematicObject() && !other->isActive()) other->activate(true);
      return true;
    }
  } waker;
  waker.self = o;
  btVector3 mn, mx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
  btVector3 pad(0.05f, 0.05f, 0.05f);
  broadphase_->aabbTest(mn - pad, mx + pad, waker);
}

void World::AddToWorld(BodyRec* r) {
  ++worldEdits_;
  if (!r->body) {
    bool trig = r->staticCollider->isTrigger();
    if (r->rider)
      world_->addCollisionObject(r->object.get(), kRiderGroup, kAll);
    else
      world_->addCollisionObject(r->object.get(), kStaticGroup,
                                 trig ? kAll ^ kStaticGroup : kAll ^ kStaticGroup ^ kKinematicGroup);
    // Like Bullet's own static bodies: pairs of a static object and a sleeping body are skipped.
    // Moving the object wakes it (see PushPoses).
    if (!r->moved) r->object->setActivationState(ISLAND_SLEEPING);
  } else if (r->body->isKinematic_) {
    world_->addRigidBody(r->rigid(), kKinematicGroup, kAll ^ kKinematicGroup);
  } else {
    world_->addRigidBody(r->rigid(), kDynamicGroup, kAll);
  }
  r->inWorld = true;
}

void World::Relink(BodyRec* r) {
  r->listenStamp = ~0ull;  // its rider may have changed
  if (!r->inWorld) return;
  // Re-adding makes the broadphase filter every pair again (layer or matrix change).
  ++worldEdits_;
  if (r->body)
    world_->removeRigidBody(r->rigid());
  else
    world_->removeCollisionObject(r->object.get());
  AddToWorld(r);
  if (r->body) {
    ApplyBodyProps(r);
    r->object->activate(true);
  }
}

void World::BuildShape(Collider* c, const glm::vec3& scaleIn) {
  ++c->shapeGeneration;
  ShapeRec& s = *c->shapeRec();
  glm::vec3 scale = glm::abs(scaleIn);
  s.shape.reset();
  s.inner.reset();
  s.triangles.reset();
  s.concave = false;
  s.builtScale = scaleIn;
  s.dirty = false;
  switch (c->kind()) {
    case Collider::Kind::Box: {
      auto* b = static_cast<BoxCollider*>(c);
      s.shape = std::make_unique<btBoxShape>(ToBt(glm::max(glm::abs(b->size) * scale * 0.5f, glm::vec3(1e-4f))));
      break;
    }
    case Collider::Kind::Sphere: {
      auto* sp = static_cast<SphereCollider*>(c);
      float k = std::max({scale.x, scale.y, scale.z});
      s.shape = std::make_unique<btSphereShape>(std::max(std::abs(sp->radius) * k, 1e-4f));
      break;
    }
    case Collider::Kind::Capsule: {
      auto* cp = static_cast<CapsuleCollider*>(c);
      int axis = std::clamp(cp->direction, 0, 2);
      float along = scale[axis];
      float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float r = std::max(std::abs(cp->radius) * across, 1e-4f);
      float h = std::max(std::abs(cp->height) * along - 2.f * r, 0.f);
      if (axis == 0)
        s.shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 1)
        s.shape = std::make_unique<btCapsuleShape>(r, h);
      else
        s.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      break;
    }
    case Collider::Kind::Mesh: {
      auto* m = static_cast<MeshCollider*>(c);
      s.mesh = m->mesh();
      CookedCollisionMesh built;
      BuildMeshShape(s.mesh.get(), m->convex(), scaleIn, built);
      s.triangles = std::move(built.triangles);
      s.concave = built.concave;
      if (built.concave && !NearlyEqual(scaleIn, glm::vec3(1.f))) {
        s.shape = std::make_unique<btScaledBvhTriangleMeshShape>(
            static_cast<btBvhTriangleMeshShape*>(built.shape.get()), ToBt(scaleIn));
        s.inner = std::move(built.shape);
      } else {
        s.shape = std::move(built.shape);
      }
      break;
    }
  }
  s.builtMesh = s.mesh;
  s.shape->setUserPointer(c);
}

namespace {

// Every contact query against a hull scans all its points for the support vertex, so a hull
// straight from a voxel model (thousands of points) makes each freed model cost a fortune
// against the room's triangle meshes. Past this many points the hull is thinned.
constexpr int kMaxHullPoints = 64;

// Keeps only the points that are extreme in a fixed set of directions: the 26 directions of a
// cube's faces, edges and corners (so box-like models keep their exact corners and flat faces)
// and the 12 vertices of an icosahedron for everything rounder. Every kept point is a point
// of the original hull, and the lowest point along each axis survives, so a model lying on a
// face rests at the same height as before.
std::unique_ptr<btConvexHullShape> ReduceHull(const btConvexHullShape& full) {
  std::vector<btVector3> dirs;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z)
        if (x || y || z) dirs.emplace_back(btScalar(x), btScalar(y), btScalar(z));
  const btScalar g = btScalar(1.6180339887);
  for (int a = -1; a <= 1; a += 2)
    for (int b = -1; b <= 1; b += 2) {
      dirs.emplace_back(0, btScalar(a), btScalar(b) * g);
      dirs.emplace_back(btScalar(a), btScalar(b) * g, 0);
      dirs.emplace_back(btScalar(b) * g, 0, btScalar(a));
    }
  const btVector3* pts = full.getUnscaledPoints();
  int n = full.getNumPoints();
  std::vector<int> keep;
  for (const btVector3& d : dirs) {
    int best = 0;
    btScalar bestDot = pts[0].dot(d);
    for (int i = 1; i < n; ++i) {
      btScalar v = pts[i].dot(d);
      if (v > bestDot) {
        bestDot = v;
        best = i;
      }
    }
    if (std::find(keep.begin(), keep.end(), best) == keep.end()) keep.push_back(best);
  }
  std::sort(keep.begin(), keep.end());  // the original order, so rebuilds are identical
  auto reduced = std::make_unique<btConvexHullShape>();
  for (int i : keep) reduced->addPoint(pts[i], false);
  reduced->recalcLocalAabb();
  return reduced;
}

}  // namespace

void BuildMeshShape(const MeshCollider::MeshData* data, bool convex, const glm::vec3& scale,
                    CookedCollisionMesh& out) {
  out.convex = convex;
  out.concave = false;
  out.scale = scale;
  out.triangles.reset();
  out.shape.reset();
  std::size_t nv = data ? data->positions.size() : 0;
  if (convex) {
    if (nv == 0) {
      out.shape = std::make_unique<btEmptyShape>();
      return;
    }
    auto hull = std::make_unique<btConvexHullShape>();
    for (const glm::vec3& p : data->positions) hull->addPoint(ToBt(p * scale), false);
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    if (hull->getNumPoints() > kMaxHullPoints) hull = ReduceHull(*hull);
    out.shape = std::move(hull);
    return;
  }
  std::size_t nt = data ? data->indices.size() / 3 : 0;
  if (nt == 0 || nv == 0) {
    out.shape = std::make_unique<btEmptyShape>();
    return;
  }
  out.triangles = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(nt), reinterpret_cast<int*>(const_cast<std::uint32_t*>(data->indices.data())),
      static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(nv),
      const_cast<btScalar*>(&data->positions[0].x), static_cast<int>(sizeof(glm::vec3)));
  out.shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true, true);
  out.concave = true;
}

void World::AddCook(std::shared_ptr<MeshCollider::PendingCook> cook) { cooks_.push_back(std::move(cook)); }

void World::ApplyCooks(bool wait) {
  // Landing a cook may start its collider's queued one (added to cooks_ meanwhile); waiting
  // goes on until those have landed too.
  do {
    std::vector<std::shared_ptr<MeshCollider::PendingCook>> list;
    list.swap(cooks_);
    std::vector<std::shared_ptr<MeshCollider::PendingCook>> keep;
    for (auto& cook : list) {
      MeshCollider* m = cook->owner;
      if (!m || m->pendingCook() != cook) {  // superseded, or its collider is gone: nobody waits
        if (wait) cook->job.Complete();
        if (!cook->job.IsCompleted()) keep.push_back(std::move(cook));
        continue;
      }
      // A cook lands at its step, not when its worker happens to finish: the step waits.
      if (!wait && cook->landStep > stepCount_) {
        keep.push_back(std::move(cook));
        continue;
      }
      cook->job.Complete();
      cook->owner = nullptr;
      if (cook->result) InstallCook(m, *cook->result);
      m->AdoptCookedMesh(nullptr);  // clears the pending request
      m->StartQueuedCook();
    }
    keep.insert(keep.end(), std::make_move_iterator(cooks_.begin()), std::make_move_iterator(cooks_.end()));
    cooks_ = std::move(keep);
  } while (wait && !cooks_.empty());
}

void World::InstallCook(MeshCollider* m, CookedCollisionMesh& k) {
  if (k.extraIndices)
    Log::Error("MeshCollider on '", m->gameObject().name, "': ", k.extraIndices,
               " indices past the last whole triangle are ignored");
  if (k.badTriangles)
    Log::Error("MeshCollider on '", m->gameObject().name, "': ", k.badTriangles, " triangles index past the ",
               k.mesh ? k.mesh->positions.size() : 0, " vertices and are ignored");
  ShapeRec& s = *m->shapeRec();
  BodyRec* r = m->registered ? m->ownerRec : nullptr;
  // The body still points at the old shape: take it out of the world now, rebuild it on the
  // next sync, and free the old shape only after that.
  if (r) RemoveFromWorld(r);
  if (s.shape) retiredShapes_.push_back(std::move(s.shape));
  if (s.inner) retiredShapes_.push_back(std::move(s.inner));
  if (s.triangles) retiredTriangles_.push_back(std::move(s.triangles));
  if (s.mesh) retiredMeshes_.push_back(std::move(s.mesh));
  s.builtMesh.reset();
  m->AdoptCookedMesh(k.mesh);
  s.mesh = k.mesh;
  if (k.convex != m->convex() || !k.shape) {
    s.dirty = true;  // the setting changed while cooking: build what it asks for now
  } else {
    glm::vec3 scale = m->transform().lossyScale();
    s.triangles = std::move(k.triangles);
    s.concave = k.concave;
    if (k.concave && !NearlyEqual(scale, glm::vec3(1.f))) {
      s.shape = std::make_unique<btScaledBvhTriangleMeshShape>(static_cast<btBvhTriangleMeshShape*>(k.shape.get()),
                                                               ToBt(scale));
      s.inner = std::move(k.shape);
    } else {
      s.shape = std::move(k.shape);
    }
    // A hull is only good for the scale it was cooked at; the body rebuild compares.
    s.builtScale = k.convex ? k.scale : scale;
    s.builtMesh = s.mesh;
    s.dirty = false;
    s.shape->setUserPointer(m);
  }
  if (r) MarkDirty(r);
}

void World::EnsureBuilt(BodyRec* r) {
  if (!r->dirty) return;
  std::erase(dirty_, r);
  r->dirty = false;
  RebuildBody(r);
}

void World::Sync() {
  while (!dirty_.empty()) {
    std::vector<BodyRec*> work;
    work.swap(dirty_);
    for (BodyRec* r : work) {
      if (!r->dirty) continue;
      r->dirty = false;
      RebuildBody(r);
    }
  }
  BuildJoints();
  // Every body that used a replaced shape has been rebuilt.
  retiredShapes_.clear();
  retiredTriangles_.clear();
  retiredMeshes_.clear();
}

void World::RebuildBody(BodyRec* r) {
  RemoveFromWorld(r);
  r->listenStamp = ~0ull;  // its colliders may have changed
  Rigidbody* b = r->body;
  glm::vec3 lin = r->linVel, ang = r->angVel;
  if (b && r->object && !r->rigid()->isKinematicObject()) {
    lin = ToGlm(r->rigid()->getLinearVelocity());
    ang = ToGlm(r->rigid()->getAngularVelocity());
  }
  const Transform& bt = r->transform();
  // A transform still showing an interpolated pose is not where the body is: rebuild at the
  // true pose (the children's offsets are the same either way).
  bool showingBlend = b && r->object && r->blended && r->version == bt.version();
  r->object.reset();
  r->compound.reset();

  btTransform framePose = b ? PoseOf(bt) : btTransform::getIdentity();
  btTransform bodyPose = showingBlend ? btTransform(ToBt(r->curRot), ToBt(r->curPos)) : framePose;
  btTransform bodyInv = framePose.inverse();

  // Shapes, in the body's frame.
  std::vector<btTransform> locals;
  for (std::size_t i = 0; i < r->colliders.size(); ++i) {
    Collider* c = r->colliders[i];
    glm::vec3 scale = c->transform().lossyScale();
    ShapeRec& s = *c->shapeRec();
    if (s.dirty || !s.shape || !NearlyEqual(s.builtScale, scale) ||
        (c->kind() == Collider::Kind::Mesh && s.builtMesh != static_cast<MeshCollider*>(c)->mesh()))
      BuildShape(c, scale);
    locals.push_back(b ? bodyInv * ColliderWorld(c) : btTransform::getIdentity());
    r->colliderVersions[i] = c->transform().version();
  }
  btCollisionShape* shape = nullptr;
  bool single = r->colliders.size() == 1;
  if (single) {
    const btTransform& l = locals[0];
    single = l.getOrigin().length2() < 1e-12f && std::abs(l.getRotation().getW()) >= 1.f - 1e-6f;
  }
  if (!b) {
    shape = r->colliders[0]->shapeRec()->shape.get();
  } else if (single) {
    shape = r->colliders[0]->shapeRec()->shape.get();
  } else {
    r->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(r->colliders.size()));
    for (std::size_t i = 0; i < r->colliders.size(); ++i)
      r->compound->addChildShape(locals[i], r->colliders[i]->shapeRec()->shape.get());
    shape = r->compound.get();
  }
  r->layer = LayerOf(r);
  r->layerUnion = LayerUnionOf(r);
  r->layerSig = LayerSigOf(r);
  r->version = bt.version();
  if (b && b->interpolation_ != RigidbodyInterpolation::None && !showingBlend)
    SettlePose(r, bt.position(), bt.rotation());

  if (!b) {
    Collider* c = r->staticCollider;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    obj->setWorldTransform(ColliderWorld(c));
    obj->setFriction(0.6f);
    obj->setUserPointer(r);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    r->object = std::move(obj);
    AddToWorld(r);
    return;
  }

  static btEmptyShape emptyShape;
  if (!shape) shape = &emptyShape;
  bool kinematic = b->isKinematic_;
  bool concave = false;
  for (Collider* c : r->colliders) concave |= c->shapeRec()->concave;
  if (concave && !kinematic && !r->warnedConcave) {
    r->warnedConcave = true;
    Log::Warning("Rigidbody on '", b->gameObject().name,
                 "': a concave mesh collider needs a kinematic body; it will not collide with other meshes");
  }
  float mass = kinematic ? 0.f : std::max(b->mass_, 1e-6f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (concave || shape == &emptyShape) {
      btVector3 mn, mx;
      shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = (mx - mn) * 0.5f;
      if (shape == &emptyShape) e = btVector3(0.5f, 0.5f, 0.5f);
      inertia = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(),
                          e.x() * e.x() + e.y() * e.y()) * (mass / 3.f);
    } else {
      shape->calculateLocalInertia(mass, inertia);
    }
  }
  r->motion.pose = bodyPose;
  btRigidBody::btRigidBodyConstructionInfo info(mass, kinematic ? &r->motion : nullptr, shape, inertia);
  info.m_startWorldTransform = bodyPose;
  info.m_friction = 0.6f;
  info.m_restitution = 0.f;
  // Bullet's own thresholds: with a world unit of one voxel cell, a body creeping slower than
  // this is at rest (tighter ones kept loose cubes on a heap awake for good, jittering).
  info.m_linearSleepingThreshold = 0.8f;
  info.m_angularSleepingThreshold = 1.0f;
  auto body = std::make_unique<btRigidBody>(info);
  body->setUserPointer(r);
  int flags = body->getCollisionFlags();
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (shape == &emptyShape) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body->setCollisionFlags(flags);
  if (kinematic) body->setActivationState(DISABLE_DEACTIVATION);
  r->object = std::move(body);
  ApplyBodyProps(r);
  btRigidBody* rigid = r->rigid();
  if (!kinematic) {
    rigid->setLinearVelocity(ToBt(lin));
    rigid->setAngularVelocity(ToBt(ang));
  }
  AddToWorld(r);
  ApplyBodyProps(r);  // gravity is set by addRigidBody
  for (Joint* j : joints_)
    if (!j->rec_->constraint) j->rec_->dirty = true;
}

void World::ApplyBodyProps(BodyRec* r) {
  Rigidbody* b = r->body;
  btRigidBody* rigid = r->rigid();
  if (!b || !rigid) return;
  rigid->setUserIndex2(b->solverIterations_);
  int c = b->constraints_;
  rigid->setLinearFactor(btVector3(c & kFreezePositionX ? 0.f : 1.f, c & kFreezePositionY ? 0.f : 1.f,
                                   c & kFreezePositionZ ? 0.f : 1.f));
  rigid->setAngularFactor(btVector3(c & kFreezeRotationX ? 0.f : 1.f, c & kFreezeRotationY ? 0.f : 1.f,
                                    c & kFreezeRotationZ ? 0.f : 1.f));
  rigid->setDamping(DampingFor(b->drag_), DampingFor(b->angularDrag_));
  int flags = rigid->getFlags();
  if (b->useGravity_) {
    rigid->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    rigid->setGravity(ToBt(Physics::gravity));
  } else {
    rigid->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    rigid->setGravity(btVector3(0, 0, 0));
  }
  bool ccd = b->collisionDetectionMode_ != CollisionDetectionMode::Discrete;
  if (ccd && rigid->getCollisionShape()) {
    btVector3 mn, mx;
    rigid->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 e = mx - mn;
    float minExtent = std::min({e.x(), e.y(), e.z()});
    // Swept from a quarter of its size per step on (12.5 units/s for a one-unit cube), with the
    // sphere that fits inside it: a fast body stops touching the surface, not in it. Slower
    // bodies are left to the contacts, which hold at that speed even with one solver iteration.
    rigid->setCcdMotionThreshold(minExtent * 0.25f);
    rigid->setCcdSweptSphereRadius(minExtent * 0.5f);
  } else {
    rigid->setCcdMotionThreshold(0.f);
    rigid->setCcdSweptSphereRadius(0.f);
  }
}

void World::UpdateDamping(Rigidbody* b) { ApplyBodyProps(b->rec()); }

const std::vector<SolvedBatch>& World::lastSolvedBatches() const {
  return SolvedBatchesOf(*world_);
}

void World::PushPoses() {
  std::uint32_t matrix = CollisionMatrixVersion();
  bool relinkAll = matrix != matrixVersion_;
  matrixVersion_ = matrix;
  if (ToGlm(world_->getGravity()) != Physics::gravity) world_->setGravity(ToBt(Physics::gravity));
  std::vector<const btCollisionObject*> rescaled;
  bool staticsAwake = false;
  for (std::size_t i = 0; i < recs_.size(); ++i) {
    BodyRec* r = recs_[i];
    if (!r->body && r->moved) staticsAwake = true;  // in the world or on its way back
    if (!r->inWorld || r->dirty) continue;
    std::uint64_t sig = LayerSigOf(r);
    if (sig != r->layerSig || relinkAll) {
      r->layerSig = sig;
      r->layer = LayerOf(r);
      r->layerUnion = LayerUnionOf(r);
      Relink(r);
    }
    const Transform& t = r->transform();
    Rigidbody* b = r->body;
    // Colliders that moved or scaled relative to their body reshape it.
    bool reshape = false;
    for (std::size_t k = 0; k < r->colliders.size(); ++k) {
      Collider* c = r->colliders[k];
      std::uint64_t v = c->transform().version();
      if (v == r->colliderVersions[k]) continue;
      r->colliderVersions[k] = v;
      if (!NearlyEqual(c->shapeRec()->builtScale, c->transform().lossyScale())) reshape = true;
      if (b && &c->gameObject() != &b->gameObject()) {
        btTransform want = PoseOf(t).inverse() * ColliderWorld(c);
        btTransform have = r->compound ? r->compound->getChildTransform(static_cast<int>(k)) : btTransform::getIdentity();
        if ((want.getOrigin() - have.getOrigin()).length2() > 1e-10f ||
            want.getRotation().angleShortestPath(have.getRotation()) > 1e-5f) {
          if (r->compound)
            r->compound->updateChildTransform(static_cast<int>(k), want, true);
          else
            reshape = true;
        }
      }
    }
    if (reshape && b && !b->isKinematic_ && !r->compound && r->colliders.size() == 1 &&
        r->colliders[0]->kind() == Collider::Kind::Box && &r->colliders[0]->gameObject() == &b->gameObject() &&
        r->colliders[0]->shapeRec()->shape && !r->colliders[0]->shapeRec()->dirty) {
      // A lone box that only changed size: rescale its shape in place. Taking the body out of the
      // world and back costs a sweep of the whole pair cache, per body.
      Collider* c = r->colliders[0];
      ShapeRec& s = *c->shapeRec();
      glm::vec3 now = c->transform().lossyScale();
      auto* box = static_cast<btBoxShape*>(s.shape.get());
      // Aim at exactly what a fresh build would give: the same half extents (margin included)
      // and the same margin, so a shrinking cube never ends up with a margin bigger than itself.
      btVector3 want = ToBt(glm::max(glm::abs(static_cast<BoxCollider*>(c)->size) * glm::abs(now) * 0.5f,
                                     glm::vec3(1e-4f)));
      btVector3 have = box->getHalfExtentsWithMargin();
      btRigidBody* rigid = r->rigid();
      WakeAround(rigid);  // what touched the old size (the new one is woken around below)
      box->setLocalScaling(box->getLocalScaling() * want / have);
      box->setMargin(std::min(btScalar(CONVEX_DISTANCE_MARGIN), btScalar(0.1f) * want[want.minAxis()]));
      s.builtScale = now;
      // Neighbours sleeping on a cube that shrinks would hang in the air, as on a rebuild.
      WakeAround(rigid);
      btVector3 inertia(0, 0, 0);
      float mass = std::max(b->mass_, 1e-6f);
      box->calculateLocalInertia(mass, inertia);
      rigid->setMassProps(mass, inertia);
      rigid->updateInertiaTensor();
      ApplyBodyProps(r);
      rigid->activate(true);
      reshape = false;
      UpdateBodyBounds(*world_, rigid);
      rescaled.push_back(rigid);
    }
    if (reshape) {
      RemoveFromWorld(r);
      MarkDirty(r);
      continue;
    }
    if (!b) {
      if (t.version() != r->version) {
        r->version = t.version();
        r->object->setWorldTransform(ColliderWorld(r->staticCollider));
        r->object->setActivationState(ACTIVE_TAG);
        r->moved = true;
        staticsAwake = true;
        UpdateBodyBounds(*world_, r->object.get());
      }
      continue;
    }
    btRigidBody* rigid = r->rigid();
    r->preStepVelocity = ToGlm(rigid->getLinearVelocity());
    if (b->isKinematic_) {
      if (r->hasMove) {
        r->motion.pose = btTransform(ToBt(r->moveRot), ToBt(r->movePos));
      } else if (t.version() != r->version) {
        r->motion.pose = PoseOf(t);
        SettlePose(r, t.position(), t.rotation());
      }
      r->version = t.version();
      continue;
    }
    bool moving = r->hasMove;
    if (r->hasMove) {
      r->hasMove = false;
      b->transform().SetPositionAndRotation(r->movePos, r->moveRot);
    }
    if (t.version() != r->version) {  // teleported
      r->version = t.version();
      // MovePosition blends on from where the body was; a teleport starts afresh.
      if (!moving) SettlePose(r, t.position(), t.rotation());
      btTransform pose = PoseOf(t);
      rigid->setWorldTransform(pose);
      rigid->setInterpolationWorldTransform(pose);
      rigid->activate(true);
      UpdateBodyBounds(*world_, rigid);
    }
  }
  if (!rescaled.empty()) {
    // Contact points keep the old size's surface: a shrunk box would stand on them in mid-air.
    // One pass over the manifolds for all the boxes rescaled this frame.
    std::sort(rescaled.begin(), rescaled.end());
    ++worldEdits_;
    btDispatcher* d = world_->getDispatcher();
    for (int m = 0; m < d->getNumManifolds(); ++m) {
      btPersistentManifold* pm = d->getManifoldByIndexInternal(m);
      if (std::binary_search(rescaled.begin(), rescaled.end(), pm->getBody0()) ||
          std::binary_search(rescaled.begin(), rescaled.end(), pm->getBody1()))
        pm->clearManifold();
    }
  }
  SetStaticsAwake(*world_, staticsAwake);
  // Each island is solved with its own bodies' counts (GameDynamicsWorld::solveConstraints).
  world_->getSolverInfo().m_numIterations = Physics::defaultSolverIterations;
}

void World::SettlePose(BodyRec* r, const glm::vec3& p, const glm::quat& q) {
  r->prevPos = r->curPos = p;
  r->prevRot = r->curRot = q;
  r->poseValid = true;
  r->blended = false;
}

void World::RecordPose(BodyRec* r, const glm::vec3& p, const glm::quat& q) {
  if (!r->poseValid) SettlePose(r, p, q);
  r->prevPos = r->curPos;
  r->prevRot = r->curRot;
  r->curPos = p;
  r->curRot = q;
}

void World::Interpolate(float alpha) {
  float h = std::clamp(alpha, 0.f, 1.f) * Time::fixedDeltaTime;
  for (BodyRec* r : recs_) {
    Rigidbody* b = r->body;
    if (!b || !r->inWorld || !r->poseValid || b->interpolation_ == RigidbodyInterpolation::None || !r->object)
      continue;
    Transform& t = b->transform();
    // Set by game code since the last step: a teleport the next step takes up, so it stands.
    if (t.version() != r->version) continue;
    glm::vec3 p = r->curPos;
    glm::quat q = r->curRot;
    bool atRest;
    if (b->interpolation_ == RigidbodyInterpolation::Interpolate) {
      atRest = r->prevPos == r->curPos && r->prevRot == r->curRot;
      if (!atRest) {
        p = glm::mix(r->prevPos, r->curPos, alpha);
        q = glm::slerp(r->prevRot, r->curRot, alpha);
      }
    } else {
      // A kinematic body placed through its transform is shown where it was put.
      btRigidBody* rigid = r->rigid();
      bool moving = rigid->isActive() && (!b->isKinematic_ || r->moveDriven);
      glm::vec3 v = moving ? ToGlm(rigid->getLinearVelocity()) : glm::vec3(0.f);
      glm::vec3 w = moving ? ToGlm(rigid->getAngularVelocity()) : glm::vec3(0.f);
      atRest = v == glm::vec3(0.f) && w == glm::vec3(0.f);
      p += v * h;
      float speed = glm::length(w);
      if (speed * h > 1e-9f) q = glm::normalize(glm::angleAxis(speed * h, w / speed) * q);
    }
    if (atRest && !r->blended) continue;
    // Child colliders in sync with the body stay in sync (their relative pose is unchanged).
    scratch_.resize(r->colliders.size());
    for (std::size_t k = 0; k < r->colliders.size(); ++k)
      scratch_[k] = r->colliderVersions[k] == r->colliders[k]->transform().version();
    t.SetPositionAndRotation(p, q);
    r->version = t.version();
    for (std::size_t k = 0; k < r->colliders.size(); ++k)
      if (scratch_[k]) r->colliderVersions[k] = r->colliders[k]->transform().version();
    r->blended = !atRest;
  }
}

void World::Reparented(Collider* c) {
  if (!c->registered) return;
  if (FindBody(c) == c->ownerBody.Get()) return;
  RemoveCollider(c);
  AddCollider(c);
}

void World::WriteBack() {
  for (std::size_t i = 0; i < recs_.size(); ++i) {
    BodyRec* r = recs_[i];
    Rigidbody* b = r->body;
    if (!b || !r->inWorld) continue;
    Transform& t = b->transform();
    bool interp = b->interpolation_ != RigidbodyInterpolation::None;
    if (b->isKinematic_) {
      if (r->hasMove) {
        r->hasMove = false;
        if (interp) RecordPose(r, r->movePos, r->moveRot);
        r->moveDriven = true;
        t.SetPositionAndRotation(r->movePos, r->moveRot);
      } else {
        // Standing still this step: the blend ends on the current pose.
        r->moveDriven = false;
        if (interp) {
          if (!r->poseValid) SettlePose(r, ToGlm(r->motion.pose.getOrigin()), ToGlm(r->motion.pose.getRotation()));
          r->prevPos = r->curPos, r->prevRot = r->curRot;
        }
        continue;
      }
    } else {
      btRigidBody* rigid = r->rigid();
      const btTransform& w = rigid->getWorldTransform();
      if (!rigid->isActive() && r->version == t.version()) {
        if (interp) RecordPose(r, ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
        continue;
      }
      if (interp) RecordPose(r, ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
      t.SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
      r->blended = false;
    }
    r->version = t.version();
    for (std::size_t k = 0; k < r->colliders.size(); ++k) r->colliderVersions[k] = r->colliders[k]->transform().version();
  }
}

void World::Step(float dt) {
  ApplyCooks(false);
  Sync();
  PushPoses();
  Sync();  // reshaped bodies
  SpringForces();
  world_->stepSimulation(dt, 0, dt);
  ++stepCount_;
  WriteBack();
  CheckJoints();
  Contacts();
}

}  // namespace physics_detail

// --- the module ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::World>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }
void PhysicsWorld::AfterFixedSteps() { impl_->Interpolate(Time::fixedAlpha); }
PhysicsWorld* PhysicsWorld::Current() {
  if (!Engine::Exists()) return nullptr;
  return Engine::Get().GetModule<PhysicsWorld>();
}
int PhysicsWorld::objectCount() const { return impl_->objectCount(); }
void PhysicsWorld::CompletePendingCooks() {
  impl_->ApplyCooks(true);
  impl_->Sync();
}
int PhysicsWorld::pendingCookCount() const { return impl_->pendingCookCount(); }
int PhysicsWorld::contactPairCount() const { return impl_->contactPairCount(); }

namespace {
struct LineCollector : btIDebugDraw {
  std::vector<PhysicsDebugLine>* out = nullptr;
  int mode = DBG_DrawWireframe | DBG_DrawContactPoints;
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
    out->push_back({physics_detail::ToGlm(from), physics_detail::ToGlm(to), physics_detail::ToGlm(color)});
  }
  void drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3& color) override {
    drawLine(p, p + n * 0.2f, color);
  }
  void reportErrorWarning(const char* w) override { Log::Warning("physics: ", w); }
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int m) override { mode = m; }
  int getDebugMode() const override { return mode; }
};
}  // namespace

void PhysicsWorld::CollectDebugLines(std::vector<PhysicsDebugLine>& out) {
  impl_->Sync();
  LineCollector drawer;
  drawer.out = &out;
  impl_->dynamics()->setDebugDrawer(&drawer);
  impl_->dynamics()->debugDrawWorld();
  impl_->dynamics()->setDebugDrawer(nullptr);
}

}  // namespace rb
