#pragma once
// A rigid body: dynamic (moved by forces and contacts) or kinematic (moved only by its transform,
// MovePosition/MoveRotation, pushing dynamic bodies). Its shape is the colliders on its object and
// on children that have no body of their own. The transform follows the body after every physics
// step; setting the transform (or SetPosition) teleports the body.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace rb {

class Collider;

namespace physics_detail {
struct BodyRec;
class World;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // mass * distance / time^2, applied over the next step
  Impulse,         // mass * distance / time, at once
  Acceleration,    // distance / time^2 regardless of mass, over the next step
  VelocityChange,  // distance / time regardless of mass, at once
};

// Bit flags.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

// What the transform shows between physics steps. None: the last step's pose. Interpolate: the
// pose between the last two steps by Time::fixedAlpha (smooth, one step behind). Extrapolate: the
// last pose moved on by the body's velocities for the time since that step. position() and
// rotation() of the body always give the physics pose.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Authored fields (read with the accessors, change with the setters at run time).
  float mass() const { return mass_; }
  void SetMass(float m);
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool g);
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool k);
  int constraints() const { return constraints_; }
  void SetConstraints(int c);
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation i);
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
  void SetCollisionDetectionMode(CollisionDetectionMode m);

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const glm::vec3& w);
  float maxAngularVelocity = 7.f;

  void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
  void AddExplosionForce(float force, const glm::vec3& center, float radius, float upwardsModifier = 0.f,
                         ForceMode mode = ForceMode::Force);

  // Kinematic movement to a target pose over the next step (contacts see the motion).
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& q);
  // The physics pose (with interpolation the transform may show another). Setting it teleports:
  // the body and its transform jump there, with no blend from the old pose.
  glm::vec3 position() const;
  glm::quat rotation() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);

  glm::vec3 worldCenterOfMass() const;
  glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // Passes of the contact and joint solver for this body's island (the island takes the largest).
  int solverIterations() const { return solverIterations_; }
  void SetSolverIterations(int n);
  int solverVelocityIterations() const { return solverVelocityIterations_; }
  void SetSolverVelocityIterations(int n) { solverVelocityIterations_ = n; }

  // Bodies in the same non-zero group pass through each other; everything else they still hit.
  // Meant for debris thrown in one burst: pieces that start packed together, overlapping, and fly
  // off as one would otherwise spend their first steps shoving each other apart. The broadphase
  // checks the group when it finds a pair, so set it before placing the body (a throw teleports
  // it); pairs that already touch stop colliding at once. Group 0 (the default) is no group.
  void SetPassThroughGroup(std::uint32_t group) { passGroup_ = group; }
  std::uint32_t passThroughGroup() const { return passGroup_; }

  // This body passes through collider c until c's shape is next rebuilt (a replaced mesh landing,
  // a resize). For debris knocked out of a model: it starts inside the model's collision shape,
  // which still has the removed part until the rebuilt mesh arrives. Keeps the last two; null
  // clears them.
  void IgnoreUntilReshaped(Collider* c);
  struct IgnoredShape {
    Ref<Collider> collider;
    std::uint32_t generation = 0;
  };
  const std::vector<IgnoredShape>& ignoredShapes() const { return ignored_; }

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // Internal.
  physics_detail::BodyRec* rec() const { return rec_.get(); }
  bool registered = false;

 private:
  friend class physics_detail::World;
  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = kFreezeNone;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
  int solverIterations_;
  int solverVelocityIterations_;
  std::uint32_t passGroup_ = 0;
  std::vector<IgnoredShape> ignored_;
  std::unique_ptr<physics_detail::BodyRec> rec_;
};

}  // namespace rb
