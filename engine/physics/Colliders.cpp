// Collider components: authored fields, mesh replacement, bounds and closest points.
#include <algorithm>
#include <limits>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

using physics_detail::CurrentWorld;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {
// Ids start at 1 and count up without reuse. The counter has no lock, so colliders must not be
// constructed on two threads at once.
std::uint64_t NextColliderId() {
  static std::uint64_t next = 1;
  return next++;
}
}  // namespace

// Points exactly on a face count as inside.
bool Bounds::Contains(const glm::vec3& p) const {
  glm::vec3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

Collider::Collider(Kind k) : kind_(k), id_(NextColliderId()), shape_(std::make_unique<physics_detail::ShapeRec>()) {}

// Takes out a collider that is still registered when destroyed. The derived class's fields are
// already gone here, so the removal must not read them.
Collider::~Collider() {
  if (registered)
    if (auto* w = CurrentWorld()) w->RemoveCollider(this);
}

void Collider::OnEnable() {
  if (auto* w = CurrentWorld()) w->AddCollider(this);
}
void Collider::OnDisable() {
  if (auto* w = CurrentWorld()) w->RemoveCollider(this);
}
void Collider::OnTransformParentChanged() {
  if (auto* w = CurrentWorld()) w->Reparented(this);
}

// A registered collider is taken out and put back so that the world takes it in afresh with the
// new flag, which is therefore stored first.
void Collider::SetTrigger(bool t) {
  if (t == isTrigger_) return;
  isTrigger_ = t;
  if (registered)
    if (auto* w = CurrentWorld()) {
      w->RemoveCollider(this);
      w->AddCollider(this);
    }
}

// The dirty flag is set even outside the world, so a change made while disabled is still on record
// later.
void Collider::ShapeChanged() {
  shape_->dirty = true;
  if (registered && ownerRec)
    if (auto* w = CurrentWorld()) {
      w->MarkDirty(ownerRec);
    }
}

// A body that is gone or not registered counts as none, even if the collider still refers to it.
Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* b = ownerBody.Get();
  return b && b->registered ? b : nullptr;
}

void Collider::ReflectCommon(Fields& f) { f("isTrigger", isTrigger_); }

namespace {
// The centre is local and unscaled. A mesh has no center field, so its offset is zero.
glm::vec3 CenterOf(const Collider& c) {
  switch (c.kind()) {
    case Collider::Kind::Box: return static_cast<const BoxCollider&>(c).center;
    case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(c).center;
    case Collider::Kind::Capsule: return static_cast<const CapsuleCollider&>(c).center;
    default: return glm::vec3(0.f);
  }
}
}  // namespace

namespace {
// Dot products against the edges rule out corners and edges one by one; what remains projects onto
// the face. With a (0,0,0), b (2,0,0), c (0,2,0) and p (1,-1,0), d1 is 2, d3 is -2 and vc is -8,
// so edge ab wins at (1,0,0).
glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  // Region tests over the triangle's vertices, edges and face.
  glm::vec3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.f && d2 <= 0.f) return a;
  glm::vec3 bp = p - b;
  float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.f && d4 <= d3) return b;
  // vc, vb and va are the unscaled barycentric weights of c, b and a. A weight of zero or less
  // puts p on or beyond the edge opposite that corner.
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.f && d1 >= 0.f && d3 <= 0.f) return a + ab * (d1 / (d1 - d3));
  glm::vec3 cp = p - c;
  float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.f && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.f && d2 >= 0.f && d6 <= 0.f) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0.f && (d4 - d3) >= 0.f && (d5 - d6) >= 0.f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}
}  // namespace

// Convex: the nearest point of the hull (p itself inside). Concave: the nearest surface point.
glm::vec3 Collider::ClosestPointOnMesh(const MeshCollider& m, const glm::vec3& p) const {
  const auto& data = m.mesh();
  if (!data || data->positions.empty()) return p;
  const Transform& t = transform();
  if (m.convex()) {
    auto* w = CurrentWorld();
    // A shape marked dirty has to be rebuilt before the hull is read below.
    if (w) w->Sync();
    auto* hull = dynamic_cast<btConvexShape*>(shape_->shape.get());
    if (!hull) return ClosestPointOnBounds(p);
    // GJK measures between two shapes, so p becomes a sphere of radius zero. The hull's pose
    // carries no scale because the hull is built with the scale in it.
    btSphereShape point(0.f);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(hull, &point, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = btTransform(ToBt(t.rotation()), ToBt(t.position()));
    in.m_transformB = btTransform(btQuaternion::getIdentity(), ToBt(p));
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    if (!out.m_hasResult || out.m_distance <= 0.f) return p;
    // The reported point lies on the second shape, which is p, and the normal points from there
    // towards the hull. Stepping along it by the distance reaches the hull's surface.
    return ToGlm(out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance);
  }
  // Nearest in world distance: compare with the triangles in world space.
  const glm::mat4& m2w = t.localToWorldMatrix();
  // Vertices are transformed before measuring because an uneven scale can change which triangle is
  // nearest.
  auto W = [&](const glm::vec3& v) { return glm::vec3(m2w * glm::vec4(v, 1.f)); };
  glm::vec3 best = p;
  float bestD = std::numeric_limits<float>::max();
  const auto& pos = data->positions;
  const auto& idx = data->indices;
  // Indices are not checked here, so a mesh stored in mesh_ must already have its broken triangles
  // removed. With no triangles the result is p.
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
    glm::vec3 q = ClosestOnTriangle(p, W(pos[idx[i]]), W(pos[idx[i + 1]]), W(pos[idx[i + 2]]));
    glm::vec3 d = q - p;
    float dd = glm::dot(d, d);
    if (dd < bestD) {
      bestD = dd;
      best = q;
    }
  }
  return best;
}

Bounds Collider::bounds() const {
  Bounds out;
  auto* w = CurrentWorld();
  if (!registered || !w) return out;
  w->Sync();
  const physics_detail::ShapeRec& s = *shape_;
  if (!s.shape) return out;
  const Transform& t = transform();
  // The pose holds only rotation and position, so the centre is scaled by hand: centre (0,1,0) at
  // scale 2 is offset by 2 along the object's own Y axis.
  glm::vec3 c = CenterOf(*this) * t.lossyScale();
  btTransform pose(ToBt(t.rotation()), ToBt(t.position()));
  pose = pose * btTransform(btQuaternion::getIdentity(), ToBt(c));
  btVector3 mn, mx;
  s.shape->getAabb(pose, mn, mx);
  out.center = ToGlm((mn + mx) * 0.5f);
  out.extents = ToGlm((mx - mn) * 0.5f);
  return out;
}

glm::vec3 Collider::ClosestPointOnBounds(const glm::vec3& p) const {
  Bounds b = bounds();
  return glm::clamp(p, b.min(), b.max());
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& p) const {
  const Transform& t = transform();
  switch (kind_) {
    case Kind::Box: {
      auto& b = static_cast<const BoxCollider&>(*this);
          glm::vec3 local = t.InverseTransformPoint(p);
      // abs keeps the lower clamp bound below the upper one when a size is negative.
      glm::vec3 half = glm::abs(b.size) * 0.5f;
      glm::vec3 q = glm::clamp(local, b.center - half, b.center + half);
      return t.TransformPoint(q);
    }
    case Kind::Sphere: {
      auto& s = static_cast<const SphereCollider&>(*this);
      glm::vec3 sc = glm::abs(t.lossyScale());
      // The largest axis scale keeps the sphere round: radius 0.5 at scale (1,3,2) gives 1.5. The
      // division below runs only when len exceeds r, so len is not zero there.
      float r = std::abs(s.radius) * std::max({sc.x, sc.y, sc.z});
      glm::vec3 c = t.TransformPoint(s.center);
      glm::vec3 d = p - c;
      float len = glm::length(d);
      return len <= r ? p : c + d / len * r;
    }
    case Kind::Capsule: {
      auto& cp = static_cast<const CapsuleCollider&>(*this);
      int axis = std::clamp(cp.direction, 0, 2);
      glm::vec3 sc = glm::abs(t.lossyScale());
      // The radius takes the larger scale across the axis, and half is the reach of the inner
      // segment without the caps: height 2 and radius 0.5 at scale 1 leave 0.5. A capsule shorter
      // than its two caps gets 0 and acts as a sphere.
      float r = std::abs(cp.radius) * std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
      float half = std::max(std::abs(cp.height) * sc[axis] * 0.5f - r, 0.f);
      glm::vec3 dir(0.f);
      dir[axis] = 1.f;
      glm::vec3 c = t.TransformPoint(cp.center);
      glm::vec3 wdir = t.rotation() * dir;
      float s = std::clamp(glm::dot(p - c, wdir), -half, half);
      glm::vec3 onSeg = c + wdir * s;
      glm::vec3 d = p - onSeg;
      float len = glm::length(d);
      return len <= r ? p : onSeg + d / len * r;
    }
    case Kind::Mesh: return ClosestPointOnMesh(static_cast<const MeshCollider&>(*this), p);
  }
  return p;
}

void BoxCollider::Reflect(Fields& f) {
  ReflectCommon(f);
  f("center", center);
  f("size", size);
}

void SphereCollider::Reflect(Fields& f) {
  ReflectCommon(f);
  f("center", center);
  f("radius", radius);
}

void CapsuleCollider::Reflect(Fields& f) {
  ReflectCommon(f);
  f("center", center);
  f("radius", radius);
  f("height", height);
  f("direction", direction);
}

void MeshCollider::Reflect(Fields& f) {
  ReflectCommon(f);
  f("convex", convex_);
}

// A cook already on its way keeps the setting it was started with.
void MeshCollider::SetConvex(bool c) {
  if (c == convex_) return;
  convex_ = c;
  ShapeChanged();
}

namespace {
// Triangles whose indices all fall inside the vertex array (Bullet would read past it otherwise).
bool ValidTriangles(const MeshCollider::MeshData& d) {
  if (d.indices.size() % 3 != 0) return false;
  const std::size_t n = d.positions.size();
  for (std::uint32_t i : d.indices)
    if (i >= n) return false;
  return true;
}

// Drops the broken triangles; returns how many indices and triangles went.
std::pair<std::size_t, std::size_t> CleanTriangles(std::vector<glm::vec3>& positions,
                                                   std::vector<std::uint32_t>& indices) {
  std::size_t extra = indices.size() % 3;
  indices.resize(indices.size() - extra);
  std::size_t bad = 0, out = 0;
  // Good triangles are packed towards the front in place; out never passes i, so nothing unread is
  // overwritten. With 4 vertices, the indices 0 1 2, 0 9 3, 1 2 become 0 1 2, with extra 2 and bad
  // 1.
  for (std::size_t i = 0; i < indices.size(); i += 3) {
    if (indices[i] >= positions.size() || indices[i + 1] >= positions.size() || indices[i + 2] >= positions.size()) {
      ++bad;
      continue;
    }
    indices[out] = indices[i], indices[out + 1] = indices[i + 1], indices[out + 2] = indices[i + 2];
    out += 3;
  }
  indices.resize(out);
  return {extra, bad};
}
}  // namespace

std::shared_ptr<CookedCollisionMesh> CookCollisionMesh(std::shared_ptr<const MeshCollider::MeshData> mesh,
                                                       bool convex, glm::vec3 scale) {
  auto out = std::make_shared<CookedCollisionMesh>();
  if (!mesh) mesh = std::make_shared<MeshCollider::MeshData>();
  if (!ValidTriangles(*mesh)) {
    // The input is shared and read-only, so cleaning works on a copy, made only when a triangle is
    // broken.
    auto clean = std::make_shared<MeshCollider::MeshData>(*mesh);
    auto [extra, bad] = CleanTriangles(clean->positions, clean->indices);
    out->extraIndices = extra;
    out->badTriangles = bad;
    mesh = std::move(clean);
  }
  // The result takes the mesh before the build, so the data behind the raw pointer lives as long
  // as the result.
  out->mesh = std::move(mesh);
  physics_detail::BuildMeshShape(out->mesh.get(), convex, scale, *out);
  return out;
}

// Cuts the link from a running cook back to this collider before its memory goes.
MeshCollider::~MeshCollider() { Supersede(); }

// A cook without a job, as SetCookedMesh makes, is ready at once because an empty handle counts as
// complete.
bool MeshCollider::cookReady() const { return pending_ && pending_->job.IsCompleted(); }

void MeshCollider::Supersede() {
  queued_ = nullptr;
  if (!pending_) return;
  pending_->owner = nullptr;  // the world drops it when its job ends
  pending_.reset();
}

// A null mesh keeps the old data but still ends the pending state. A queued request stays put
// until StartQueuedCook.
void MeshCollider::AdoptCookedMesh(std::shared_ptr<const MeshData> mesh) {
  if (mesh) mesh_ = std::move(mesh);
  pending_.reset();
}

// Does nothing while a cook is pending, so AdoptCookedMesh has to clear that first. The queue is
// emptied explicitly because a moved-from std::function may hold anything.
void MeshCollider::StartQueuedCook() {
  if (!queued_ || pending_) return;
  MeshSource make = std::move(queued_);
  queued_ = nullptr;
  Cook(std::move(make));
}

void MeshCollider::SetMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices) {
  // An earlier cook is cut off first, or it could land later and replace this mesh.
  Supersede();
  const std::size_t given = indices.size();
  auto [extra, bad] = CleanTriangles(positions, indices);
  if (extra)
    Log::Error("MeshCollider on '", gameObject().name, "': ", given,
               " indices is not a whole number of triangles; the extra ones are ignored");
  if (bad)
    Log::Error("MeshCollider on '", gameObject().name, "': ", bad,
               " triangles index past the ", positions.size(), " vertices and are ignored");
  auto data = std::make_shared<MeshData>();
  data->positions = std::move(positions);
  data->indices = std::move(indices);
  mesh_ = std::move(data);
  ShapeChanged();
}

void MeshCollider::SetMeshAsync(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices) {
  auto data = std::make_shared<MeshData>();
  data->positions = std::move(positions);
  data->indices = std::move(indices);
  SetMeshAsync(std::shared_ptr<const MeshData>(std::move(data)));
}

void MeshCollider::SetMeshAsync(std::shared_ptr<const MeshData> mesh) {
  SetMeshAsync(MeshSource([mesh = std::move(mesh)] { return mesh; }));
}

void MeshCollider::SetMeshAsync(MeshSource make) {
  if (!make) make = [] { return std::shared_ptr<const MeshData>(); };
  // Queuing needs a world to land the pending cook. Without one, the request goes straight to
  // Cook, which sets the mesh at once.
  if (pending_ && CurrentWorld()) {
    queued_ = std::move(make);
    return;
  }
  Supersede();
  Cook(std::move(make));
}

void MeshCollider::Cook(MeshSource make) {
  auto* w = CurrentWorld();
  if (!w) {  // no world builds any shape: nothing to keep off this thread
    std::shared_ptr<const MeshData> mesh = make();
    if (!mesh) mesh = std::make_shared<MeshData>();
    SetMesh(mesh->positions, mesh->indices);
    return;
  }
  auto cook = std::make_shared<PendingCook>();
  cook->owner = this;
  // With stepCount 100, a cookLandingSteps of 3 gives 102, and 1 or less gives 100, the same value
  // SetCookedMesh uses.
  cook->landStep = w->stepCount() + static_cast<std::uint64_t>(std::max(Physics::cookLandingSteps, 1)) - 1;
  // Both settings are read here so that the worker needs neither the collider nor its transform.
  const bool cvx = convex_;
  const glm::vec3 scale = transform().lossyScale();
  if (Physics::cookOnCallingThread) {
    cook->result = CookCollisionMesh(make(), cvx, scale);
  } else {
    // The job holds the request, never the collider: the collider may die before it ends.
    cook->job = Jobs::Schedule([cook, make = std::move(make), cvx, scale] {
      // The cook and its job refer to each other until the job clears its function after running.
      // If make throws, the failure is logged and the job still completes, without assigning a
      // result.
      cook->result = CookCollisionMesh(make(), cvx, scale);
    });
  }
  pending_ = cook;
  w->AddCook(std::move(cook));
}

void MeshCollider::SetCookedMesh(std::shared_ptr<CookedCollisionMesh> cooked) {
  Supersede();
  if (!cooked) cooked = CookCollisionMesh(nullptr, convex_);
  auto* w = CurrentWorld();
  if (!w) {
    // Without a world only the mesh data is taken over, and the shape is marked for a rebuild from
    // it.
    mesh_ = cooked->mesh;
    ShapeChanged();
    return;
  }
  auto cook = std::make_shared<PendingCook>();
  cook->owner = this;
  cook->result = std::move(cooked);
  cook->landStep = w->stepCount();  // already cooked: the next step
  pending_ = cook;
  w->AddCook(std::move(cook));
}

const std::vector<glm::vec3>& MeshCollider::positions() const {
  // The static empty vector gives callers a valid reference when there is no mesh. A reference
  // into a real mesh may dangle once that mesh is replaced.
  static const std::vector<glm::vec3> none;
  return mesh_ ? mesh_->positions : none;
}
const std::vector<std::uint32_t>& MeshCollider::indices() const {
  static const std::vector<std::uint32_t> none;
  return mesh_ ? mesh_->indices : none;
}

RB_COMPONENT(BoxCollider);
RB_COMPONENT(SphereCollider);
RB_COMPONENT(CapsuleCollider);
RB_COMPONENT(MeshCollider);

}  // namespace rb
