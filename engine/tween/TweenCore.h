#pragma once
// Inside of a tween, shared by the tween step and the shortcut functions.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace rb::detail {

struct TweenCore : std::enable_shared_from_this<TweenCore> {
  virtual ~TweenCore() = default;

  float duration = 0.f;
  float delay = 0.f;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;

  bool hasTarget = false;
  const Object* targetId = nullptr;
  std::weak_ptr<char> targetToken;

  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  float elapsed = 0.f;  // delay included
  bool started = false;
  bool completed = false;
  bool killed = false;
  bool paused = false;
  bool owned = false;  // played by a sequence
  int loopIndex = 0;

  // Reads the start values; runs when the delay is over (so a tween made early starts from
  // wherever its target is by then).
  virtual void Capture() {}
  // Shows the tween at a position within one loop, in seconds from 0 to duration.
  virtual void Render(float loopTime);
  // Value tweens apply the eased fraction.
  virtual void Apply(float /*eased*/, float /*raw*/) {}
  virtual void OnRewind() {}

  // Dead once freed, or once marked for destruction (the object is as good as gone).
  bool TargetDead() const { return hasTarget && (targetToken.expired() || targetId->IsDestroying()); }
  float TotalDuration() const { return loops < 0 ? duration : duration * static_cast<float>(loops); }
  // Advances by dt on the tween's own clock.
  void Advance(float dt);
  // Moves to a time since creation (delay included), running callbacks on the way.
  void Goto(float time);
  void Kill(bool complete);
  void Call(const std::function<void()>& fn) {
    if (fn && !killed) fn();
  }
};

// Registers a new tween with the tween step.
void Register(const std::shared_ptr<TweenCore>& core);

// A tween of any value through a function of the eased fraction.
struct FnTween : TweenCore {
  std::function<void()> capture;
  std::function<void(float eased, float raw)> apply;
  void Capture() override {
    if (capture) capture();
  }
  void Apply(float eased, float raw) override {
    if (apply) apply(eased, raw);
  }
};

}  // namespace rb::detail
