// Rigidbody: authored fields and the run-time API over the Bullet body.
#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

using physics_detail::BodyRec;
using physics_detail::CurrentWorld;
using physics_detail::ToBt;
using physics_detail::ToGlm;

const std::vector<std::string>& EnumNames(RigidbodyInterpolation*) {
  static const std::vector<std::string> n = {"None", "Interpolate", "Extrapolate"};
  return n;
}
const std::vector<std::string>& EnumNames(CollisionDetectionMode*) {
  static const std::vector<std::string> n = {"Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"};
  return n;
}

namespace {
// The built Bullet body, or null while inactive / outside a world.
btRigidBody* Live(const Rigidbody* b) {
  // Even a getter may rebuild here: EnsureBuilt replaces the Bullet object when the record is
  // dirty, so a btRigidBody pointer obtained before a Dirty call must not be kept.
  auto* w = CurrentWorld();
  if (!w || !b->registered) return nullptr;
  BodyRec* r = b->rec();
  w->EnsureBuilt(r);
  return r->object ? r->rigid() : nullptr;
}
// The rebuild waits for the next Live call or World::Sync, and MarkDirty skips a record already
// queued, so several changes in a row cost one rebuild.
void Dirty(Rigidbody* b) {
  if (auto* w = CurrentWorld(); w && b->registered) w->MarkDirty(b->rec());
}
}  // namespace

Rigidbody::Rigidbody()
    : solverIterations_(Physics::defaultSolverIterations),
      solverVelocityIterations_(Physics::defaultSolverVelocityIterations),
      rec_(std::make_unique<BodyRec>()) {
  rec_->body = this;
}

Rigidbody::~Rigidbody() {
  if (registered)
    if (auto* w = CurrentWorld()) w->RemoveBody(this);
}

void Rigidbody::Reflect(Fields& f) {
  // Fields are visited directly, so the setters' clamps and rebuild requests do not run for values
  // that arrive this way.
  f("mass", mass_);
  f("drag", drag_);
  f("angularDrag", angularDrag_);
  f("useGravity", useGravity_);
  f("isKinematic", isKinematic_);
  f("constraints", constraints_);
  f("interpolation", interpolation_);
  f("collisionDetectionMode", collisionDetectionMode_);
}

void Rigidbody::OnEnable() {
  if (auto* w = CurrentWorld()) w->AddBody(this);
}
void Rigidbody::OnDisable() {
  if (auto* w = CurrentWorld()) {
    // Save the velocities before RemoveBody destroys the Bullet object; RebuildBody starts from
    // them when the component is enabled again. Live is not used, as it could build a body only to
    // discard it.
    if (btRigidBody* r = registered && rec_->object ? rec_->rigid() : nullptr) {
      rec_->linVel = ToGlm(r->getLinearVelocity());
      rec_->angVel = ToGlm(r->getAngularVelocity());
    }
    w->RemoveBody(this);
  }
}

void Rigidbody::SetMass(float m) {
  mass_ = std::max(m, 1e-7f);
  // Mass and inertia are set when the Bullet body is built, and ApplyBodyProps leaves them alone,
  // so this needs a rebuild.
  Dirty(this);
}
void Rigidbody::SetDrag(float d) {
  drag_ = std::max(d, 0.f);
  // Without a live body the stored field is enough, since RebuildBody applies it later. DampingFor
  // converts it: drag 1 at a 0.02 s step gives 1 - (1/1.02)^50, about 0.63.
  if (Live(this)) CurrentWorld()->ApplyBodyProps(rec_.get());
}
void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = std::max(d, 0.f);
  if (Live(this)) CurrentWorld()->ApplyBodyProps(rec_.get());
}
void Rigidbody::SetUseGravity(bool g) {
  useGravity_ = g;
  if (Live(this)) CurrentWorld()->ApplyBodyProps(rec_.get());
}
void Rigidbody::SetConstraints(int c) {
  constraints_ = c;
  // Each set bit becomes a zero factor on its axis: kFreezeRotationY alone gives an angular factor
  // of (1, 0, 1).
  if (Live(this)) CurrentWorld()->ApplyBodyProps(rec_.get());
}
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
  collisionDetectionMode_ = m;
  if (Live(this)) CurrentWorld()->ApplyBodyProps(rec_.get());
}
void Rigidbody::SetKinematic(bool k) {
  if (k == isKinematic_) return;
  if (btRigidBody* r = Live(this); r && k) {
    // Clear the saved copy too: a later switch back to dynamic rebuilds from a kinematic body,
    // whose velocities RebuildBody does not read, and takes these instead.
    rec_->linVel = glm::vec3(0.f);
    rec_->angVel = glm::vec3(0.f);
    r->setLinearVelocity(btVector3(0, 0, 0));
    r->setAngularVelocity(btVector3(0, 0, 0));
  }
  isKinematic_ = k;
  rec_->hasMove = false;
  Dirty(this);
}

void Rigidbody::SetSolverIterations(int n) {
  // The island solver reads a user index of 0 or less as "use the world's default", so the count
  // stays at 1 or more.
  solverIterations_ = std::max(n, 1);
  if (btRigidBody* r = Live(this)) r->setUserIndex2(solverIterations_);
}

void Rigidbody::IgnoreUntilReshaped(Collider* c) {
  if (!c) {
    ignored_.clear();
    return;
  }
  // The oldest entry makes room: ignoring A, B, then C leaves B and C. An entry stops matching
  // once the collider's shapeGeneration moves past the stored number.
  if (ignored_.size() >= 2) ignored_.erase(ignored_.begin());
  ignored_.push_back({Ref<Collider>(c), c->shapeGeneration});
}

glm::vec3 Rigidbody::velocity() const {
  if (btRigidBody* r = Live(this)) return ToGlm(r->getLinearVelocity());
  return rec_->linVel;
}
void Rigidbody::SetVelocity(const glm::vec3& v) {
  if (isKinematic_) return;
  // Stored even with no live body, so a velocity set while disabled takes effect when the body is
  // next built.
  rec_->linVel = v;
  if (btRigidBody* r = Live(this)) {
    r->setLinearVelocity(ToBt(v));
    r->activate(true);
  }
}
glm::vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* r = Live(this)) return ToGlm(r->getAngularVelocity());
  return rec_->angVel;
}
void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  if (isKinematic_) return;
  rec_->angVel = w;
  if (btRigidBody* r = Live(this)) {
    r->setAngularVelocity(ToBt(w));
    r->activate(true);
  }
}

void Rigidbody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode) {
  btRigidBody* r = Live(this);
  if (!r || isKinematic_) return;
  btVector3 rel = ToBt(worldPoint) - r->getCenterOfMassPosition();
  btVector3 v = ToBt(f);
  // The mass-independent modes multiply by mass to cancel Bullet's division: an acceleration of 3
  // on mass 2 is applied as force 6.
  float m = std::max(mass_, 1e-7f);
  switch (mode) {
    case ForceMode::Force: r->applyForce(v, rel); break;
    case ForceMode::Acceleration: r->applyForce(v * m, rel); break;
    case ForceMode::Impulse: r->applyImpulse(v, rel); break;
    case ForceMode::VelocityChange: r->applyImpulse(v * m, rel); break;
  }
  r->activate(true);
}

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  btRigidBody* r = Live(this);
  if (!r || isKinematic_) return;
  // Acting at the centre of mass makes the lever arm zero, so no torque results.
  AddForceAtPosition(f, ToGlm(r->getCenterOfMassPosition()), mode);
}

void Rigidbody::AddRelativeForce(const glm::vec3& f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
  btRigidBody* r = Live(this);
  if (!r || isKinematic_) return;
  btVector3 v = ToBt(t);
  switch (mode) {
    case ForceMode::Force: r->applyTorque(v); break;
    case ForceMode::Impulse: r->applyTorqueImpulse(v); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I * a (world inertia).
      btMatrix3x3 inv = r->getInvInertiaTensorWorld();
      if (inv.determinant() != 0.f) r->applyTorque(inv.inverse() * v);
      break;
    }
    case ForceMode::VelocityChange:
      // setAngularVelocity does not apply the angular factor itself; without it here, frozen axes
      // would start to spin.
      r->setAngularVelocity(r->getAngularVelocity() + v * r->getAngularFactor());
      break;
  }
  r->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
  glm::vec3 com = worldCenterOfMass();
  glm::vec3 from = center - glm::vec3(0.f, upwardsModifier, 0.f);
  glm::vec3 d = com - from;
  float dist = glm::length(d);
  if (radius > 0.f && dist > radius) return;
  // Linear falloff: at distance 6 with radius 10, k is 0.4, so force 100 becomes 40. A radius of 0
  // or less means full force at any distance.
  float k = radius > 0.f ? 1.f - dist / radius : 1.f;
  // At the blast point itself there is no direction to normalise, so push straight up.
  glm::vec3 dir = dist > 1e-6f ? d / dist : glm::vec3(0, 1, 0);
  AddForce(dir * force * k, mode);
}

void Rigidbody::MovePosition(const glm::vec3& p) {
  // One flag covers both halves of the target, so the first call fills in the current rotation; a
  // MoveRotation already pending is kept.
  if (!rec_->hasMove) rec_->moveRot = rotation();
  rec_->movePos = p;
  rec_->hasMove = true;
}
void Rigidbody::MoveRotation(const glm::quat& q) {
  if (!rec_->hasMove) rec_->movePos = position();
  rec_->moveRot = q;
  rec_->hasMove = true;
}

namespace {
// Whether the transform shows an interpolated pose rather than the body's own.
bool ShowsBlend(const Rigidbody& b) {
  const BodyRec* r = b.rec();
  // Interpolate records the transform's version after writing a blended pose. Any later write
  // changes the version, so a transform set by game code is not mistaken for a blend.
  return b.registered && r->blended && r->version == b.transform().version();
}
}  // namespace

glm::vec3 Rigidbody::position() const {
  if (rec_->hasMove) return rec_->movePos;
  if (ShowsBlend(*this)) return rec_->curPos;
  return transform().position();
}
glm::quat Rigidbody::rotation() const {
  if (rec_->hasMove) return rec_->moveRot;
  if (ShowsBlend(*this)) return rec_->curRot;
  return transform().rotation();
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation i) {
  if (i == interpolation_) return;
  if (i == RigidbodyInterpolation::None && ShowsBlend(*this)) {
    // Back to the true pose, without it counting as a teleport.
    transform().SetPositionAndRotation(rec_->curPos, rec_->curRot);
    // PushPoses treats a version mismatch as a teleport, which would wake the body and reset its
    // pose.
    rec_->version = transform().version();
  }
  rec_->blended = false;
  rec_->poseValid = false;
  interpolation_ = i;
}
void Rigidbody::SetPosition(const glm::vec3& p) {
  // A pending move would otherwise overwrite this position at the next step.
  rec_->hasMove = false;
  if (ShowsBlend(*this))
    transform().SetPositionAndRotation(p, rec_->curRot);
  else
    transform().SetPosition(p);
}
void Rigidbody::SetRotation(const glm::quat& q) {
  rec_->hasMove = false;
  if (ShowsBlend(*this))
    transform().SetPositionAndRotation(rec_->curPos, q);
  else
    transform().SetRotation(q);
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (btRigidBody* r = Live(this)) return ToGlm(r->getCenterOfMassPosition());
  return transform().position();
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& worldPoint) const {
  btRigidBody* r = Live(this);
  if (!r) return glm::vec3(0.f);
  return ToGlm(r->getVelocityInLocalPoint(ToBt(worldPoint) - r->getCenterOfMassPosition()));
}

void Rigidbody::Sleep() {
  btRigidBody* r = Live(this);
  if (!r || isKinematic_) return;
  r->setLinearVelocity(btVector3(0, 0, 0));
  r->setAngularVelocity(btVector3(0, 0, 0));
  r->setActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() {
  if (btRigidBody* r = Live(this)) r->activate(true);
}
bool Rigidbody::IsSleeping() const {
  btRigidBody* r = Live(this);
  if (!r || isKinematic_) return false;
  // Also true for a body that UpdateBounds parked with DISABLE_SIMULATION.
  return !r->isActive();
}

RB_COMPONENT(Rigidbody);

}  // namespace rb
