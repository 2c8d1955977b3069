#include "game/voxel/RagdollFigure.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/GameLayers.h"
#include "game/common/SignalHub.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

void RagdollFigure::Reflect(Fields& f) {
  f("torso", torso)("head", head)("standUntilHit", standUntilHit);
  f("hitPush", hitPush)("maxHitPush", maxHitPush)("brokenToDestroy", brokenToDestroy);
  f("solverIterations", solverIterations)("supportCheck", supportCheck);
}
RB_COMPONENT(RagdollFigure);
RB_METHOD(RagdollFigure, Release);

void RagdollFigure::Start() {
  parts.clear();
  joints.clear();
  for (VoxelObject* vo : gameObject().GetComponentsInChildren<VoxelObject>(true)) {
    parts.emplace_back(vo);
    Ref<VoxelObject> part(vo);
    hitConnections_.push_back(
        vo->onDestruction.Connect([this, part](glm::vec3 point, float strength) { OnPartHit(part, point, strength); }));
  }
  for (Joint* j : gameObject().GetComponentsInChildren<Joint>(true)) joints.emplace_back(j);
}

bool RagdollFigure::Damaged() const {
  for (const auto& p : parts) {
    const VoxelObject* vo = p.Get();
    if (!vo) return true;  // lost whole (burst into cubes)
    if (vo->destroyCount > 0 || vo->isDestroyed) return true;
    // A blast sets a struck body moving on its own.
    if (vo->mainRb && !vo->mainRb->isKinematic()) return true;
  }
  return false;
}

bool RagdollFigure::Supported() const {
  // Straight down between the feet, where the figure itself has nothing.
  const glm::vec3 feet = transform().position();
  const int below = (1 << layers::Ground) | (1 << layers::Destruct) | (1 << layers::RigidWithNonDestruct);
  return Physics::Raycast(feet + glm::vec3(0.f, 1.f, 0.f), glm::vec3(0.f, -1.f, 0.f), 2.f, below,
                          QueryTriggers::Ignore);
}

bool RagdollFigure::ShapesReady() const {
  for (const auto& p : parts) {
    const VoxelObject* vo = p.Get();
    if (!vo || vo->isDestroyed) continue;
    if (!vo->mainCollider && vo->createCollider) return false;  // not built yet
    if (const MeshCollider* c = vo->mainCollider; c && (!c->mesh() || c->mesh()->positions.empty())) return false;
  }
  return true;
}

void RagdollFigure::Release() {
  if (released) return;
  // A part whose collision shape is still being made would fall through the floor: a figure
  // struck in its first frames lets go as soon as every part can land.
  if (!ShapesReady()) {
    releaseWanted_ = true;
    return;
  }
  released = true;
  for (const auto& p : parts) {
    VoxelObject* vo = p.Get();
    Rigidbody* body = !vo ? nullptr : vo->mainRb ? vo->mainRb : vo->GetComponent<Rigidbody>();
    if (!body) continue;
    body->SetKinematic(false);
    body->SetSolverIterations(solverIterations);
    // Limbs are small and light: a blow must not carry them through the floor or a wall.
    if (body->collisionDetectionMode() == CollisionDetectionMode::Discrete)
      body->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    body->WakeUp();
  }
  // The joints start holding from the pose the figure is in now.
  for (const auto& r : joints)
    if (Joint* j = r.Get(); j && !j->broken() && !j->enabled()) j->SetEnabled(true);
}

void RagdollFigure::OnPartHit(const Ref<VoxelObject>& part, const glm::vec3& point, float strength) {
  Release();
  VoxelObject* vo = part.Get();
  if (!vo || vo->isDestroyed || !vo->mainRb) return;
  Rigidbody* body = vo->mainRb;
  // The blow lands on the surface facing the shooter and drives the part on through its centre.
  glm::vec3 dir = body->worldCenterOfMass() - point;
  const float len = glm::length(dir);
  dir = len > 1e-4f ? dir / len : glm::vec3(0.f, 0.f, 1.f);
  const float speed = std::clamp(hitPush * strength, 0.f, maxHitPush);
  body->AddForceAtPosition(dir * speed * body->mass(), point, ForceMode::Impulse);
}

int RagdollFigure::BrokenJoints() const {
  int n = 0;
  for (const auto& r : joints) {
    const Joint* j = r.Get();
    if (!j || j->broken() || j->IsDestroying()) ++n;
  }
  return n;
}

int RagdollFigure::PartsLeft() const {
  return static_cast<int>(std::count_if(parts.begin(), parts.end(), [](const Ref<VoxelObject>& p) {
    const VoxelObject* vo = p.Get();
    return vo && !vo->isDestroyed;
  }));
}

void RagdollFigure::Update() {
  // Parts build their bodies as they start: a figure placed limp lets go at its first update.
  if (!released && (releaseWanted_ || !standUntilHit || Damaged())) Release();
  // Stood on a box or a table that has since been knocked away or destroyed, it falls.
  if (!released && supportCheck > 0.f && Time::time >= nextSupportCheck_) {
    nextSupportCheck_ = Time::time + supportCheck;
    if (!Supported()) Release();
  }
  if (destroyed) {
    if (PartsLeft() == 0) Destroy(&gameObject());
    return;
  }
  const bool coreLost = torso.IsGone() || head.IsGone() || (torso && torso->isDestroyed) || (head && head->isDestroyed);
  if (coreLost || BrokenJoints() >= brokenToDestroy) {
    destroyed = true;
    SignalHub::OnRagdollDestroy.Raise();
  }
}

}  // namespace rb
