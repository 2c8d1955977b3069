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
  std::vector<Ref<Joint>> orphaned;
  for (Joint* j : joints_) {
    JointRec& jr = *j->rec_;
    if (!jr.dirty || j->broken_) continue;
    Rigidbody* a = j->GetComponent<Rigidbody>();
    if (!a || !a->registered || a->rec()->dirty || !a->rec()->inWorld) continue;
    Rigidbody* b = j->connectedBody.Get();
    // The body it held on to was destroyed: the joint breaks. Rebuilt without it, it would hold
    // its own body to the world where it happens to be (a forearm left hanging in the air).
    if (!b && j->connectedBody.IsGone()) {
      orphaned.emplace_back(j);
      continue;
    }
    if (b && (!b->registered || b->rec()->dirty || !b->rec()->inWorld)) continue;
    if (jr.constraint) world_->removeConstraint(jr.constraint.get());
    jr.constraint.reset();
    jr.a = a->rec()->rigid();
    jr.b = b ? b->rec()->rigid() : &btTypedConstraint::getFixedBody();

    // The bodies' own poses (an interpolated transform may show another); anchors scale with
    // their objects.
    const Transform& ta = a->transform();
    btTransform poseA = jr.a->getWorldTransform();
    btTransform poseB = b ? jr.b->getWorldTransform() : btTransform::getIdentity();
    glm::vec3 scaleA = ta.lossyScale();
    glm::vec3 anchorWorld = ToGlm(poseA * ToBt(j->anchor * scaleA));
    if (j->autoConfigureConnectedAnchor) {
      if (b) {
        glm::vec3 sb = b->transform().lossyScale();
        glm::vec3 local = ToGlm(poseB.inverse() * ToBt(anchorWorld));
        j->connectedAnchor = glm::vec3(sb.x != 0 ? local.x / sb.x : local.x, sb.y != 0 ? local.y / sb.y : local.y,
                                       sb.z != 0 ? local.z / sb.z : local.z);
      } else {
        j->connectedAnchor = anchorWorld;
      }
    }
    glm::vec3 connectedWorld =
        b ? ToGlm(poseB * ToBt(j->connectedAnchor * b->transform().lossyScale())) : j->connectedAnchor;
    glm::quat rotA = ToGlm(poseA.getRotation());
    btVector3 axisWorld = ToBt(rotA * (glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : glm::vec3(1, 0, 0)));

    // The joint frame: X (twist) along the axis for most joints, Z for the hinge (Bullet's hinge axis).
    btVector3 frameAxis = j->kind() == Joint::Kind::Hinge ? btVector3(0, 0, 1) : btVector3(1, 0, 0);
    btQuaternion basisWorld = Between(frameAxis, axisWorld);
    if (j->kind() == Joint::Kind::Character) {
      // Keep the swing axis as the frame's Y where possible.
      auto* cj = static_cast<CharacterJoint*>(j);
      btVector3 swing = ToBt(rotA * cj->swingAxis);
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
        // Bullet's springs pull each axis towards a point; ours pulls along the line between the
        // anchors and only outside [minDistance, maxDistance], so SpringForces applies it. The
        // constraint itself is free in every direction: it keeps the two bodies in one island
        // (they sleep and wake together) and carries enableCollision.
        auto s = std::make_unique<btGeneric6DofSpring2Constraint>(*jr.a, *jr.b, frameA, frameB);
        s->setLinearLowerLimit(btVector3(1, 1, 1));  // lower above upper: free
        s->setLinearUpperLimit(btVector3(0, 0, 0));
        s->setAngularLowerLimit(btVector3(1, 1, 1));
        s->setAngularUpperLimit(btVector3(0, 0, 0));
        jr.springForce = 0.f;
        jr.constraint = std::move(s);
        break;
      }
      case Joint::Kind::Character: {
        auto* cj = static_cast<CharacterJoint*>(j);
        // Bullet's twist range is symmetric, [-span, span]. Turning the connected frame about the
        // twist axis by the middle of [low, high] centres it on the asked-for range.
        float lo = std::min(cj->lowTwistLimit, cj->highTwistLimit);
        float hi = std::max(cj->lowTwistLimit, cj->highTwistLimit);
        btTransform centred = frameB;
        centred.setBasis(frameB.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), Rad(0.5f * (lo + hi)))));
        auto c = std::make_unique<btConeTwistConstraint>(*jr.a, *jr.b, frameA, centred);
        c->setLimit(Rad(std::max(cj->swing1Limit, 0.f)), Rad(std::max(cj->swing2Limit, 0.f)), Rad(0.5f * (hi - lo)));
        jr.constraint = std::move(c);
        break;
      }
    }
    float limit = std::min(j->breakForce, j->breakTorque);
    if (limit < kUnbreakable) jr.constraint->setBreakingImpulseThreshold(std::max(limit, 0.f) * Time::fixedDeltaTime);
    world_->addConstraint(jr.constraint.get(), !j->enableCollision);
    jr.dirty = false;
  }
  for (auto& ref : orphaned) BreakJoint(ref);
}

void World::BreakJoint(const Ref<Joint>& ref) {
  Joint* j = ref.Get();
  if (!j || j->broken_) return;
  if (j->rec_->constraint) world_->removeConstraint(j->rec_->constraint.get());
  j->rec_->constraint.reset();
  j->broken_ = true;
  float force = j->breakForce;
  std::vector<Ref<Component>> comps;
  for (auto& c : j->gameObject().components()) comps.emplace_back(c.get());
  for (auto& r : comps)
    if (Component* c = r.Get(); c && !c->IsDestroying() && c->isActiveAndEnabled()) c->OnJointBreak(force);
  if (Joint* still = ref.Get()) Destroy(still);
}

void World::SpringForces() {
  for (Joint* j : joints_) {
    JointRec& jr = *j->rec_;
    if (j->kind() != Joint::Kind::Spring || !jr.constraint) continue;
    auto* sj = static_cast<SpringJoint*>(j);
    auto* c = static_cast<btGeneric6DofSpring2Constraint*>(jr.constraint.get());
    jr.springForce = 0.f;
    // A sleeping pair is at rest where it is; a woken one wakes the other (same island).
    if (!jr.a->isActive() && !jr.b->isActive()) continue;
    btVector3 pa = jr.a->getCenterOfMassTransform() * c->getFrameOffsetA().getOrigin();
    btVector3 pb = jr.b->getCenterOfMassTransform() * c->getFrameOffsetB().getOrigin();
    btVector3 d = pb - pa;
    float len = d.length();
    float lo = std::max(sj->minDistance, 0.f);
    float hi = std::max(sj->maxDistance, lo);
    float excess = len > hi ? len - hi : (len < lo ? len - lo : 0.f);
    if (excess == 0.f) continue;
    btVector3 n = len > 1e-6f ? d / len : btVector3(0, 1, 0);  // from a's anchor to b's
    btVector3 relA = pa - jr.a->getCenterOfMassPosition();
    btVector3 relB = pb - jr.b->getCenterOfMassPosition();
    float stretchRate = (jr.b->getVelocityInLocalPoint(relB) - jr.a->getVelocityInLocalPoint(relA)).dot(n);
    // Positive pulls the anchors together. Integrated explicitly with the step: keep
    // spring * dt^2 / mass well below 1.
    float f = std::max(sj->spring, 0.f) * excess + std::max(sj->damper, 0.f) * stretchRate;
    jr.springForce = std::abs(f);
    if (jr.a->getInvMass() > 0.f) jr.a->applyForce(n * f, relA);
    if (jr.b->getInvMass() > 0.f) jr.b->applyForce(-n * f, relB);
  }
}

void World::CheckJoints() {
  std::vector<Ref<Joint>> broken;
  for (Joint* j : joints_) {
    JointRec& jr = *j->rec_;
    if (!jr.constraint) continue;
    if (!jr.constraint->isEnabled() || (j->kind() == Joint::Kind::Spring && jr.springForce > j->breakForce))
      broken.emplace_back(j);
  }
  for (auto& ref : broken) BreakJoint(ref);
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
