#pragma once
// Tweens: values driven from a start to an end over time, with easing, delay, loops and
// callbacks; sequences that place tweens and callbacks on one time line. Tweens advance in the
// frame's tween step (the Tweens module). A tween bound to an object dies silently with it.
// A finished tween is killed; a killed tween never calls back again.
//
//   DOMove(t, {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).SetDelay(0.1f).OnComplete([] { ... });
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Ease.h"

namespace rb {

class GameObject;
class Object;
class Transform;

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenCore;
}

// A shared handle to a tween; copies refer to the same tween. A default handle refers to none and
// every call on it is a no-op.
class Tween {
 public:
  Tween() = default;

  Tween SetEase(Ease ease);
  Tween SetDelay(float seconds);
  // loops: number of plays (1 = once); -1 plays forever.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart);
  // Unscaled tweens run on real time and ignore Time::timeScale (pause menus, popups).
  Tween SetUpdate(bool unscaled);
  // Binds the tween to an object: it dies, without callbacks, when the object is destroyed.
  Tween SetTarget(const Object* target);
  Tween SetTarget(const Transform& target);
  Tween OnStart(std::function<void()> fn);
  Tween OnUpdate(std::function<void()> fn);
  Tween OnStepComplete(std::function<void()> fn);  // after each loop
  Tween OnComplete(std::function<void()> fn);
  Tween OnKill(std::function<void()> fn);

  // Stops the tween. With complete, it first jumps to its end and calls OnComplete (once).
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void Pause();
  void Play();

  bool IsActive() const;   // not killed (and not finished)
  bool IsPlaying() const;  // active and not paused
  bool IsComplete() const;
  float Duration() const;      // one loop, without the delay
  float Elapsed() const;       // since creation, delay included
  explicit operator bool() const { return core_ != nullptr; }
  bool operator==(const Tween& o) const { return core_ == o.core_; }

  // Internal.
  explicit Tween(std::shared_ptr<detail::TweenCore> c) : core_(std::move(c)) {}
  const std::shared_ptr<detail::TweenCore>& core() const { return core_; }

 protected:
  std::shared_ptr<detail::TweenCore> core_;
};

// Tweens and callbacks on one time line. Added tweens are played by the sequence, not on their
// own. Sequences ease linearly unless told otherwise.
class Sequence : public Tween {
 public:
  Sequence();
  Sequence Append(const Tween& t);
  Sequence Join(const Tween& t);  // starts with the last appended or joined tween
  Sequence Insert(float atSeconds, const Tween& t);
  Sequence AppendInterval(float seconds);
  Sequence AppendCallback(std::function<void()> fn);
  Sequence InsertCallback(float atSeconds, std::function<void()> fn);
};

// The frame step for tweens. Add one to the engine; tweens exist without it but never advance.
class Tweens : public EngineModule {
 public:
  Tweens() = default;
  ~Tweens() override;
  void UpdateTweens(float dt, float unscaledDt) override;
  FramePhase framePhase() const override { return FramePhase::Scripts; }

  // Advances every live tween (the module does this each frame).
  static void Update(float dt, float unscaledDt);
  static void KillAll(bool complete = false);
  // Kills the tweens bound to target; returns how many.
  static int KillTweensOf(const Object* target, bool complete = false);
  static int ActiveCount();
};

}  // namespace rb
