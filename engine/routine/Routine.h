#pragma once
// Routines: work that waits across frames, written as C++20 coroutines.
//
//   Routine Blink(Light* l) {
//     for (;;) { l->enabled = !l->enabled; co_await WaitSeconds(0.5f); }
//   }
//   component->StartRoutine(Blink(light));
//
// GCC 12 destroys a capturing lambda written inside a co_await expression twice, so a wait on a
// condition must be a named local:  auto ready = WaitUntil([ref] { return !ref; }); co_await ready;
// Awaiting WaitUntil(...) or WaitWhile(...) directly does not compile.
//
// A routine dies without resuming when its component is destroyed or disabled, when its object
// is deactivated or when its handle is stopped. An exception thrown inside ends that routine
// only and is logged with the owner's name.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace rb {

class Component;
struct RoutineState;
struct UntilWait;

enum class RoutinePhase { FixedStep, Update, EndOfFrame };

enum class WaitKind { NextFrame, GameSeconds, RealSeconds, EndOfFrame, FixedStep, Until, Routine, None };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::function<bool()> predicate;
    std::shared_ptr<RoutineState> child;
    std::exception_ptr error;
    std::weak_ptr<RoutineState> state;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // co_await of another routine: runs it on the same owner and resumes when it ends.
    struct SubAwaiter {
      std::coroutine_handle<promise_type> sub;
      bool await_ready() const noexcept { return false; }
      bool await_suspend(std::coroutine_handle<promise_type> h);
      void await_resume() const noexcept {}
    };
    SubAwaiter await_transform(Routine sub);
    template <class A>
    A&& await_transform(A&& a) {
      return std::forward<A>(a);
    }
    // A condition wait is awaited only as a named local (see the top of this file).
    void await_transform(UntilWait&&) = delete;
    UntilWait& await_transform(UntilWait& w) { return w; }
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  std::coroutine_handle<promise_type> Release() {
    auto h = h_;
    h_ = {};
    return h;
  }

 private:
  std::coroutine_handle<promise_type> h_;
};

inline Routine::promise_type::SubAwaiter Routine::promise_type::await_transform(Routine sub) {
  return SubAwaiter{sub.Release()};
}

// A waiting condition; awaiting it records what the routine waits for.
struct Wait {
  WaitKind kind;
  double amount = 0.0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};

inline Wait NextFrame() { return {WaitKind::NextFrame}; }
inline Wait WaitSeconds(float s) { return {WaitKind::GameSeconds, s}; }
inline Wait WaitRealSeconds(float s) { return {WaitKind::RealSeconds, s}; }
inline Wait WaitEndOfFrame() { return {WaitKind::EndOfFrame}; }
inline Wait WaitFixedStep() { return {WaitKind::FixedStep}; }
// A wait on a condition: its own type so that a routine cannot await it as a temporary.
struct UntilWait : Wait {};
inline UntilWait WaitUntil(std::function<bool()> pred) { return {{WaitKind::Until, 0.0, std::move(pred)}}; }
inline UntilWait WaitWhile(std::function<bool()> pred) {
  return {{WaitKind::Until, 0.0, [p = std::move(pred)] { return !p(); }}};
}

class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const;
  void Stop();

 private:
  std::weak_ptr<RoutineState> state_;
};

struct RoutineState {
  std::coroutine_handle<Routine::promise_type> handle;
  Component* owner = nullptr;
  std::weak_ptr<char> ownerToken;
  std::string ownerName;
  RoutineState* parent = nullptr;  // waiting for this one to finish
  bool done = false;
  bool running = false;
  ~RoutineState();
};

class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineHandle Start(Component* owner, Routine r);
  void StopAll(Component* owner);
  void Run(RoutinePhase phase);
  std::size_t Count() const { return list_.size(); }

  // Internal: starts a nested routine (runs it to its first wait at once).
  std::shared_ptr<RoutineState> StartChild(RoutineState* parent, std::coroutine_handle<Routine::promise_type> h);

 private:
  void Resume(const std::shared_ptr<RoutineState>& s);
  void Finish(RoutineState& s);
  std::vector<std::shared_ptr<RoutineState>> list_;
};

}  // namespace rb
