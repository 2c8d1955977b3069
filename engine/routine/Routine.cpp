/*
 * Runs coroutines in steps across frames. Starting one wraps its handle in a shared RoutineState,
 * adds it to list_ and resumes it up to its first wait. Awaiting a Wait records the condition in
 * the promise; Run later tests it against the phase it is given and resumes the routines that are
 * ready. Stopping only sets done: Run skips such entries and drops them at its end, and the
 * coroutine frame is destroyed with the last reference to its state.
 */
#include "engine/routine/Routine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace rb {
namespace {
// A routine stops as soon as its owner is marked for destruction, disabled or deactivated.
bool OwnerGone(const RoutineState& s) {
  // Without an owner a routine runs until it ends or is stopped. The token is tested before the
  // pointer is used, since an expired token means the component can no longer be asked.
  if (!s.owner) return false;
  if (s.ownerToken.expired()) return true;
  return s.owner->IsDestroying() || s.owner->gameObject().IsDestroying() || !s.owner->isActiveAndEnabled();
}
}  // namespace

RoutineState::~RoutineState() {
  if (handle) handle.destroy();
}

void Wait::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  auto& p = h.promise();
  p.wait = kind;
  p.predicate = predicate;
  // The delay becomes an absolute time when the wait begins: WaitSeconds(0.5f) awaited at time 2.0
  // sets until to 2.5.
  if (kind == WaitKind::GameSeconds) p.until = Time::time + amount;
  if (kind == WaitKind::RealSeconds) p.until = Time::unscaledTime + amount;
}

bool Routine::promise_type::SubAwaiter::await_suspend(std::coroutine_handle<promise_type> h) {
  auto st = h.promise().state.lock();
  if (!st || !Engine::Exists()) return false;
  auto child = Engine::Get().routines().StartChild(st.get(), sub);
  // The child's state owns the frame from here on, so the awaiter gives up its handle.
  sub = {};
  if (!child || child->done) return false;  // finished at once: carry on without suspending
  h.promise().wait = WaitKind::Routine;
  // Holding the child keeps its done flag readable after Run has dropped it from list_.
  h.promise().child = child;
  return true;
}

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && !s->done;
}
void RoutineHandle::Stop() {
  if (auto s = state_.lock()) {
    s->done = true;
  }
}

RoutineScheduler::~RoutineScheduler() = default;

RoutineHandle RoutineScheduler::Start(Component* owner, Routine r) {
  auto h = r.Release();
  if (!h) return {};
  auto s = std::make_shared<RoutineState>();
  s->handle = h;
  s->owner = owner;
  if (owner) {
    s->ownerToken = owner->AliveToken();
    s->ownerName = owner->name();
  }
  // The link back is weak because the state owns the frame that holds this promise; a shared
  // pointer would keep both alive forever.
  h.promise().state = s;
  // Returning here drops the only reference to the state, which destroys the frame before any of
  // the routine's body has run.
  if (owner && !owner->isActiveAndEnabled()) {
    Log::Warning("routine not started: '", s->ownerName, "' is inactive");
    return {};
  }
  list_.push_back(s);
  Resume(s);  // runs to its first wait at once
  return RoutineHandle(s);
}

std::shared_ptr<RoutineState> RoutineScheduler::StartChild(RoutineState* parent,
                                                         std::coroutine_handle<Routine::promise_type> h) {
  if (!h) return nullptr;
  auto s = std::make_shared<RoutineState>();
  s->handle = h;
  s->owner = parent->owner;
  s->ownerToken = parent->ownerToken;
  s->ownerName = parent->ownerName;
  s->parent = parent;
  h.promise().state = s;
  list_.push_back(s);
  Resume(s);
  return s;
}

void RoutineScheduler::StopAll(Component* owner) {
  for (auto& s : list_)
    if (s->owner == owner) s->done = true;
}

void RoutineScheduler::Finish(RoutineState& s) {
  s.done = true;
  // Wake a parent that waits for this routine: it resumes at its next check.
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
  if (s->done || s->running) return;
  if (OwnerGone(*s)) {
    s->done = true;
    return;
  }
  auto& p = s->handle.promise();
  // With the old condition cleared, a routine that suspends without recording a new one is resumed
  // in the next Update.
  p.wait = WaitKind::None;
  p.child.reset();
  // While this is set, a nested Resume returns at once and Run keeps the entry in list_ even if it
  // is stopped.
  s->running = true;
  s->handle.resume();
  s->running = false;
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      Log::Error("routine of '", s->ownerName, "' failed: ", e.what());
    } catch (...) {
      Log::Error("routine of '", s->ownerName, "' failed with an unknown exception");
    }
    s->done = true;
    return;
  }
  if (s->handle.done()) Finish(*s);
}

void RoutineScheduler::Run(RoutinePhase phase) {
  // Routines started during this pass wait for the next one, having already run to their first
  // wait.
  std::size_t n = list_.size();
  for (std::size_t i = 0; i < n && i < list_.size(); ++i) {
    // A copy, because resuming may append to list_ and move its elements.
    auto s = list_[i];
    if (s->done || s->running) continue;
    if (OwnerGone(*s)) {
      s->done = true;
      continue;
    }
    auto& p = s->handle.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::FixedStep: ready = phase == RoutinePhase::FixedStep; break;
      case WaitKind::EndOfFrame: ready = phase == RoutinePhase::EndOfFrame; break;
      case WaitKind::NextFrame: ready = phase == RoutinePhase::Update; break;
      case WaitKind::None: ready = phase == RoutinePhase::Update; break;
      // The small tolerance absorbs rounding in the clock: with until at 2.5, a time of 2.4999995
      // already counts.
      case WaitKind::GameSeconds: ready = phase == RoutinePhase::Update && Time::time >= p.until - 1e-6; break;
      case WaitKind::RealSeconds: ready = phase == RoutinePhase::Update && Time::unscaledTime >= p.until - 1e-6; break;
      case WaitKind::Until: ready = phase == RoutinePhase::Update && (!p.predicate || p.predicate()); break;
      case WaitKind::Routine: ready = !p.child || p.child->done; break;
    }
    if (ready) Resume(s);
  }
  // A stopped parent takes its children with it.
  for (auto& s : list_)
    if (!s->done && s->parent) {
      // Parents enter list_ before their children, so one pass also reaches a child's own
      // children.
      bool parentAlive = false;
      for (auto& q : list_)
        if (q.get() == s->parent) { parentAlive = !q->done; break; }
      if (!parentAlive) s->done = true;
    }
  list_.erase(std::remove_if(list_.begin(), list_.end(), [](const std::shared_ptr<RoutineState>& s) {
                return s->done && !s->running;
              }),
              list_.end());
}

}  // namespace rb
