#pragma once
// Colliders give an object a shape in the physics world. A collider joins the nearest enabled
// Rigidbody on its object or an ancestor (several colliders of one body form one compound);
// without a body it is static and follows its transform when moved. Reparenting the object
// (Transform::SetParent) moves the collider to the body now above it. The transform's scale
// scales the shape. Triggers report OnTrigger* and never push anything.
// Layers: each collider collides by its own object's layer, also inside a compound body.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb {

class Rigidbody;
class MeshCollider;
namespace physics_detail {
struct ShapeRec;
struct BodyRec;
class World;
}  // namespace physics_detail

struct Bounds {
  glm::vec3 center{0.f};
  glm::vec3 extents{0.f};  // half size
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  glm::vec3 size() const { return extents * 2.f; }
  bool Contains(const glm::vec3& p) const;
};

class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh };
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool t);
  Kind kind() const { return kind_; }

  // The body this collider moves with (null when static).
  Rigidbody* attachedRigidbody() const;
  // World-space axis-aligned bounds (empty when not in the world).
  Bounds bounds() const;
  // The point of the collider nearest to p (p itself when inside a convex shape); for a concave
  // mesh, the nearest point of its surface.
  glm::vec3 ClosestPoint(const glm::vec3& p) const;
  glm::vec3 ClosestPointOnBounds(const glm::vec3& p) const;

  void OnEnable() override;
  void OnDisable() override;
  // Moved under another body (or none) at run time: it joins that body at once.
  void OnTransformParentChanged() override;

  std::uint64_t id() const { return id_; }

  // Internal.
  physics_detail::ShapeRec* shapeRec() const { return shape_.get(); }
  physics_detail::BodyRec* ownerRec = nullptr;  // the world object holding this collider
  Ref<Rigidbody> ownerBody;
  bool registered = false;
  void ShapeChanged();  // the shape's parameters changed: rebuild on the next sync

 protected:
  explicit Collider(Kind k);
  void ReflectCommon(Fields& f);
  bool isTrigger_ = false;

 private:
  glm::vec3 ClosestPointOnMesh(const MeshCollider& m, const glm::vec3& p) const;
  Kind kind_;
  std::uint64_t id_;
  std::unique_ptr<physics_detail::ShapeRec> shape_;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Kind::Box) {}
  glm::vec3 center{0.f};
  glm::vec3 size{1.f};
  void SetCenter(const glm::vec3& c) { center = c; ShapeChanged(); }
  void SetSize(const glm::vec3& s) { size = s; ShapeChanged(); }
  void Reflect(Fields& f) override;
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Kind::Sphere) {}
  glm::vec3 center{0.f};
  float radius = 0.5f;
  void SetCenter(const glm::vec3& c) { center = c; ShapeChanged(); }
  void SetRadius(float r) { radius = r; ShapeChanged(); }
  void Reflect(Fields& f) override;
};

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Kind::Capsule) {}
  glm::vec3 center{0.f};
  float radius = 0.5f;
  float height = 2.f;  // end to end, including the caps
  int direction = 1;   // axis: 0 = X, 1 = Y, 2 = Z
  void SetCenter(const glm::vec3& c) { center = c; ShapeChanged(); }
  void SetRadius(float r) { radius = r; ShapeChanged(); }
  void SetHeight(float h) { height = h; ShapeChanged(); }
  void Reflect(Fields& f) override;
};

// A triangle mesh: concave (a BVH over the triangles; only on static or kinematic bodies) or,
// with `convex`, its convex hull. SetMesh replaces the shape; it is cheap enough to call after
// every model rebuild.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Kind::Mesh) {}
  bool convex() const { return convex_; }
  void SetConvex(bool c);
  void SetMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices);
  const std::vector<glm::vec3>& positions() const;
  const std::vector<std::uint32_t>& indices() const;
  void Reflect(Fields& f) override;

  struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
  };
  const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }

 private:
  bool convex_ = false;
  std::shared_ptr<const MeshData> mesh_;
};

struct ContactPoint {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};  // points from the other collider towards this one
  float separation = 0.f;  // negative when penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a collision callback receives, seen from the object receiving it.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other body (null when static)
  GameObject* gameObject = nullptr;  // the other collider's object
  // The other body's velocity minus this one's, taken before the step that made the contact.
  glm::vec3 relativeVelocity{0.f};
  glm::vec3 impulse{0.f};  // total impulse the solver applied to this body, along the normals
  std::vector<ContactPoint> contacts;
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
  Transform* transform() const;
};

}  // namespace rb
