#include "game/mechanics/RagdollDrop.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/common/GameLayers.h"
#include "game/mechanics/ObjectLocks.h"

namespace rb {

void RagdollDrop::Reflect(Fields& f) {
  f("ragdolls", ragdolls)("chaostic", chaostic)("probeHeight", probeHeight)("probeDepth", probeDepth);
  f("reach", reach)("height", height);
}
RB_COMPONENT(RagdollDrop);

void RagdollDrop::Start() {
  Drop();
  Destroy(&gameObject());
}

GameObject* RagdollDrop::Drop() {
  std::vector<const Template*> open;
  for (const auto& r : ragdolls)
    if (r && !ObjectLocks::Current().IsLocked(*r)) open.push_back(r.get());
  if (open.empty()) {
    Log::Warning("RagdollDrop on ", gameObject().name, ": no figure to drop (none listed, or all locked in the shop)");
    return nullptr;
  }
  const Template& pick = *open[static_cast<std::size_t>(Random::Range(0, static_cast<int>(open.size())))];

  // Feet on the floor or on the piece of furniture the egg broke on, never inside it.
  glm::vec3 at = transform().position();
  const int ground = (1 << layers::Ground) | (1 << layers::Destruct) | (1 << layers::RigidWithNonDestruct);
  RaycastHit hit;
  if (Physics::Raycast(at + glm::vec3(0.f, probeHeight, 0.f), glm::vec3(0.f, -1.f, 0.f), probeHeight + probeDepth, hit,
                       ground))
    at = hit.point;

  float yaw = 0.f;
  glm::vec3 toCamera(0.f);
  if (Camera* cam = Camera::main()) {
    glm::vec3 to = cam->transform().position() - at;
    to.y = 0.f;
    if (glm::dot(to, to) > 1e-6f) {
      yaw = std::atan2(to.x, to.z);
      toCamera = glm::normalize(to);
    }
  }
  // An egg that broke against a wall would stand the figure half inside it: step toward the
  // camera (into the room) until the figure's reach is clear of walls.
  Collider* near[4];
  auto blocked = [&](const glm::vec3& p) {
    const glm::vec3 up(0.f, 1.f, 0.f);
    return Physics::OverlapCapsule(p + up * (reach + 1.f), p + up * std::max(height - reach, reach + 1.f), reach, near,
                                   4, 1 << layers::Ground, QueryTriggers::Ignore) > 0;
  };
  for (int step = 0; step < 40 && blocked(at) && glm::dot(toCamera, toCamera) > 0.f; ++step) at += toCamera;
  yaw += glm::radians(Random::Range(-chaostic, chaostic));
  return Instantiate(pick, at, glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)));
}

}  // namespace rb
