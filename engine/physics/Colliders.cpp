// Collider components: authored fields, mesh replacement, bounds and closest points.
#include <algorithm>
#include <atomic>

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
std::uint64_t NextColliderId() {
  static std::uint64_t next = 1;
  return next++;
}
}  // namespace

bool Bounds::Contains(const glm::vec3& p) const {
  glm::vec3 d = glm::abs(p - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

Collider::Collider(Kind k) : kind_(k), id_(NextColliderId()), shape_(std::make_unique<physics_detail::ShapeRec>()) {}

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

void Collider::SetTrigger(bool t) {
  if (t == isTrigger_) return;
  isTrigger_ = t;
  if (registered)
    if (auto* w = CurrentWorld()) {
      w->RemoveCollider(this);
      w->AddCollider(this);
    }
}

void Collider::ShapeChanged() {
  shape_->dirty = true;
  if (registered && ownerRec)
    if (auto* w = CurrentWorld()) {
      w->MarkDirty(ownerRec);
    }
}

Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* b = ownerBody.Get();
  return b && b->registered ? b : nullptr;
}

void Collider::ReflectCommon(Fields& f) { f("isTrigger", isTrigger_); }

namespace {
glm::vec3 CenterOf(const Collider& c) {
  switch (c.kind()) {
    case Collider::Kind::Box: return static_cast<const BoxCollider&>(c).center;
    case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(c).center;
    case Collider::Kind::Capsule: return static_cast<const CapsuleCollider&>(c).center;
    default: return glm::vec3(0.f);
  }
}
}  // namespace

Bounds Collider::bounds() const {
  Bounds out;
  auto* w = CurrentWorld();
  if (!registered || !w) return out;
  w->Sync();
  const physics_detail::ShapeRec& s = *shape_;
  if (!s.shape) return out;
  const Transform& t = transform();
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
      glm::vec3 half = glm::abs(b.size) * 0.5f;
      glm::vec3 q = glm::clamp(local, b.center - half, b.center + half);
      return t.TransformPoint(q);
    }
    case Kind::Sphere: {
      auto& s = static_cast<const SphereCollider&>(*this);
      glm::vec3 sc = glm::abs(t.lossyScale());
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
    case Kind::Mesh: return ClosestPointOnBounds(p);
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

void MeshCollider::SetConvex(bool c) {
  if (c == convex_) return;
  convex_ = c;
  ShapeChanged();
}

void MeshCollider::SetMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices) {
  // Bad indices would make Bullet read outside the vertex array: drop the broken triangles.
  if (indices.size() % 3 != 0) {
    Log::Error("MeshCollider on '", gameObject().name, "': ", indices.size(),
               " indices is not a whole number of triangles; the extra ones are ignored");
    indices.resize(indices.size() - indices.size() % 3);
  }
  std::size_t bad = 0, out = 0;
  for (std::size_t i = 0; i < indices.size(); i += 3) {
    if (indices[i] >= positions.size() || indices[i + 1] >= positions.size() || indices[i + 2] >= positions.size()) {
      ++bad;
      continue;
    }
    indices[out] = indices[i], indices[out + 1] = indices[i + 1], indices[out + 2] = indices[i + 2];
    out += 3;
  }
  if (bad) {
    Log::Error("MeshCollider on '", gameObject().name, "': ", bad,
               " triangles index past the ", positions.size(), " vertices and are ignored");
    indices.resize(out);
  }
  auto data = std::make_shared<MeshData>();
  data->positions = std::move(positions);
  data->indices = std::move(indices);
  mesh_ = std::move(data);
  ShapeChanged();
}

const std::vector<glm::vec3>& MeshCollider::positions() const {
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
