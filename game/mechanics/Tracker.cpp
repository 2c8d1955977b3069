/*
 * Track arms the component with a callback, a layer mask and a start point; a contact that passes
 * the checks disarms it.
 */
#include "game/mechanics/Tracker.h"

#include <glm/gtx/norm.hpp>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace rb {

RB_COMPONENT(Tracker);

void Tracker::Track(OnReach reach, int mask) {
  onReach = std::move(reach);
  layerMask = mask;
  startPoint = transform().position();
}

void Tracker::OnCollisionEnter(const Collision& collision) {
  if (!onReach) return;
  // Squared distances: 4 units away gives 16 and is ignored, 5 gives 25 and counts.
  if (glm::distance2(transform().position(), startPoint) < kLeaveSqrDistance) return;
  if (!collision.gameObject || !(layerMask & (1 << collision.gameObject->layer))) return;
  OnReach reach = std::move(onReach);
  onReach = nullptr;  // one report only, even if the callback is slow to remove us
  Destroy(this);
  reach(collision);
}

}  // namespace rb
