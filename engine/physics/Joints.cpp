// Joints as Bullet constraints, built once both bodies are in the world.
#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

namespace physics_detail {

namespace {
btTransform BodyPose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

// A rotation taking `from` (unit) onto `to` (unit).
btQuaternion Between(const btVector3& from, const btVector3& to) {
  btVector3 f = from.normalized(), t = to.normalized();
  float d = f.dot(t);
  if (d > 0.99999f) return btQuaternion::getIdentity();
  if (d < -0.99999f) {
    btVector3 perp = std::abs(f.x()) < 0.9f ? btVector3(1, 0, 0).cross(f) : btVector3(0, 1, 0).cross(f);
    return btQuaternion(perp.normalized(), SIMD_PI);
  }
  return shortestArcQuat(f, t);
}

float Rad(float deg) { return deg * SIMD_PI / 180.f; }
}  // namespace

void World::BuildJoints() {
  for (Joint* j : joints_) {
    JointRec& jr = *j->rec_;
    if (!jr.dirty || j->broken_) continue;
    Rigidbody* a = j->GetComponent<Rigidbody>();
    if (!a || !a->registered || a->rec()->dirty || !a->rec()->inWorld) continue;
    Rigidbody* b = j->connectedBody.Get();
    if (b && (!b->registered || b->rec()->dirty || !b->rec()->inWorld)) continue;
    if (jr.constraint) world_->removeConstraint(jr.constraint.get());
    jr.constraint.reset();
    jr.a = a->rec()->rigid();
    jr.b = b ? b->rec()->rigid() : &btTypedConstraint::getFixedBody();

    const Transform& ta = a->transform();
    btTransform poseA = BodyPose(ta);
    btTransform poseB = b ? BodyPose(b->transform()) : btTransform::getIdentity();
    glm::vec3 anchorWorld = ta.TransformPoint(j->anchor);
    if (j->autoConfigureConnectedAnchor)
      j->connectedAnchor = b ? b->transform().InverseTransformPoint(anchorWorld) : anchorWorld;
    glm::vec3 connectedWorld = b ? b->transform().TransformPoint(j->connectedAnchor) : j->connectedAnchor;
    btVector3 axisWorld = ToBt(ta.rotation() * (glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : glm::vec3(1, 0, 0)));

    // The joint frame: X (twist) along the axis for most joints, Z for the hinge (Bullet's hinge axis).
    btVector3 frameAxis = j->kind() == Joint::Kind::Hinge ? btVector3(0, 0, 1) : btVector3(1, 0, 0);
    btQuaternion basisWorld = Between(frameAxis, axisWorld);
    if (j->kind() == Joint::Kind::Character) {
      // Keep the swing axis as the frame's Y where possible.
      auto* cj = static_cast<CharacterJoint*>(j);
      btVector3 swing = ToBt(ta.rotation() * cj->swingAxis);
      btVector3 yNow = btMatrix3x3(basisWorld) * btVector3(0, 1, 0);
      btVector3 swingPerp = swing - axisWorld.normalized() * swing.dot(axisWorld.normalized());
      if (swingPerp.length2() > 1e-8f) basisWorld = Between(yNow, swingPerp) * basisWorld;
    }
    btTransform frameWorldA(basisWorld, ToBt(anchorWorld));
    btTransform frameWorldB(basisWorld, ToBt(connectedWorld));
    btTransform frameA = poseA.inverse() * frameWorldA;
    btTransform frameB = poseB.inverse() * frameWorldB;

    switch (j->kind()) {
      case Joint::Kind::Fixed:
        jr.constraint = std::make_unique<btFixedConstraint>(*jr.a, *jr.b, frameA, frameB);
        break;
      case Joint::Kind::Hinge: {
        auto* hj = static_cast<HingeJoint*>(j);
        auto h = std::make_unique<btHingeConstraint>(*jr.a, *jr.b, frameA, frameB);
        if (hj->useLimits) h->setLimit(Rad(hj->minLimit), Rad(hj->maxLimit));
        jr.constraint = std::move(h);
        break;
      }
      case Joint::Kind::Spring: {
        auto* sj = static_cast<SpringJoint*>(j);
        auto s = std::make_unique<btGeneric6DofSpring2Constraint>(*jr.a, *jr.b, frameA, frameB);
        s->setLinearLowerLimit(btVector3(1, 1, 1));  // lower above upper: free, the spring pulls
        s->setLinearUpperLimit(btVector3(0, 0, 0));
        s->setAngularLowerLimit(btVector3(1, 1, 1));
        s->setAngularUpperLimit(btVector3(0, 0, 0));
        for (int k = 0; k < 3; ++k) {
          s->enableSpring(k, true);
          s->setStiffness(k, std::max(sj->spring, 0.f));
          s->setDamping(k, std::max(sj->damper, 0.f));
          s->setEquilibriumPoint(k, 0.f);
        }
        jr.constraint = std::move(s);
        break;
      }
      case Joint::Kind::Character: {
        auto* cj = static_cast<CharacterJoint*>(j);
        auto c = std::make_unique<btConeTwistConstraint>(*jr.a, *jr.b, frameA, frameB);
        float twist = std::max(std::abs(cj->lowTwistLimit), std::abs(cj->highTwistLimit));
        c->setLimit(Rad(std::max(cj->swing1Limit, 0.f)), Rad(std::max(cj->swing2Limit, 0.f)), Rad(twist));
        jr.constraint = std::move(c);
        break;
      }
    }
    float limit = std::min(j->breakForce, j->breakTorque);
    if (limit < kUnbreakable) jr.constraint->setBreakingImpulseThreshold(std::max(limit, 0.f) * Time::fixedDeltaTime);
    world_->addConstraint(jr.constraint.get(), !j->enableCollision);
    jr.dirty = false;
  }
}

void World::CheckJoints() {
  std::vector<Ref<Joint>> broken;
  for (Joint* j : joints_)
    if (j->rec_->constraint && !j->rec_->constraint->isEnabled()) broken.emplace_back(j);
  for (auto& ref : broken) {
    Joint* j = ref.Get();
    if (!j) continue;
    world_->removeConstraint(j->rec_->constraint.get());
    j->rec_->constraint.reset();
    j->broken_ = true;
    float force = j->breakForce;
    std::vector<Ref<Component>> comps;
    for (auto& c : j->gameObject().components()) comps.emplace_back(c.get());
    for (auto& r : comps)
      if (Component* c = r.Get(); c && !c->IsDestroying() && c->isActiveAndEnabled()) c->OnJointBreak(force);
    if (Joint* still = ref.Get()) Destroy(still);
  }
}

}  // namespace physics_detail

Joint::Joint(Kind k) : kind_(k), rec_(std::make_unique<physics_detail::JointRec>()) {}
Joint::~Joint() {
  if (registered)
    if (auto* w = physics_detail::CurrentWorld()) w->RemoveJoint(this);
}

void Joint::Rebuild() { rec_->dirty = true; }

void Joint::OnEnable() {
  if (auto* w = physics_detail::CurrentWorld(); w && !broken_) w->AddJoint(this);
}
void Joint::OnDisable() {
  if (auto* w = physics_detail::CurrentWorld()) w->RemoveJoint(this);
}

void Joint::ReflectCommon(Fields& f) {
  f("connectedBody", connectedBody);
  f("anchor", anchor);
  f("connectedAnchor", connectedAnchor);
  f("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
  f("axis", axis);
  f("breakForce", breakForce);
  f("breakTorque", breakTorque);
  f("enableCollision", enableCollision);
}

void FixedJoint::Reflect(Fields& f) { ReflectCommon(f); }

void HingeJoint::Reflect(Fields& f) {
  ReflectCommon(f);
  f("useLimits", useLimits);
  f("minLimit", minLimit);
  f("maxLimit", maxLimit);
}

float HingeJoint::angle() const {
  auto* h = dynamic_cast<btHingeConstraint*>(rec() ? rec()->constraint.get() : nullptr);
  return h ? h->getHingeAngle() * 180.f / SIMD_PI : 0.f;
}

void SpringJoint::Reflect(Fields& f) {
  ReflectCommon(f);
  f("spring", spring);
  f("damper", damper);
  f("minDistance", minDistance);
  f("maxDistance", maxDistance);
}

void CharacterJoint::Reflect(Fields& f) {
  ReflectCommon(f);
  f("swingAxis", swingAxis);
  f("lowTwistLimit", lowTwistLimit);
  f("highTwistLimit", highTwistLimit);
  f("swing1Limit", swing1Limit);
  f("swing2Limit", swing2Limit);
}

RB_COMPONENT(FixedJoint);
RB_COMPONENT(HingeJoint);
RB_COMPONENT(SpringJoint);
RB_COMPONENT(CharacterJoint);

}  // namespace rb
