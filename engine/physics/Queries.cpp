// Ray, sweep and overlap queries filtered by layer mask and trigger option.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

// Each query builds a Bullet ray, sweep or contact test, runs it with a collector callback, and
// turns what Bullet reports into colliders for the caller. Ready brings the world up to date
// first, so objects changed since the last step are seen. Filtering has two stages: Prefilter
// drops whole objects by their combined layers, then Accept checks the single collider that
// Resolve finds. HitRecord gathers ray and sweep hits, while OverlapCollector gathers touching
// colliders and counts those beyond the buffer.
Transform* RaycastHit::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

namespace physics_detail {

// The index matters only for a compound. For a plain shape Bullet may pass a triangle number here,
// so it is replaced by -1 before ColliderAt sees it.
Collider* World::Resolve(const btCollisionObject* o, int childIndex) {
  auto* r = static_cast<BodyRec*>(o->getUserPointer());
  if (!r) return nullptr;
  bool compound = o->getCollisionShape() && o->getCollisionShape()->isCompound();
  return r->ColliderAt(compound ? childIndex : -1);
}

bool World::Accept(Collider* c, int mask, bool hitTriggers) {
  if (!c || !c->registered) return false;
  // The & 31 keeps the shift within the width of the mask. With the default mask ~(1 << 2), a
  // collider on layer 2 gives bit 0 and is refused, and one on layer 0 gives 1 and passes.
  if (!((mask >> (c->gameObject().layer & 31)) & 1)) return false;
  if (c->isTrigger() && !hitTriggers) return false;
  return true;
}

namespace {

bool HitTriggers(QueryTriggers q) {
  return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && Physics::queriesHitTriggers);
}

bool Prefilter(btBroadphaseProxy* p, int mask) {
  auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
  auto* r = static_cast<BodyRec*>(o->getUserPointer());
  // A pass means only that some collider of the object may match. A body with colliders on layers
  // 0 and 3 has the union 9, so mask 8 lets it through, and Accept later drops the collider on
  // layer 0.
  return r && (r->layerUnion & mask) != 0;
}

World* Ready() {
  World* w = CurrentWorld();
  if (w) w->Sync();
  return w;
}

RaycastHit MakeHit(Collider* c, const glm::vec3& point, const glm::vec3& normal, float distance) {
  RaycastHit h;
  h.collider = c;
  h.rigidbody = c->attachedRigidbody();
  h.gameObject = &c->gameObject();
  h.point = point;
  // A zero normal is passed on as it is, since normalizing it would divide by zero and give NaN.
  h.normal = glm::length(normal) > 0.f ? glm::normalize(normal) : normal;
  h.distance = distance;
  return h;
}

// What ray and sweep queries keep of their hits: the nearest one, or every collider once
// (with its nearest hit) into the caller's buffer.
struct HitRecord {
  // The first four fields have no defaults: the query sets mask, triggers and all, and Ray or
  // Sweep sets length before the test starts.
  int mask;
  bool triggers;
  bool all;
  float length;
  RaycastHit* buf = nullptr;
  int cap = 0;
  int count = 0;
  RaycastHit best;
  bool found = false;

  // Returns the fraction Bullet should keep clipping the query to.
  btScalar Add(const RaycastHit& h, btScalar fraction, btScalar closest) {
    // Returning the hit's own fraction makes Bullet skip anything farther, so a later call brings
    // a nearer hit and may overwrite best without comparing distances.
    if (!all) {
      best = h;
      found = true;
      return fraction;
    }
    // One collider can report several hits, such as a mesh with many triangles. If it is stored at
    // distance 4 and reports 2.5, the entry is replaced. Returning closest leaves the query
    // unclipped, so colliders farther along are still reported.
    for (int i = 0; i < count; ++i)
      if (buf[i].collider == h.collider) {
        if (h.distance < buf[i].distance) buf[i] = h;
        return closest;
      }
    // Once the buffer is full, new colliders are dropped even if they are nearer; those already
    // stored can still be updated above.
    if (count < cap) buf[count++] = h;
    return closest;
  }
};

struct RayCollector : btCollisionWorld::RayResultCallback, HitRecord {
  btVector3 from, to;

  bool needsCollision(btBroadphaseProxy* p) const override { return Prefilter(p, mask); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& res, bool normalInWorldSpace) override {
    int child = res.m_localShapeInfo ? res.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = World::Resolve(res.m_collisionObject, child);
    // The clip fraction stays unchanged for a refused collider, so an ignored trigger does not
    // hide what lies behind it.
    if (!World::Accept(c, mask, triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? res.m_hitNormalLocal
                                     : res.m_collisionObject->getWorldTransform().getBasis() * res.m_hitNormalLocal;
    // A ray result carries a fraction but no point, which is why the end points are kept. From
    // (0,0,0) to (0,0,20), fraction 0.25 gives the point (0,0,5) and, with length 20, distance 5.
    btVector3 p = from.lerp(to, res.m_hitFraction);
    if (!all) m_collisionObject = res.m_collisionObject;
    m_closestHitFraction = Add(MakeHit(c, ToGlm(p), ToGlm(n), res.m_hitFraction * length), res.m_hitFraction,
                               m_closestHitFraction);
    return m_closestHitFraction;
  }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback, HitRecord {
  bool needsCollision(btBroadphaseProxy* p) const override { return Prefilter(p, mask); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& res, bool normalInWorldSpace) override {
    int child = res.m_localShapeInfo ? res.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = World::Resolve(res.m_hitCollisionObject, child);
    if (!World::Accept(c, mask, triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? res.m_hitNormalLocal
                                     : res.m_hitCollisionObject->getWorldTransform().getBasis() * res.m_hitNormalLocal;
    // Unlike a ray, a sweep supplies the contact point, and it is already in world space despite
    // the field's name.
    m_closestHitFraction = Add(MakeHit(c, ToGlm(res.m_hitPointLocal), ToGlm(n), res.m_hitFraction * length),
                               res.m_hitFraction, m_closestHitFraction);
    return m_closestHitFraction;
  }
};

// The child collider a contact test touched: the wrapper just below a compound names it.
int ChildOf(const btCollisionObjectWrapper* w) {
  // Climbing past inner wrappers matters because their index may be a triangle's. The result is -1
  // when no compound lies above, which suits a plain shape.
  for (; w && w->m_parent; w = w->m_parent)
    if (w->m_parent->getCollisionShape()->isCompound()) return w->m_index;
  return -1;
}

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  int mask;
  bool triggers;
  const btCollisionObject* probe;
  Collider** buf;
  int cap;
  int count = 0;
  int total = 0;
  // Kept apart from buf so that colliders beyond cap are also counted once. With five touching and
  // cap 2, count ends at 2 and total at 5.
  std::vector<Collider*> seen;

  // A sphere query takes shapes whose bounds lie wholly inside the sphere without the exact
  // test: against a large triangle mesh that test visits every triangle, which made a blast
  // that covers a whole room cost a hundred milliseconds.
  bool sphere = false;
  btVector3 center{0, 0, 0};
  btScalar radius = 0;

  bool needsCollision(btBroadphaseProxy* p) const override {
    if (!Prefilter(p, mask)) return false;
    if (!sphere) return true;
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    const btCollisionShape* shape = o->getCollisionShape();
    if (!shape) return true;
    // Bullet declares this filter const, yet it records hits here. Returning false after Add skips
    // the exact test for an object already accounted for.
    auto* self = const_cast<OverlapCollector*>(this);
    if (!shape->isCompound()) {
      if (!Inside(*shape, o->getWorldTransform())) return true;
      self->Add(World::Resolve(o, -1));
      return false;
    }
    auto* compound = static_cast<const btCompoundShape*>(shape);
    bool all = true;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      // Child transforms are relative to the body, so they are combined with its pose first. A
      // child added here may be reported again by the exact test, and Add drops the repeat.
      if (Inside(*compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i)))
        self->Add(World::Resolve(o, i));
      else
        all = false;
    }
    return !all;  // the children partly inside still get the exact test
  }
  // If the bounds fit in the sphere, so does the shape; a false answer just leaves the decision to
  // the exact test. With the centre at 0 and bounds (1,-1,0) to (3,2,4), the far corner is (3,2,4)
  // with squared length 29: outside radius 5 (25), inside radius 6 (36).
  bool Inside(const btCollisionShape& shape, const btTransform& pose) const {
    btVector3 lo, hi;
    shape.getAabb(pose, lo, hi);
    // The corner farthest from the centre decides.
    btVector3 far((center.x() - lo.x() > hi.x() - center.x()) ? lo.x() : hi.x(),
                  (center.y() - lo.y() > hi.y() - center.y()) ? lo.y() : hi.y(),
                  (center.z() - lo.z() > hi.z() - center.z()) ? lo.z() : hi.z());
    return (far - center).length2() <= radius * radius;
  }
  void Add(Collider* c) {
    if (!World::Accept(c, mask, triggers)) return;
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) return;
    seen.push_back(c);
    ++total;
    if (count < cap) buf[count++] = c;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // A positive distance is a gap between the shapes, so such points are not touching.
    if (cp.getDistance() > 0.f) return 0.f;
    // Bullet may put the probe on either side of the pair.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
    Add(World::Resolve(other->getCollisionObject(), ChildOf(other)));
    return 0.f;
  }
};

int Overlap(btConvexShape& shape, const btTransform& pose, Collider** buf, int cap, int mask, QueryTriggers q,
            int* found, const btScalar* sphereRadius = nullptr) {
  World* w = Ready();
  // Cleared before the early return, so a caller never reads a stale count when there is no world.
  if (found) *found = 0;
  if (!w || cap < 0) return 0;
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  OverlapCollector cb;
  cb.mask = mask;
  cb.triggers = HitTriggers(q);
  cb.probe = &probe;
  cb.buf = buf;
  // A null buffer stores nothing, but the test still runs and found still gets the total.
  cb.cap = buf ? cap : 0;
  if (sphereRadius) {
    cb.sphere = true;
    cb.center = pose.getOrigin();
    cb.radius = *sphereRadius;
  }
  w->dynamics()->contactTest(&probe, cb);
  if (found) *found = cb.total;
  return cb.count;
}

bool Sweep(btConvexShape& shape, const glm::quat& rot, const glm::vec3& origin, const glm::vec3& direction,
           float maxDistance, SweepCollector& cb, bool sync = true) {
  World* w = sync ? Ready() : CurrentWorld();
  float len = glm::length(direction);
  // A true return means the sweep ran, not that it hit; callers look at the collector for that.
  // Writing the test as !(x > 0) also refuses NaN.
  if (!w || len < 1e-9f || !(maxDistance > 0.f)) return false;
  glm::vec3 dir = direction / len;
  // An infinite length would put infinity or NaN (0 times infinity) into the end point, so it is
  // capped.
  float dist = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  cb.length = dist;
  btQuaternion r = ToBt(rot);
  btTransform from(r, ToBt(origin)), to(r, ToBt(origin + dir * dist));
  w->dynamics()->convexSweepTest(&shape, from, to, cb, 0.f);
  return true;
}

}  // namespace
}  // namespace physics_detail

using namespace physics_detail;

namespace {
bool Ray(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RayCollector& cb) {
  World* w = Ready();
  float len = glm::length(direction);
  if (!w || len < 1e-9f || !(maxDistance > 0.f)) return false;
  // With a unit direction, fraction times length is a world distance: direction (0,0,4) and
  // maxDistance 10 end the ray 10 units away, and fraction 0.3 means distance 3.
  glm::vec3 dir = direction / len;
  float dist = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  cb.length = dist;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + dir * dist);
  w->dynamics()->rayTest(cb.from, cb.to, cb);
  return true;
}
}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      int layerMask, QueryTriggers q) {
  RayCollector cb;
  cb.mask = layerMask;
  cb.triggers = HitTriggers(q);
  cb.all = false;
  // On a miss the caller's hit is left untouched.
  if (!Ray(origin, direction, maxDistance, cb) || !cb.found) return false;
  hit = cb.best;
  return true;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask,
                      QueryTriggers q) {
  RaycastHit h;
  return Raycast(origin, direction, maxDistance, h, layerMask, q);
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit, int layerMask, QueryTriggers q) {
  glm::vec3 d = end - start;
  float len = glm::length(d);
  if (len < 1e-9f) return false;
  // Ray normalizes d, so the segment's length is passed separately as the maximum distance.
  return Raycast(start, d, len, hit, layerMask, q);
}

int Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* buf,
                        int cap, int layerMask, QueryTriggers q) {
  RayCollector cb;
  cb.mask = layerMask;
  cb.triggers = HitTriggers(q);
  cb.all = true;
  cb.buf = buf;
  cb.cap = buf ? std::max(cap, 0) : 0;
  if (!Ray(origin, direction, maxDistance, cb)) return 0;
  return cb.count;
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                         RaycastHit& hit, int layerMask, QueryTriggers q) {
  btSphereShape shape(std::max(radius, 1e-4f));
  float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance > 0.f)) return false;
  glm::vec3 dir = direction / len;
  float total = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  // A triangle mesh answers a sweep with every triangle inside the sweep's bounding box, so one
  // long diagonal sweep tests most of a room's triangles. Sweeping in short legs, nearest first,
  // keeps each box small; the first leg that hits holds the nearest hit.
  constexpr float kLeg = 2.f;
  // A cast of length 5 runs legs starting at 0, 2 and 4, the last one 1 long. Only the first leg
  // syncs the world, as nothing changes between legs.
  for (float start = 0.f; start < total; start += kLeg) {
    SweepCollector cb;
    cb.mask = layerMask;
    cb.triggers = HitTriggers(q);
    cb.all = false;
    float leg = std::min(kLeg, total - start);
    if (!Sweep(shape, glm::quat(1, 0, 0, 0), origin + dir * start, dir, leg, cb, start == 0.f)) return false;
    if (cb.found) {
      hit = cb.best;
      // The leg measured from its own start: a hit 0.5 into the leg starting at 4 is at distance
      // 4.5.
      hit.distance += start;
      return true;
    }
  }
  return false;
}

int Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                        const glm::quat& orientation, float maxDistance, RaycastHit* buf, int cap, int layerMask,
                        QueryTriggers q) {
  // Negative extents are mirrored and flat ones thickened: (-1, 0, 2) becomes (1, 0.0001, 2).
  btBoxShape shape(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
  SweepCollector cb;
  cb.mask = layerMask;
  cb.triggers = HitTriggers(q);
  cb.all = true;
  cb.buf = buf;
  cb.cap = buf ? std::max(cap, 0) : 0;
  if (!Sweep(shape, orientation, center, direction, maxDistance, cb)) return 0;
  return cb.count;
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, Collider** buf, int cap, int layerMask,
                           QueryTriggers q, int* found) {
  // The clamped radius serves both the shape and the bounds shortcut, so the two agree on the
  // sphere's size.
  btScalar r = std::max(radius, 1e-4f);
  btSphereShape shape(r);
  return Overlap(shape, btTransform(btQuaternion::getIdentity(), ToBt(center)), buf, cap, layerMask, q, found, &r);
}

int Physics::OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, Collider** buf, int cap,
                            int layerMask, QueryTriggers q, int* found) {
  glm::vec3 axis = p1 - p0;
  float len = glm::length(axis);
  // Points that coincide leave no axis to normalize, and the capsule is then just a sphere.
  if (len < 1e-6f) return OverlapSphere(p0, radius, buf, cap, layerMask, q, found);
  // Bullet's height excludes the round ends. Points (0,0,0) and (0,2,0) with radius 0.5 give
  // height 2, an overall length of 3 and centre (0,1,0).
  btCapsuleShape shape(std::max(radius, 1e-4f), len);
  btQuaternion rot = shortestArcQuat(btVector3(0, 1, 0), ToBt(axis / len));
  // Bullet's capsule lies along Y. For an axis pointing almost straight down the shortest arc has
  // no unique turning axis, so a half turn about X is used.
  if (glm::dot(axis / len, glm::vec3(0, -1, 0)) > 0.9999f) rot = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
  return Overlap(shape, btTransform(rot, ToBt((p0 + p1) * 0.5f)), buf, cap, layerMask, q, found);
}

int Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, Collider** buf, int cap,
                        const glm::quat& orientation, int layerMask, QueryTriggers q, int* found) {
  btBoxShape shape(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
  // No sphere radius is passed, so each object that passes the prefilter gets the exact test.
  return Overlap(shape, btTransform(ToBt(orientation), ToBt(center)), buf, cap, layerMask, q, found);
}

}  // namespace rb
