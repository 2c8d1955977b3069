/*
 * Runs tweens and sequences over a shared list of live cores. Each frame Update passes the time
 * step to Advance, which calls Goto; Goto turns elapsed time into a loop and a position in it,
 * renders that and fires callbacks. A sequence is itself a core whose Render calls Goto on its
 * children, so a child is marked owned and the frame step leaves it alone. Tween and Sequence are
 * handles that write settings into the shared core. Callbacks may kill the tween that is running
 * them, so killed is tested again after the calls.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenCore.h"

namespace rb {
namespace detail {
namespace {

std::vector<std::shared_ptr<TweenCore>>& Live() {
  static std::vector<std::shared_ptr<TweenCore>> live;
  return live;
}

// A tween whose Render plays other tweens. An item without a tween is a callback; at is in seconds
// from the start of the sequence, before easing.
struct SequenceCore : TweenCore {
  struct Item {
    std::shared_ptr<TweenCore> tween;  // or a callback
    std::function<void()> callback;
    float at = 0.f;
  };
  std::vector<Item> items;
  float lastPlacedAt = 0.f;
  float lastTime = -1.f;  // where the previous render stood; callbacks fire when passed forwards

  SequenceCore() { ease = Ease::Linear; }

  static float ChildLength(const TweenCore& c) { return c.delay + c.TotalDuration(); }

  // Easing bends the whole time line: t is the eased time, and a child gets the time since its own
  // place. A child at 1 with length 0.5 seen at t = 1.7 has local 0.7, clamped to 0.5, so it lands
  // on its end even when a long frame jumps over it.
  void Render(float loopTime) override {
    float t = duration > 0.f ? Evaluate(ease, loopTime / duration) * duration : 0.f;
    bool forward = t >= lastTime;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& it = items[i];
      if (!it.tween) {
        if (forward && lastTime < it.at && it.at <= t) Call(it.callback);
      } else {
        TweenCore& c = *it.tween;
        const float local = t - it.at;
        const float len = ChildLength(c);
        // Only tweens whose time moved are touched: a finished one left alone cannot overwrite
        // a later tween of the same value, and one not reached yet must not read its start early.
        const bool idle = (c.completed && local >= len) || (local < 0.f && (!c.started || c.elapsed <= 0.f));
        if (!idle) c.Goto(std::clamp(local, 0.f, len));
      }
      if (killed) return;
    }
    lastTime = t;
  }

  // Lets the children finish again in the next loop. started stays set, so they keep the start
  // value first captured and do not call onStart again. With lastTime at -1, a callback placed at
  // 0 passes the strict test and fires again.
  void OnRewind() override {
    lastTime = -1.f;
    for (Item& it : items)
      if (it.tween) {
        it.tween->completed = false;
        it.tween->loopIndex = 0;
      }
  }

  float Place(const Tween& t, float at) {
    const auto& c = t.core();
    // A sequence placed in itself would render itself without end.
    if (!c || c.get() == this) return 0.f;
    if (c->loops < 0) {
      Log::Warning("A tween that loops forever plays once inside a sequence");
      c->loops = 1;
    }
    // From here only the sequence moves the tween. Its length is read now, so a delay or loop
    // count changed later does not lengthen the sequence.
    c->owned = true;
    Add({c, {}, at});
    duration = std::max(duration, at + ChildLength(*c));
    return at;
  }

  // Items stay in time order, so a part that starts later reads its start value after the parts
  // before it have written theirs for the same moment.
  void Add(Item item) {
    // upper_bound puts an item after those with the same time, so equal times play in the order
    // they were added.
    auto pos = std::upper_bound(items.begin(), items.end(), item.at,
                                [](float at, const Item& it) { return at < it.at; });
    items.insert(pos, std::move(item));
  }
};

}  // namespace

void Register(const std::shared_ptr<TweenCore>& core) { Live().push_back(core); }

void TweenCore::Render(float loopTime) {
  float raw = duration > 0.f ? loopTime / duration : 1.f;
  Apply(Evaluate(ease, raw), raw);
}

// The target is tested before paused, so a paused tween of a destroyed object still leaves the
// list. killed is set directly, without Kill, which keeps onKill quiet.
void TweenCore::Advance(float dt) {
  if (killed) return;
  if (TargetDead()) {
    killed = true;
    return;
  }
  if (paused) return;
  Goto(elapsed + dt);
}

void TweenCore::Goto(float time) {
  if (killed) return;
  if (TargetDead()) {
    killed = true;
    return;
  }
  elapsed = time;
  // Returning before Capture means the start value is read when the delay is over, not when the
  // tween is made.
  if (time < delay) {
    if (started && owned) Render(0.f);  // a sequence rewound past this tween's start
    return;
  }
  if (!started) {
    started = true;
    Capture();
    Call(onStart);
    if (killed) return;
  }
  // With duration 2, delay 0.5 and 3 loops, time 5.5 gives t = 5, loop 2, 1 second in. At 6.5 the
  // tween is finished and held at the end of loop 2; dividing would give the start of a fourth
  // loop.
  const float t = time - delay;
  int idx = 0;
  float within = 0.f;
  bool finished = false;
  // Without a length there is nothing to divide by: a finite tween goes straight to its last loop
  // and finishes.
  if (duration <= 0.f) {
    idx = std::max(0, loops - 1);
    finished = loops >= 0;
  } else if (loops >= 0 && t >= duration * static_cast<float>(loops)) {
    idx = std::max(0, loops - 1);
    within = duration;
    finished = true;
  } else {
    idx = static_cast<int>(std::floor(t / duration));
    within = t - static_cast<float>(idx) * duration;
  }
  // Odd yoyo loops run backwards: with duration 2, 0.5 seconds into loop 1 shows position 1.5.
  auto pos = [&](int loop, float w) {
    return loopType == LoopType::Yoyo && loop % 2 == 1 ? duration - w : w;
  };
  if (idx != loopIndex) {
    if (idx > loopIndex) {
      // Show the end of the loop being left, so nothing on it is skipped by a large step.
      Render(pos(loopIndex, duration));
      if (killed) return;
      // One call for each loop left behind; the last loop's call comes from the finish below, so 3
      // loops give 3 calls.
      for (int i = loopIndex; i < idx; ++i) {
        Call(onStepComplete);
        if (killed) return;
      }
    }
    loopIndex = idx;
    OnRewind();
    if (auto* seq = dynamic_cast<SequenceCore*>(this); seq && loopType == LoopType::Yoyo && idx % 2 == 1)
      seq->lastTime = duration + 1.f;  // playing backwards: callbacks stay quiet
  }
  Render(pos(idx, within));
  if (killed) return;
  Call(onUpdate);
  if (killed) return;
  if (finished && !completed) {
    // Set before the callbacks, so Kill(true) from inside one does not complete the tween twice.
    completed = true;
    Call(onStepComplete);
    if (killed) return;
    Call(onComplete);
    // An owned tween is not killed, because a looping sequence plays it again.
    if (!owned && !killed) Kill(false);
  }
}

void TweenCore::Kill(bool complete) {
  if (killed) return;
  if (TargetDead()) {
    killed = true;
    return;
  }
  if (complete && !completed) {
    if (loops >= 0) {
      // For a tween on its own, Goto finishes it and calls Kill(false) itself, hence the test that
      // follows.
      Goto(delay + TotalDuration());
      if (killed) return;
    } else {
      // An endless tween has no last moment, so it shows the end of one loop; the start must be
      // captured before that can be rendered.
      if (!started) {
        started = true;
        Capture();
      }
      Render(duration);
      completed = true;
      Call(onComplete);
      if (killed) return;
    }
  }
  // Set before onKill runs, so a Kill from inside it returns at once. The function is moved out
  // first, so it runs once and what it holds is released afterwards.
  killed = true;
  if (onKill) {
    auto fn = std::move(onKill);
    onKill = nullptr;
    fn();
  }
}

}  // namespace detail

using detail::TweenCore;

Tween Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}
Tween Tween::SetDelay(float seconds) {
  if (core_) core_->delay = std::max(0.f, seconds);
  return *this;
}
Tween Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    // Any negative count becomes -1, endless; 0 becomes 1.
    core_->loops = loops < 0 ? -1 : std::max(1, loops);
    core_->loopType = type;
  }
  return *this;
}
Tween Tween::SetUpdate(bool unscaled) {
  if (core_) core_->unscaled = unscaled;
  return *this;
}
// Null unbinds the tween. The token is held weakly, so a tween does not keep its target's token
// alive.
Tween Tween::SetTarget(const Object* target) {
  if (core_) {
    core_->hasTarget = target != nullptr;
    core_->targetId = target;
    core_->targetToken = target ? std::weak_ptr<char>(target->AliveToken()) : std::weak_ptr<char>();
  }
  return *this;
}
Tween Tween::SetTarget(const Transform& target) {
  if (core_) {
    core_->hasTarget = true;
    // The id is the game object, so KillTweensOf finds this tween by the game object.
    core_->targetId = &target.gameObject();
    core_->targetToken = TokenOf(&target);
  }
  return *this;
}
Tween Tween::OnStart(std::function<void()> fn) {
  if (core_) core_->onStart = std::move(fn);
  return *this;
}
Tween Tween::OnUpdate(std::function<void()> fn) {
  if (core_) core_->onUpdate = std::move(fn);
  return *this;
}
Tween Tween::OnStepComplete(std::function<void()> fn) {
  if (core_) core_->onStepComplete = std::move(fn);
  return *this;
}
Tween Tween::OnComplete(std::function<void()> fn) {
  if (core_) core_->onComplete = std::move(fn);
  return *this;
}
Tween Tween::OnKill(std::function<void()> fn) {
  if (core_) core_->onKill = std::move(fn);
  return *this;
}
void Tween::Kill(bool complete) {
  if (core_) core_->Kill(complete);
}
void Tween::Pause() {
  if (core_) core_->paused = true;
}
void Tween::Play() {
  if (core_) core_->paused = false;
}
bool Tween::IsActive() const { return core_ && !core_->killed && !core_->TargetDead(); }
bool Tween::IsPlaying() const { return IsActive() && !core_->paused; }
bool Tween::IsComplete() const { return core_ && core_->completed; }
float Tween::Duration() const { return core_ ? core_->duration : 0.f; }
float Tween::Elapsed() const { return core_ ? core_->elapsed : 0.f; }

Sequence::Sequence() {
  core_ = std::make_shared<detail::SequenceCore>();
  detail::Register(core_);
}

namespace {
// The cast is unchecked and relies on the Sequence constructor having made the core.
detail::SequenceCore& Seq(const std::shared_ptr<TweenCore>& c) { return static_cast<detail::SequenceCore&>(*c); }
}  // namespace

// Places the tween at the current end, its delay included: at duration 1, a 1 second tween with
// delay 0.5 makes the duration 2.5.
Sequence Sequence::Append(const Tween& t) {
  auto& s = Seq(core_);
  s.lastPlacedAt = s.Place(t, s.duration);
  return *this;
}
// After appending A (1 second) and B (2 seconds), a joined C starts at 1, with B. lastPlacedAt is
// left alone, so further joins start there too.
Sequence Sequence::Join(const Tween& t) {
  auto& s = Seq(core_);
  s.Place(t, s.lastPlacedAt);
  return *this;
}
Sequence Sequence::Insert(float at, const Tween& t) {
  Seq(core_).Place(t, std::max(0.f, at));
  return *this;
}
// Moves only the end; a Join after it still starts with the last appended tween.
Sequence Sequence::AppendInterval(float seconds) {
  Seq(core_).duration += std::max(0.f, seconds);
  return *this;
}
Sequence Sequence::AppendCallback(std::function<void()> fn) {
  auto& s = Seq(core_);
  s.Add({nullptr, std::move(fn), s.duration});
  return *this;
}
Sequence Sequence::InsertCallback(float at, std::function<void()> fn) {
  auto& s = Seq(core_);
  s.Add({nullptr, std::move(fn), std::max(0.f, at)});
  // Stretches the sequence so that its time reaches the callback.
  s.duration = std::max(s.duration, at);
  return *this;
}

// Drops the tweens without calling onKill.
Tweens::~Tweens() { detail::Live().clear(); }

void Tweens::UpdateTweens(float dt, float unscaledDt) { Update(dt, unscaledDt); }

void Tweens::Update(float dt, float unscaledDt) {
  auto& live = detail::Live();
  // Tweens made by callbacks during this step start moving next step.
  const std::size_t n = live.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::shared_ptr<TweenCore> c = live[i];  // a copy: callbacks may grow the list
    if (c->owned || c->killed) continue;
    c->Advance(c->unscaled ? unscaledDt : dt);
  }
  // Removal waits until the loop is over, so the indices stay valid. Owned tweens leave too, kept
  // alive by their sequence's items.
  std::erase_if(live, [](const auto& c) { return c->killed || c->owned; });
}

void Tweens::KillAll(bool complete) {
  auto live = detail::Live();  // a copy: completion callbacks may make tweens
  for (auto& c : live)
    if (!c->owned) c->Kill(complete);
  // Killed tweens leave the list in the next step; erasing here could pull the list from under
  // a step that is running the callback which called us.
}

// Tweens inside a sequence are skipped and not counted, even when bound to target; a sequence is
// matched by its own target.
int Tweens::KillTweensOf(const Object* target, bool complete) {
  if (!target) return 0;
  auto live = detail::Live();
  int n = 0;
  for (auto& c : live)
    if (!c->owned && !c->killed && c->hasTarget && c->targetId == target) {
      c->Kill(complete);
      ++n;
    }
  return n;
}

int Tweens::ActiveCount() {
  int n = 0;
  // A tween whose target has died stays listed until the next step, so it is tested for here.
  for (auto& c : detail::Live())
    if (!c->owned && !c->killed && !c->TargetDead()) ++n;
  return n;
}

}  // namespace rb
