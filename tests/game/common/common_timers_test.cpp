// Timers and waits die with their owning component; pool rotation; singletons across loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "game/common/Commons.h"
#include "game/common/Pool.h"
#include "game/common/Singleton.h"

using namespace rb;

namespace {

// An empty component whose only use is to own timers, so that their life can be tied to it.
struct Host : Component {};

// Each run covers 30 * 0.05 = 1.5 s, well past the 0.5 s delays. With the time scale at 0 the
// unscaled timeout and the next-frame call still fire, while the scaled one waits for the second
// run. The counts that stay at 1 show that nothing repeats.
TEST(CommonsTest, TimeoutsFireOnceAfterTheirDelay) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  int game = 0, real = 0, next = 0, until = 0;
  bool flag = false;
  Commons::SetTimeout(h, [&] { ++game; }, 0.5f);
  Commons::SetTimeoutUnscaledTime(h, [&] { ++real; }, 0.5f);
  Commons::WaitNextFrame(h, [&] { ++next; });
  Commons::WaitUntil(h, [&] { return flag; }, [&] { ++until; });
  Time::timeScale = 0.f;  // game time stops; real time does not
  e.RunFrames(30, 0.05f);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(until, 0);
  Time::timeScale = 1.f;
  flag = true;
  e.RunFrames(30, 0.05f);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(until, 1);
}

// There is no call at time zero: after 0.2 s the count is still 0, and by 1.0 s the calls due at
// 0.25, 0.5, 0.75 and 1.0 s make four.
TEST(CommonsTest, IntervalFirstCallsAfterOneFullDelayAndStopsWithHandle) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  int n = 0;
  RoutineHandle handle = Commons::SetInterval(h, [&] { ++n; }, 0.25f);
  e.RunFrames(4, 0.05f);  // 0.2 s
  EXPECT_EQ(n, 0);
  e.RunFrames(16, 0.05f);  // 1.0 s in total
  EXPECT_EQ(n, 4);
  handle.Stop();
  e.RunFrames(20, 0.05f);
  EXPECT_EQ(n, 4);
}

TEST(CommonsTest, RandomIntervalStaysWithinDeviation) {
  Engine e;
  auto* h = CreateObject("h")->AddComponent<Host>();
  std::vector<float> at;
  Commons::SetRandomInterval(h, [&] { at.push_back(Time::time); }, 1.f, 0.5f);
  e.RunFrames(600, 0.01f);  // 6 s: between 4 and 12 calls
  ASSERT_GE(at.size(), 4u);
  float prev = 0.f;
  for (float t : at) {
    EXPECT_GE(t - prev, 0.5f - 0.02f);
    EXPECT_LE(t - prev, 1.5f + 0.02f);
    prev = t;
  }
}

// Covers disabling the component, deactivating its object, destroying it, and starting a timer on
// an owner that is already disabled.
TEST(CommonsTest, TimerWhoseOwnerIsDisabledOrDestroyedNeverFires) {
  Engine e;
  GameObject* a = CreateObject("disabled");
  GameObject* b = CreateObject("deactivated");
  GameObject* c = CreateObject("destroyed");
  auto* ha = a->AddComponent<Host>();
  auto* hb = b->AddComponent<Host>();
  auto* hc = c->AddComponent<Host>();
  int fired = 0;
  for (Component* h : {static_cast<Component*>(ha), static_cast<Component*>(hb), static_cast<Component*>(hc)}) {
    Commons::SetTimeout(h, [&] { ++fired; }, 0.3f);
    Commons::SetInterval(h, [&] { ++fired; }, 0.3f);
  }
  auto* off = CreateObject("off already")->AddComponent<Host>();
  off->SetEnabled(false);
  Commons::SetTimeout(off, [&] { ++fired; }, 0.1f);
  // Only 0.1 s passes, so the 0.3 s timers are still pending when their owners are switched off
  // below.
  e.RunFrames(2, 0.05f);
  ha->SetEnabled(false);
  b->SetActive(false);
  Destroy(c);
  e.RunFrames(10, 0.05f);
  // Coming back does not revive them.
  ha->SetEnabled(true);
  b->SetActive(true);
  off->SetEnabled(true);
  // Another second is enough for any timer that had merely been paused to run out and show up in
  // the count.
  e.RunFrames(20, 0.05f);
  EXPECT_EQ(fired, 0);
}

TEST(CommonsTest, DestroyAllChildRemovesEveryChild) {
  Engine e;
  GameObject* parent = CreateObject("parent");
  // Ref turns false once its object is destroyed, so the children can be checked after the frame
  // without touching dead pointers.
  std::vector<Ref<GameObject>> kids;
  for (int i = 0; i < 3; ++i) kids.emplace_back(CreateObject("kid" + std::to_string(i), &parent->transform()));
  Commons::DestroyAllChild(parent);
  e.RunFrames(1);
  for (auto& k : kids) EXPECT_FALSE(k);
  EXPECT_TRUE(Ref<GameObject>(parent));
  EXPECT_TRUE(parent->transform().children().empty());
}

// The bar is reached only through a getter and a setter. With true the fill moves x and leaves y
// at 1; with false it moves y and sets x to 1. The first check falls at 0.25 s of a 0.5 s fill, so
// x must lie strictly between 0 and 0.6.
TEST(CommonsTest, FillKeepSliceMovesTheAnchorToThePercent) {
  Engine e;
  auto* h = CreateObject("bar")->AddComponent<Host>();
  glm::vec2 anchor(0.f, 1.f);
  FillKeepSliceTarget bar{h, [&] { return anchor; }, [&](glm::vec2 v) { anchor = v; }};
  Commons::SetFillKeepSlice(bar, 0.6f, true, 0.5f);
  e.RunFrames(5, 0.05f);
  EXPECT_GT(anchor.x, 0.f);
  EXPECT_LT(anchor.x, 0.6f);
  e.RunFrames(10, 0.05f);
  EXPECT_FLOAT_EQ(anchor.x, 0.6f);
  EXPECT_FLOAT_EQ(anchor.y, 1.f);
  Commons::SetFillKeepSlice(bar, 0.25f, false, 0.f);
  e.RunFrames(2, 0.05f);
  EXPECT_EQ(anchor, glm::vec2(1.f, 0.25f));
}

// --- Pool ------------------------------------------------------------------------------------

struct Counter {
  // Serves as both the name suffix and the count of objects made, so a test can check order and
  // spot unwanted creation.
  int made = 0;
  GameObject* Make() {
    GameObject* g = CreateObject("copy" + std::to_string(made++));
    g->AddComponent<PoolableObject>();
    return g;
  }
};

// A rotating pool queues an object again as it hands it out, so the fourth Get returns copy0 even
// though it is still in use. Callers must accept that an active object can be taken back.
TEST(PoolTest, AutoReturnHandsObjectsOutInRotation) {
  Engine e;
  Counter c;
  Pool pool;
  pool.Init([&] { return c.Make(); }, 3, 100, true, true);
  ASSERT_EQ(c.made, 3);
  std::vector<std::string> order;
  for (int i = 0; i < 7; ++i) {
    GameObject* g = pool.Get();
    EXPECT_TRUE(g->activeSelf());
    order.push_back(g->name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"copy0", "copy1", "copy2", "copy0", "copy1", "copy2", "copy0"}));
  EXPECT_EQ(c.made, 3);
  // ReturnToPool does nothing for a rotating pool: the queue keeps its three entries.
  pool.Get()->GetComponent<PoolableObject>()->ReturnToPool();
  EXPECT_EQ(pool.QueuedCount(), 3u);
}

// With nothing made up front, the first Get creates an object; that one then fills the rotation
// alone, so each later Get returns it again.
TEST(PoolTest, EmptyAutoReturnPoolMakesOneObjectAndReusesIt) {
  Engine e;
  Counter c;
  Pool pool;
  pool.Init([&] { return c.Make(); }, 0, 100, true, true);
  GameObject* first = pool.Get();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.Get(), first);
  EXPECT_EQ(c.made, 1);
}

// With both options off, an empty queue gives nullptr, which callers must handle. ReturnToPool
// deactivates the object and queues it, making it the next one handed out.
TEST(PoolTest, WithoutAutoReturnOrExpandRunsDryUntilReturned) {
  Engine e;
  Counter c;
  Pool pool;
  pool.Init([&] { return c.Make(); }, 2, 100, false, false);
  EXPECT_TRUE(pool.Get()->activeSelf());
  GameObject* b = pool.Get();
  EXPECT_EQ(pool.Get(), nullptr);
  b->GetComponent<PoolableObject>()->ReturnToPool();
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), nullptr);
  EXPECT_EQ(c.made, 2);
}

// The live original serves as a model only and is never handed out itself. Each copy's
// PoolableObject is linked to the pool it came from.
TEST(PoolTest, CopiesALiveObjectAndSkipsCopiesDestroyedElsewhere) {
  Engine e;
  GameObject* original = CreateObject("spark");
  original->AddComponent<PoolableObject>();
  Pool pool;
  pool.Init(*original, 2, 100, true, true);
  GameObject* a = pool.Get();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, original);
  EXPECT_EQ(a->GetComponent<PoolableObject>()->pool.Get(), &pool);
  GameObject* b = pool.Get();
  Destroy(b);  // say, an effect that removed itself
  e.RunFrames(1);
  // After two Gets the rotation is a, then the destroyed b. This call takes a; the next meets b
  // first, skips it and returns a again.
  EXPECT_EQ(pool.Get(), a);
  EXPECT_EQ(pool.Get(), a);
}

// --- Singleton -------------------------------------------------------------------------------

struct Panel : Singleton<Panel> {
  int woke = 0;
  void Awake() override {
    if (!ClaimInstance()) return;
    ++woke;
  }
};

TEST(SingletonTest, SecondCopyFromANewSceneDestroysItself) {
  Engine e;
  e.scenes().SetBuildList({"menu", "room"});
  e.scenes().RegisterBuilder("room", [](Scene&) { CreateObject("panel copy")->AddComponent<Panel>(); });
  GameObject* first = CreateObject("panel");
  auto* p = first->AddComponent<Panel>();
  e.RunFrames(1);
  ASSERT_EQ(Panel::Instance(), p);
  EXPECT_EQ(first->scene(), &e.persistentScene());

  // Index 1 is "room" in the build list, whose builder creates a second panel. The first one
  // survives the load because it sits in the persistent scene.
  e.scenes().LoadScene(1);
  e.RunFrames(2);
  EXPECT_EQ(Panel::Instance(), p);
  EXPECT_EQ(p->woke, 1);
  EXPECT_EQ(e.Find("panel copy"), nullptr);
  EXPECT_NE(e.Find("panel"), nullptr);

  Destroy(first);
  e.RunFrames(1);
  // Destroying the holder also clears the instance, so no stale pointer is left behind.
  EXPECT_EQ(Panel::Instance(), nullptr);
}

}  // namespace
