#pragma once
// Colliders give an object a shape in the physics world. A collider joins the nearest enabled
// Rigidbody on its object or an ancestor (several colliders of one body form one compound);
// without a body it is static and follows its transform when moved. Reparenting the object
// (Transform::SetParent) moves the collider to the body now above it. The transform's scale
// scales the shape. Triggers report OnTrigger* and never push anything.
// Layers: each collider collides by its own object's layer, also inside a compound body.
#include <cstdint>
#include <functional>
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
  std::uint32_t shapeGeneration = 0;  // counts the physics shapes built for it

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
// with `convex`, its convex hull.
//
// SetMesh replaces the shape at once; its collision tree is built on the main thread by the next
// step or query, which for tens of thousands of triangles takes tens of milliseconds. SetMeshAsync
// (or SetCookedMesh with a mesh cooked by CookCollisionMesh on any thread) builds it on a worker
// instead: the collider keeps colliding with its old shape, and reports the old mesh through
// positions()/indices(), until the first physics step after the cook is ready swaps the new one in
// (PhysicsWorld::CompletePendingCooks waits and swaps at once). A collider cooks one mesh at a
// time: SetMeshAsync while a cook is on its way queues the request, a newer one replaces a queued
// one, and the newest starts cooking when the earlier cook lands (so a stream of requests faster
// than a cook still updates the shape, and the worker never piles up cooks nobody will use).
// SetMesh and SetCookedMesh supersede whatever is pending or queued. Destroying or disabling the
// collider meanwhile is safe (the cook's data lives until its job ends).
class CookedCollisionMesh;
class MeshCollider : public Collider {
 public:
  struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
  };

  MeshCollider() : Collider(Kind::Mesh) {}
  ~MeshCollider() override;
  bool convex() const { return convex_; }
  void SetConvex(bool c);
  void SetMesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices);
  void SetMeshAsync(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices);
  // The same mesh data may be given to several colliders (it is only read).
  void SetMeshAsync(std::shared_ptr<const MeshData> mesh);
  // The mesh is made by `make` on the worker, just before cooking (e.g. copied out of data the
  // caller keeps unchanged), so not even the copy costs the calling thread.
  using MeshSource = std::function<std::shared_ptr<const MeshData>()>;
  void SetMeshAsync(MeshSource make);
  void SetCookedMesh(std::shared_ptr<CookedCollisionMesh> cooked);
  // A replacement is waiting for its cook or for the next physics step.
  bool cooking() const { return pending_ != nullptr; }
  // The pending replacement is cooked and waits only for the next physics step.
  bool cookReady() const;
  const std::vector<glm::vec3>& positions() const;
  const std::vector<std::uint32_t>& indices() const;
  void Reflect(Fields& f) override;

  const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }

  // Internal (the world's side of a cook).
  struct PendingCook;
  const std::shared_ptr<PendingCook>& pendingCook() const { return pending_; }
  void AdoptCookedMesh(std::shared_ptr<const MeshData> mesh);
  void StartQueuedCook();

 private:
  void Supersede();
  void Cook(MeshSource make);
  bool convex_ = false;
  std::shared_ptr<const MeshData> mesh_;
  std::shared_ptr<PendingCook> pending_;
  MeshSource queued_;  // the newest request waiting for pending_ to land
};

// Builds a mesh collider's collision shape away from the world: safe on any thread, touches no
// physics world or collider. `convex` must match the collider's setting when the result is given
// to it (otherwise the collider builds its shape again, on the main thread); a convex hull is built
// for `scale` (the collider's world scale), a concave tree serves any scale. Triangles with
// out-of-range indices are dropped (and reported when the result is applied).
std::shared_ptr<CookedCollisionMesh> CookCollisionMesh(std::shared_ptr<const MeshCollider::MeshData> mesh,
                                                       bool convex, glm::vec3 scale = glm::vec3(1.f));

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
