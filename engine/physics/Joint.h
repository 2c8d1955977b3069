#pragma once
// Joints tie a body to another body (connectedBody) or, without one, to a fixed point in the
// world. Anchors are in the local space of their body; with autoConfigureConnectedAnchor the
// connected anchor is computed so the joint starts where it is. A joint whose constraint force
// exceeds breakForce (or torque exceeds breakTorque) breaks: OnJointBreak(breakForce) goes to the
// components of its object and the joint component is destroyed. So does a joint whose connected
// body is destroyed: it never falls back to holding its body to the world.
#include <cfloat>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class Rigidbody;
namespace physics_detail {
struct JointRec;
class World;
}  // namespace physics_detail

constexpr float kUnbreakable = FLT_MAX;

class Joint : public Component {
 public:
  enum class Kind { Fixed, Hinge, Spring, Character };
  ~Joint() override;

  Ref<Rigidbody> connectedBody;
  glm::vec3 anchor{0.f};
  glm::vec3 connectedAnchor{0.f};
  bool autoConfigureConnectedAnchor = true;
  glm::vec3 axis{1.f, 0.f, 0.f};
  float breakForce = kUnbreakable;
  float breakTorque = kUnbreakable;
  bool enableCollision = false;

  Kind kind() const { return kind_; }
  bool broken() const { return broken_; }
  // Rebuilds the constraint from the fields on the next step (after changing them at run time).
  void Rebuild();

  void OnEnable() override;
  void OnDisable() override;

  // Internal.
  physics_detail::JointRec* rec() const { return rec_.get(); }
  bool registered = false;

 protected:
  explicit Joint(Kind k);
  void ReflectCommon(Fields& f);

 private:
  friend class physics_detail::World;
  Kind kind_;
  bool broken_ = false;
  std::unique_ptr<physics_detail::JointRec> rec_;
};

class FixedJoint : public Joint {
 public:
  FixedJoint() : Joint(Kind::Fixed) {}
  void Reflect(Fields& f) override;
};

// Rotation about `axis` only; limits in degrees.
class HingeJoint : public Joint {
 public:
  HingeJoint() : Joint(Kind::Hinge) {}
  bool useLimits = false;
  float minLimit = -90.f;
  float maxLimit = 90.f;
  float angle() const;  // degrees, current
  void Reflect(Fields& f) override;
};

// A spring along the line between the anchors: no force while their distance is within
// [minDistance, maxDistance]; outside it, spring * (how far outside) plus damper * (the rate the
// distance changes), pulling back into the range. Both 0: the anchors are pulled together.
// Rotation is free. It breaks when that force exceeds breakForce (breakTorque does not apply).
class SpringJoint : public Joint {
 public:
  SpringJoint() : Joint(Kind::Spring) {}
  float spring = 10.f;
  float damper = 0.2f;
  float minDistance = 0.f;
  float maxDistance = 0.f;
  void Reflect(Fields& f) override;
};

// A ball joint with a twist range [lowTwistLimit, highTwistLimit] in degrees about `axis` (need
// not be symmetric; positive turns the body about +axis relative to the connected one) and swing
// cones of swing1Limit (about swingAxis) and swing2Limit: good for ragdoll limbs.
class CharacterJoint : public Joint {
 public:
  CharacterJoint() : Joint(Kind::Character) {}
  glm::vec3 swingAxis{0.f, 1.f, 0.f};
  float lowTwistLimit = -20.f;
  float highTwistLimit = 70.f;
  float swing1Limit = 40.f;
  float swing2Limit = 40.f;
  void Reflect(Fields& f) override;
};

}  // namespace rb
