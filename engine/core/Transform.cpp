/*
 * Keeps each transform's pose relative to its parent and derives world values on request. Setters
 * write the local fields and call MarkDirty, which flags the whole subtree; localToWorldMatrix
 * then rebuilds a stale matrix on the next read, walking up through the parents. World setters
 * convert their argument into the parent's space first. Reparenting and sibling order edit the
 * parent's child list, which holds plain pointers.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace rb {
namespace {
// One counter serves all transforms, so two changes never get the same version. New transforms
// start at 1 and the first change gives 2.
std::uint64_t g_versionCounter = 1;
}

const std::shared_ptr<char>& TokenOf(const Transform* t) { return t->gameObject().AliveToken(); }

// Goes through the children even if this transform is already dirty: their versions must rise on
// every change, or code comparing versions would miss a second move made before the matrix is
// read.
void Transform::MarkDirty() {
  dirty_ = true;
  hasChanged = true;
  version_ = ++g_versionCounter;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) { localPosition_ = p; MarkDirty(); }
void Transform::SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); MarkDirty(); }
void Transform::SetLocalScale(const glm::vec3& s) { localScale_ = s; MarkDirty(); }
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(EulerToQuat(d)); }

const glm::mat4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.f), localScale_);
    // The parent call refreshes its own cache first, so a chain of dirty ancestors is rebuilt from
    // the top down.
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }
glm::quat Transform::rotation() const {
  // Multiplies the quaternions up the chain instead of reading the matrix, so scale cannot distort
  // the result.
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}
// A per-axis product that ignores rotation: it is exact only while no rotated child sits under a
// non-uniformly scaled parent.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const glm::vec3& p) {
  localPosition_ = parent_ ? glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1.f)) : p;
  MarkDirty();
}
void Transform::SetRotation(const glm::quat& q) {
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
  MarkDirty();
}
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  SetRotation(q);
  SetPosition(p);
}
glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(EulerToQuat(d)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1.f));
}
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.f));
}
glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(v, 0.f));
}

void Transform::Translate(const glm::vec3& d, Space space) {
  // Self turns the offset but does not scale it: (0, 0, 1) under a parent scaled by 2 still moves
  // one world unit.
  SetPosition(position() + (space == Space::Self ? rotation() * d : d));
}
void Transform::Rotate(const glm::vec3& e, Space space) {
  glm::quat q = EulerToQuat(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}
void Transform::Rotate(const glm::vec3& axis, float angleDeg, Space space) {
  glm::quat q = glm::angleAxis(angleDeg * kDeg2Rad, glm::normalize(axis));
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}
void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float angleDeg) {
  glm::quat q = glm::angleAxis(angleDeg * kDeg2Rad, glm::normalize(axis));
  glm::vec3 p = point + q * (position() - point);
  SetRotation(q * rotation());
  SetPosition(p);
}
void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 f = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // is.
  if (glm::dot(f, f) < 1e-12f) return;
  f = glm::normalize(f);
  glm::vec3 u = worldUp;
  // An up vector nearly parallel to f would make the cross product vanish. Looking straight up
  // with the default up has f.y = 1, so +Z stands in.
  if (std::fabs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::fabs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  // Left-handed basis: right = up x forward.
  glm::vec3 r = glm::normalize(glm::cross(u, f));
  glm::vec3 up = glm::cross(f, r);
  glm::mat3 m(r, up, f);
  SetRotation(glm::quat_cast(m));
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& c = parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // The world pose must be read before the parent changes, as it is computed through the old
  // parent.
  glm::vec3 wp = position();
  glm::quat wr = rotation();
  glm::vec3 ws = lossyScale();
  bool wasActive = owner_->activeInHierarchy();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    dirty_ = true;
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * wr) : wr;
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
    // World scale 2 under a parent scale of 4 becomes 0.5. An axis where the parent's scale is 0
    // keeps the world value, avoiding a division by zero.
    localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    localPosition_ = parent_ ? glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(wp, 1.f)) : wp;
  }
  MarkDirty();
  owner_->OnParentChanged(wasActive);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return owner_->RootIndex();
  auto& c = parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& c = parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  // Clamped after the removal, so the index counts the other siblings. With three children,
  // SetAsLastSibling passes 3, which becomes 2, the end of the remaining two.
  index = std::clamp(index, 0, static_cast<int>(c.size()));
  c.insert(c.begin() + index, this);
}
void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Each path segment is matched against direct children only. When several children share a name, a
// failed search below one moves on to the next, so "a/b" can be found under the second "a".
Transform* Transform::Find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->owner_->name == head) {
      if (slash == std::string_view::npos) return c;
      if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
  }
  return nullptr;
}

}  // namespace rb
