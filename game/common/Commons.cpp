/*
 * Builds timers, waits and a bar animation out of small coroutines. Each public starter moves its
 * callbacks into a routine body and passes it to StartOn, which runs it on the owner component and
 * returns the handle. Nothing is stored here: the state of a running timer lives in its coroutine,
 * and the handle is the caller's way to reach it.
 */
#include "game/common/Commons.h"

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace rb {

namespace {

// Routine bodies take everything by value: they outlive the call that started them.
Routine TimeoutGame(Commons::Callback cb, float delay) {
  co_await WaitSeconds(delay);
  cb();
}

Routine TimeoutReal(Commons::Callback cb, float delay) {
  co_await WaitRealSeconds(delay);
  cb();
}

Routine Interval(Commons::Callback cb, float delay) {
  for (;;) {
    // The next wait begins after the callback returns, so the period is the delay plus whatever
    // the frame timing adds.
    co_await WaitSeconds(delay);
    cb();
  }
}

Routine RandomInterval(Commons::Callback cb, float delay, float deviation) {
  for (;;) {
    // A delay of 2 with a deviation of 0.5 waits between 1.5 and 2.5 seconds, drawn anew each
    // round.
    co_await WaitSeconds(delay + Random::Range(-deviation, deviation));
    cb();
  }
}

Routine NextFrameCall(Commons::Callback cb) {
  co_await NextFrame();
  cb();
}

Routine UntilCall(std::function<bool()> pred, Commons::Callback cb) {
  auto until = rb::WaitUntil(std::move(pred));
  co_await until;
  cb();
}

Routine FillKeepSlice(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 to,
                      float duration) {
  // The start value is read when the body runs, and both axes blend from it: halfway from 0.2 to
  // 0.8 sets 0.5. With a duration of zero or less the loop is skipped and the last call jumps
  // straight to the target.
  const glm::vec2 from = get();
  float t = 0.f;
  while (t < duration) {
    co_await NextFrame();
    t += Time::deltaTime;
    set(glm::mix(from, to, glm::clamp(duration > 0.f ? t / duration : 1.f, 0.f, 1.f)));
  }
  set(to);
}

// Without an owner there is nothing to run the routine, so it is dropped with a warning that names
// the caller, and the handle comes back empty.
RoutineHandle StartOn(Component* owner, Routine r, const char* what) {
  if (!owner) {
    Log::Warning(std::string("Commons::") + what + ": no owner component, the timer is not started");
    return {};
  }
  return owner->StartRoutine(std::move(r));
}

}  // namespace

RoutineHandle Commons::SetTimeout(Component* owner, Callback callback, float delay) {
  return StartOn(owner, TimeoutGame(std::move(callback), delay), "SetTimeout");
}
RoutineHandle Commons::SetTimeout(Component* owner, float delay, Callback callback) {
  return SetTimeout(owner, std::move(callback), delay);
}
RoutineHandle Commons::SetTimeoutUnscaledTime(Component* owner, Callback callback, float delay) {
  return StartOn(owner, TimeoutReal(std::move(callback), delay), "SetTimeoutUnscaledTime");
}
RoutineHandle Commons::SetInterval(Component* owner, Callback callback, float delay) {
  return StartOn(owner, Interval(std::move(callback), delay), "SetInterval");
}
RoutineHandle Commons::SetRandomInterval(Component* owner, Callback callback, float delay, float deviation) {
  return StartOn(owner, RandomInterval(std::move(callback), delay, deviation), "SetRandomInterval");
}
RoutineHandle Commons::WaitNextFrame(Component* owner, Callback callback) {
  return StartOn(owner, NextFrameCall(std::move(callback)), "WaitNextFrame");
}
RoutineHandle Commons::WaitUntil(Component* owner, std::function<bool()> predicate, Callback callback) {
  return StartOn(owner, UntilCall(std::move(predicate), std::move(callback)), "WaitUntil");
}

void Commons::DestroyAllChild(Transform* parent) {
  if (!parent) return;
  // Iterates over a copy, so changes to the parent's own list during destruction cannot invalidate
  // the loop.
  std::vector<Transform*> children = parent->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) Destroy(&(*it)->gameObject());
}
void Commons::DestroyAllChild(GameObject* parent) {
  if (parent) DestroyAllChild(&parent->transform());
}

RoutineHandle Commons::SetFillKeepSlice(const FillKeepSliceTarget& image, float percent, bool isHorizontal,
                                        float duration) {
  // A missing accessor gives an empty handle without a log message, unlike a missing owner.
  if (!image.getAnchorMax || !image.setAnchorMax) return {};
  glm::vec2 to = isHorizontal ? glm::vec2(percent, 1.f) : glm::vec2(1.f, percent);
  return StartOn(image.owner, FillKeepSlice(image.getAnchorMax, image.setAnchorMax, to, duration), "SetFillKeepSlice");
}

}  // namespace rb
