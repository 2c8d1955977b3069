#pragma once
// Pieces the ray-cast guns share: a handle to a hit target that reads null once the target is
// gone (hits land when the tracer arrives, a moment after the shot), the tracer flight, and the
// spread-out blast that serves at most two colliders per frame.
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace rb {

class Collider;
class Component;
class GameObject;
class IDestroyAble;

// The damage contract of an object (or its nearest ancestor), held safely across frames.
class TargetRef {
 public:
  TargetRef() = default;
  explicit TargetRef(IDestroyAble* t);
  static TargetRef Of(GameObject* obj);
  IDestroyAble* Get() const;
  explicit operator bool() const { return Get() != nullptr; }

 private:
  IDestroyAble* target_ = nullptr;
  Ref<Component> owner_;  // the component behind target_, when it is one
  bool isComponent_ = false;
};

// Flies a tracer from the room's tracer pool; onReach runs on arrival. Without a room (or a
// pool) there is nothing to draw and onReach runs at once, so the hit still lands.
void FlyTracer(const glm::vec3& from, const glm::vec3& to, float speed, float lineSize, float lineDuration,
               std::function<void()> onReach);

// Walks the colliders in order, handing each live one to `hit`, and waits a frame after every
// second collider.
Routine SpreadOut(std::vector<Ref<Collider>> colliders, std::function<void(Collider&)> hit,
                  std::function<void()> onDone = {});

// Ray direction plus a random point in the sphere of `spread`, renormalised (zero when the sum
// is shorter than 0.00001).
glm::vec3 SpreadDirection(const glm::vec3& direction, float spread);

}  // namespace rb
