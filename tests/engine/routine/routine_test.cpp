// Routines: waits, nesting, stopping, and dying with their owner.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

using namespace rb;

namespace {

// Routines are started on a component and stop with it, so the tests need one that does nothing
// itself.
struct Host : Component {};

// Counts before it waits, so n is 1 as soon as the routine starts. The loop has no end of its own:
// only stopping it or its owner ends it.
Routine Count(int* n, float step) {
  for (;;) {
    ++*n;
    co_await WaitSeconds(step);
  }
}

// Each count follows a wait, so n shows how many times the child has been resumed.
Routine Child(int* n) {
  co_await NextFrame();
  ++*n;
  co_await NextFrame();
  ++*n;
}

Routine Parent(int* n, bool* after) {
  co_await Child(n);
  *after = true;
}

// The wait puts the throw into a later frame, where the routine is resumed by the engine and not
// by StartRoutine.
Routine Throws(int* n) {
  ++*n;
  co_await NextFrame();
  throw std::runtime_error("boom");
}

// The wait is a named local because awaiting it as a temporary is rejected, as the static_asserts
// below check.
Routine WaitsFor(bool* flag, bool* done) {
  auto set = WaitUntil([flag] { return *flag; });
  co_await set;
  *done = true;
}

TEST(RoutineTest, GameSecondsWaitsCountScaledTime) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  int n = 0;
  h->StartRoutine(Count(&n, 0.1f));
  EXPECT_EQ(n, 1);  // runs to its first wait at once
  e.RunFrames(10, 0.05f);  // 0.5 s
  // One count at the start and one for each 0.1 s in 0.5 s: 1 + 5 = 6.
  EXPECT_EQ(n, 6);
}

TEST(RoutineTest, OwnerDestroyedOrDisabledNeverResumes) {
  Engine e;
  GameObject* g = CreateObject("h");
  auto* h = g->AddComponent<Host>();
  int a = 0, b = 0;
  h->StartRoutine(Count(&a, 0.f));
  auto* h2 = CreateObject("h2")->AddComponent<Host>();
  h2->StartRoutine(Count(&b, 0.f));
  e.RunFrames(2);
  // Both counts are noted while the routines still run, so any later resume shows as a difference.
  int a0 = a, b0 = b;
  Destroy(g);
  h2->SetEnabled(false);
  e.RunFrames(5);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
  h2->SetEnabled(true);  // re-enabling does not revive a dead routine
  e.RunFrames(3);
  EXPECT_EQ(b, b0);
}

TEST(RoutineTest, DeactivatedObjectStopsItsRoutines) {
  Engine e;
  GameObject* parent = CreateObject("p");
  auto* h = CreateObject("c", &parent->transform())->AddComponent<Host>();
  int n = 0;
  h->StartRoutine(Count(&n, 0.f));
  // Only the parent is switched off, so the child's routine must stop because its object is no
  // longer active in the hierarchy.
  parent->SetActive(false);
  int n0 = n;
  e.RunFrames(3);
  EXPECT_EQ(n, n0);
}

TEST(RoutineTest, NestedRoutineResumesParentWhenItEnds) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  int n = 0;
  bool after = false;
  h->StartRoutine(Parent(&n, &after));
  e.RunFrames(1);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(after);
  // The child makes its second count and ends, which lets the parent go on and set the flag.
  e.RunFrames(2);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(after);
}

// A condition wait awaited as a temporary would be destroyed twice by GCC 12: it must not compile,
// while the same wait as a named local does.
template <class W>
concept AwaitableAsTemporary = requires(Routine::promise_type p, W w) { p.await_transform(std::move(w)); };
template <class W>
concept AwaitableAsLocal = requires(Routine::promise_type p, W& w) { p.await_transform(w); };
static_assert(!AwaitableAsTemporary<UntilWait>);
static_assert(AwaitableAsLocal<UntilWait>);
static_assert(AwaitableAsTemporary<Wait>);  // plain waits carry no predicate

TEST(RoutineTest, HandleStopsAndPredicateWaits) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  int n = 0;
  // The step of 0 makes the routine due again at each frame, so the count staying at 1 shows that
  // Stop took effect.
  RoutineHandle handle = h->StartRoutine(Count(&n, 0.f));
  EXPECT_TRUE(handle.IsRunning());
  handle.Stop();
  e.RunFrames(3);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(handle.IsRunning());

  bool flag = false, done = false;
  h->StartRoutine(WaitsFor(&flag, &done));
  e.RunFrames(3);
  EXPECT_FALSE(done);
  flag = true;
  e.RunFrames(1);
  EXPECT_TRUE(done);
}

TEST(RoutineTest, ExceptionEndsOnlyThatRoutineAndNamesTheOwner) {
  Engine e;
  auto* h = CreateObject("Thrower")->AddComponent<Host>();
  int bad = 0, good = 0;
  h->StartRoutine(Throws(&bad));
  // This routine shares its owner with the throwing one and has to keep counting after the
  // exception.
  h->StartRoutine(Count(&good, 0.f));
  int errors = Log::Count(LogLevel::Error);
  e.RunFrames(3);
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  EXPECT_NE(Log::Last().find("Thrower"), std::string::npos);
  EXPECT_NE(Log::Last().find("boom"), std::string::npos);
  EXPECT_GE(good, 3);
}

TEST(RoutineTest, EndOfFrameAndFixedStepWaits) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  std::vector<int> order;
  struct Probe : Component {
    std::vector<int>* order;
    void LateUpdate() override { order->push_back(1); }
  };
  auto* p = CreateObject("p")->AddComponent<Probe>();
  p->order = &order;
  // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
  // frame, while captures stay in the lambda object, which a suspended routine may outlive.
  auto eof = [](std::vector<int>* o) -> Routine {
    co_await WaitEndOfFrame();
    o->push_back(2);
  };
  e.RunFrames(1);
  // The first frame lets Probe run once, and its entry is dropped so that the list holds a single
  // frame.
  order.clear();
  h->StartRoutine(eof(&order));
  e.RunFrames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));  // after LateUpdate of the same frame

  int steps = 0;
  auto fixed = [](int* s) -> Routine {
    for (;;) {
      co_await WaitFixedStep();
      ++*s;
    }
  };
  h->StartRoutine(fixed(&steps));
  e.RunFrames(5, 0.04f);  // two physics steps per frame
  // Two steps in each of the 5 frames must resume the routine 10 times, so it may not be limited
  // to one resume per frame.
  EXPECT_EQ(steps, 10);
}

}  // namespace
