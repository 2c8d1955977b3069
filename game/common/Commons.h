#pragma once
// Timers and waits that run as routines on an owning component: each one stops without calling
// back when that component is disabled or destroyed (or its object deactivated), and returns a
// handle that can stop it early. Plus a few small scene helpers.
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace rb {

class Component;
class GameObject;
class Transform;

// What SetFillKeepSlice needs of a sliced UI image: its owner (which runs the animation) and
// the upper-right anchor of its rectangle.
struct FillKeepSliceTarget {
  Component* owner = nullptr;
  std::function<glm::vec2()> getAnchorMax;
  std::function<void(glm::vec2)> setAnchorMax;
};

class Commons {
 public:
  using Callback = std::function<void()>;

  // Calls back once after `delay` seconds of game time (follows the time scale).
  static RoutineHandle SetTimeout(Component* owner, Callback callback, float delay);
  static RoutineHandle SetTimeout(Component* owner, float delay, Callback callback);
  // The same in real time, unaffected by the time scale.
  static RoutineHandle SetTimeoutUnscaledTime(Component* owner, Callback callback, float delay);
  // Forever: wait `delay` seconds of game time, then call. The first call comes after one delay.
  static RoutineHandle SetInterval(Component* owner, Callback callback, float delay);
  // Forever: wait delay + r (r uniform in [-deviation, deviation], drawn each round), then call.
  static RoutineHandle SetRandomInterval(Component* owner, Callback callback, float delay, float deviation);
  // Calls once on the next frame.
  static RoutineHandle WaitNextFrame(Component* owner, Callback callback);
  // Tests the predicate once per frame and calls once when it is first true.
  static RoutineHandle WaitUntil(Component* owner, std::function<bool()> predicate, Callback callback);

  // Destroys every child of the parent, last child first.
  static void DestroyAllChild(Transform* parent);
  static void DestroyAllChild(GameObject* parent);

  // Animates the image's upper-right anchor over `duration` seconds to (percent, 1) when
  // horizontal, else (1, percent), so a sliced bar fills without stretching its slices.
  static RoutineHandle SetFillKeepSlice(const FillKeepSliceTarget& image, float percent, bool isHorizontal,
                                        float duration);

  template <class T>
  static bool IsNull(const T* object) {
    return object == nullptr;
  }
  template <class T>
  static bool IsNull(const Ref<T>& object) {
    return object.Get() == nullptr;
  }
};

}  // namespace rb
