// Objects, components, lifecycle, references, destruction, transforms, events, time and random.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/FrameTimes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SeededRandom.h"
#include "engine/core/Time.h"

using namespace rb;

namespace {

// Points at the running fixture's list so that components created deep inside the engine can log
// to it. It is null outside CoreTest, and Log then records nothing.
std::vector<std::string>* g_calls = nullptr;

struct Recorder : Component {
  std::string tag;
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  void Log(const char* what) {
    if (g_calls) g_calls->push_back(tag + "." + what);
  }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
};

// Adds a Recorder to its object during its first Update.
struct Spawner : Component {
  // Limits the spawn to one; otherwise each Update would add another Recorder.
  bool spawned = false;
  void Update() override {
    if (!spawned) {
      spawned = true;
      gameObject().AddComponent<Recorder>("late");
    }
  }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  // Members are destroyed in reverse order, so calls goes before engine. Clearing the pointer
  // first keeps any callback during the engine's teardown from writing to a dead vector.
  void TearDown() override { g_calls = nullptr; }
  Engine engine;
  std::vector<std::string> calls;
};

TEST_F(CoreTest, LifecycleRunsInOrderAndStartPrecedesFirstUpdate) {
  GameObject* g = CreateObject("a");
  g->AddComponent<Recorder>();
  engine.RunFrames(2);
  Destroy(g);
  engine.RunFrames(1);
  // Three updates for two frames plus one: Destroy only marks the object, which still gets its
  // Update in the third frame before the sweep shuts it down.
  std::vector<std::string> want = {"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.Update",
                                   "r.Update", "r.OnDisable", "r.OnDestroy"};
  EXPECT_EQ(calls, want);
}

// Two components of one object destroyed in the same frame: both are shut down and neither is
// updated again (the second used to be freed along with the first and stay registered).
TEST_F(CoreTest, SiblingComponentsDestroyedTogetherAreBothShutDown) {
  GameObject* g = CreateObject("a");
  auto* a = g->AddComponent<Recorder>("a");
  auto* b = g->AddComponent<Recorder>("b");
  g->AddComponent<Recorder>("c");
  engine.RunFrames(1);
  // The first frame gets the Start calls out of the way, so the list below holds only what follows
  // the two Destroy calls.
  calls.clear();
  Destroy(a);
  Destroy(b);
  engine.RunFrames(2);
  // In the first of the two frames all three still update, then a and b are shut down in the order
  // they were destroyed. Only c is left for the second.
  std::vector<std::string> want = {"a.Update", "b.Update", "c.Update", "a.OnDisable", "a.OnDestroy",
                                   "b.OnDisable", "b.OnDestroy", "c.Update"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(g->GetComponents<Recorder>().size(), 1u);
}

TEST_F(CoreTest, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdate) {
  GameObject* g = CreateObject("a");
  g->AddComponent<Spawner>();
  // Frame 1 adds the Recorder, frame 2 runs its Start and first Update, frame 3 its second Update.
  engine.RunFrames(3);
  // Added mid-frame: Awake/OnEnable at once, Start then Update on the following frame.
  std::vector<std::string> want = {"late.Awake", "late.OnEnable", "late.Start", "late.Update", "late.Update"};
  EXPECT_EQ(calls, want);
}

TEST_F(CoreTest, InactiveObjectDefersAwakeAndDeactivationReachesChildren) {
  GameObject* parent = CreateObject("p");
  // The parent is switched off before the child exists, so the child is inactive through its
  // parent from the moment it is created.
  parent->SetActive(false);
  GameObject* child = CreateObject("c", &parent->transform());
  child->AddComponent<Recorder>("c");
  EXPECT_TRUE(calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  calls.clear();
  parent->SetActive(false);
  engine.RunFrames(1);
  // No Start or Update appears, because no frame ran while the child was active.
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable"}));
  // Deactivating a parent leaves the child's own flag alone; only the value combined over the
  // hierarchy turns false.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(CoreTest, RefReadsNullOnceTargetIsDestroyedAtFrameEnd) {
  GameObject* g = CreateObject("a");
  auto* r = g->AddComponent<Recorder>();
  Ref<GameObject> go(g);
  Ref<Recorder> comp(r);
  Ref<Transform> tr(&g->transform());
  Destroy(g);
  EXPECT_TRUE(go);  // still there until the sweep
  // The raw pointer may still be used here because the object lives until the sweep. After the
  // next frame only the Ref handles may be asked.
  EXPECT_TRUE(g->IsDestroying());
  engine.RunFrames(1);
  EXPECT_FALSE(go);
  EXPECT_EQ(comp.Get(), nullptr);
  EXPECT_EQ(tr.Get(), nullptr);
}

TEST_F(CoreTest, DelayedDestroyWaitsForGameTime) {
  GameObject* g = CreateObject("a");
  Ref<GameObject> go(g);
  Destroy(g, 0.5f);
  engine.RunFrames(10, 0.04f);  // 0.4 s
  EXPECT_TRUE(go);
  // Fifteen frames of 0.04 s make 0.6 s, past the 0.5 s delay.
  engine.RunFrames(5, 0.04f);
  EXPECT_FALSE(go);
}

TEST_F(CoreTest, DestroyingAComponentKeepsItsObject) {
  GameObject* g = CreateObject("a");
  auto* r = g->AddComponent<Recorder>();
  Destroy(r);
  engine.RunFrames(1);
  EXPECT_EQ(g->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "r.OnDestroy"), calls.end());
}

TEST_F(CoreTest, SceneLoadReplacesObjectsButKeepsSurvivors) {
  // The builder runs as part of the scene load, so the object it creates belongs to the new scene
  // and must be there after the swap.
  engine.scenes().RegisterBuilder("empty", [](Scene&) { CreateObject("fresh"); });
  GameObject* keep = CreateObject("keep");
  keep->DontDestroyOnLoad();
  Ref<GameObject> old(CreateObject("old"));
  engine.scenes().LoadScene("empty");
  EXPECT_TRUE(old);  // takes effect at the end of the frame
  engine.RunFrames(1);
  EXPECT_FALSE(old);
  EXPECT_NE(engine.Find("keep"), nullptr);
  EXPECT_NE(engine.Find("fresh"), nullptr);
}

TEST(TransformTest, HierarchyPointsAndSiblings) {
  Engine e;
  GameObject* p = CreateObject("p");
  p->transform().SetPosition({1, 2, 3});
  p->transform().SetRotation(EulerToQuat({0, 90, 0}));
  p->transform().SetLocalScale({2, 2, 2});
  GameObject* c = CreateObject("c", &p->transform());
  // Traced through the parent: scale 2 makes (0, 0, 1) into (0, 0, 2), yaw 90 turns that into (2,
  // 0, 0), and adding the position (1, 2, 3) gives (3, 2, 3).
  c->transform().SetLocalPosition({0, 0, 1});
  // Yaw 90 turns +Z (forward) towards +X (right) in a left-handed world.
  glm::vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 3.f, 1e-5f);
  EXPECT_NEAR(w.y, 2.f, 1e-5f);
  EXPECT_NEAR(w.z, 3.f, 1e-5f);
  glm::vec3 back = p->transform().InverseTransformPoint(w);
  EXPECT_NEAR(back.z, 1.f, 1e-5f);

  // Reparenting keeps the world pose.
  c->transform().SetParent(nullptr);
  EXPECT_NEAR(c->transform().position().x, 3.f, 1e-5f);
  // The child inherited its scale of 2 from the parent, so detaching has to write that into its
  // own local scale.
  EXPECT_NEAR(c->transform().lossyScale().x, 2.f, 1e-5f);

  GameObject* a = CreateObject("a", &p->transform());
  GameObject* b = CreateObject("b", &p->transform());
  // The earlier child was detached, so a and b are the only children, at 0 and 1. Moving b to the
  // front pushes a to index 1.
  b->transform().SetSiblingIndex(0);
  EXPECT_EQ(p->transform().GetChild(0), &b->transform());
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
  EXPECT_EQ(p->transform().Find("a"), &a->transform());

  GameObject* eye = CreateObject("eye");
  // Looking from the origin along -Z is a half turn, so the right-hand side flips to -X as well.
  eye->transform().LookAt({0, 0, -5});
  glm::vec3 f = eye->transform().forward();
  EXPECT_NEAR(f.z, -1.f, 1e-5f);
  EXPECT_NEAR(eye->transform().right().x, -1.f, 1e-5f);
  // The round trip uses a pitch far from 90 degrees, where different Euler angles can describe the
  // same rotation.
  glm::vec3 euler = QuatToEuler(EulerToQuat({10, 20, 30}));
  EXPECT_NEAR(euler.x, 10.f, 1e-3f);
  EXPECT_NEAR(euler.y, 20.f, 1e-3f);
  EXPECT_NEAR(euler.z, 30.f, 1e-3f);
}

TEST(EventTest, RaiseUsesTheListenersSubscribedWhenItBegan) {
  Event<int> ev;
  std::vector<std::string> seen;
  // Declared before the first listener because that lambda captures it by reference; the real
  // handle is only assigned once the second listener has been added.
  Event<int>::Handle second = 0;
  ev.Add([&](int v) {
    seen.push_back("first" + std::to_string(v));
    ev.Remove(second);                                         // removed mid-raise: still called this time
    ev.Add([&](int w) { seen.push_back("late" + std::to_string(w)); });  // added mid-raise: next time
  });
  second = ev.Add([&](int v) { seen.push_back("second" + std::to_string(v)); });
  ev.Raise(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"first1", "second1"}));
  seen.clear();
  // The first listener runs its body again: it removes a handle that is already gone, which must
  // do no harm, and adds another late listener that this raise does not reach.
  ev.Raise(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"first2", "late2"}));
}

struct Listener {
  int hits = 0;
  void On(int) { ++hits; }
};

TEST(EventTest, MemberBindingsCompareEqualForRemoval) {
  Event<int> ev;
  Listener a, b;
  ev.Add(&a, &Listener::On);
  ev.Add(&b, &Listener::On);
  EXPECT_TRUE(ev.Contains(&a, &Listener::On));
  // A binding is identified by object and method together, so removing the one for a must leave b
  // subscribed although both use the same method.
  ev.Remove(&a, &Listener::On);
  ev.Raise(0);
  EXPECT_EQ(a.hits, 0);
  EXPECT_EQ(b.hits, 1);
}

// A component that subscribed and was destroyed without unsubscribing is never called again (it
// used to be called through a dangling pointer), and its binding is dropped.
TEST(EventTest, BindingsOnDestroyedObjectsAreSkippedWithoutARemove) {
  Engine e;
  struct Forgetful : Component {
    // The counter lives outside the component, so it can still be read after the component has
    // been freed.
    int* hits = nullptr;
    void On(int) { ++*hits; }
  };
  Event<int> ev;
  int hits = 0, kept = 0;
  auto* gone = CreateObject("gone")->AddComponent<Forgetful>();
  auto* stays = CreateObject("stays")->AddComponent<Forgetful>();
  gone->hits = &hits;
  stays->hits = &kept;
  ev.Add(gone, &Forgetful::On);
  ev.Add(stays, &Forgetful::On);
  ev.Raise(0);
  Destroy(&gone->gameObject());
  e.RunFrames(1);  // freed by the sweep
  ev.Raise(0);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(kept, 2);
  // Counting the bindings shows that the dead one was taken out of the list and not merely passed
  // over.
  EXPECT_EQ(ev.Count(), 1u);
}

TEST(EventTest, ConnectionRemovesItsListenerAndOutlivesItsEvent) {
  Event<> ev;
  int calls = 0;
  {
    // The inner block ends the connection's life before the third raise. By then the subscription
    // belongs to moved, and the emptied c must not disturb it when it is destroyed.
    Connection c = ev.Connect([&] { ++calls; });
    ev.Raise();
    Connection moved = std::move(c);  // the move carries the subscription
    EXPECT_FALSE(c.connected());
    EXPECT_TRUE(moved.connected());
    ev.Raise();
  }
  ev.Raise();
  EXPECT_EQ(calls, 2) << "gone with its owner";
  EXPECT_EQ(ev.Count(), 0u);

  Connection late;
  {
    // Here the lifetimes are reversed: the event dies first, and the connection has to find that
    // out without touching it.
    Event<> shortLived;
    late = shortLived.Connect([&] { ++calls; });
  }
  EXPECT_FALSE(late.connected());
  late.Disconnect();  // the event is gone: nothing to do, nothing touched
}

TEST(TimeTest, FixedStepsFollowScaledTimeAndTheDeltaIsCapped) {
  Engine e;
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = CreateObject("c")->AddComponent<Counter>();
  // A frame of zero length lets the component start without adding any time to the fixed-step
  // count.
  e.RunFrames(1, 0.f);  // start
  e.RunFrames(10, 0.04f);
  // 10 frames of 0.04 s are 0.4 s, which makes 20 steps of 0.02 s. At half speed the same frames
  // add only 10 more.
  EXPECT_EQ(c->fixed, 20);
  Time::timeScale = 0.5f;
  e.RunFrames(10, 0.04f);
  EXPECT_EQ(c->fixed, 30);
  Time::timeScale = 1.f;
  e.Frame(5.f);  // a stall: at most maximumDeltaTime of simulation
  // Uncapped, a 5 s frame would run 250 steps; the bound allows at most 17 for it.
  EXPECT_LE(c->fixed, 30 + 17);
  EXPECT_NEAR(Time::deltaTime, Time::maximumDeltaTime, 1e-6f);
  // 1 + 10 + 10 + 1 frames: those with zero or scaled time count like the others.
  EXPECT_EQ(Time::frameCount, 22);
}

TEST(FrameTimesTest, PhasesAddUpInsideTheFrameAndStartAfreshEachFrame) {
  Engine e;
  struct Collector : Component {
    bool collect = true;
    void Update() override {
      if (!collect) return;
      PhaseTimer t(FramePhase::Meshing);
      // Volatile keeps the compiler from removing the loop, so the timer has real work to measure.
      volatile double x = 0;
      for (int i = 0; i < 20000; ++i) x = x + i;
    }
  };
  auto* c = CreateObject("c")->AddComponent<Collector>();
  e.RunFrames(2);
  const FrameTimes& f = e.lastFrameTimes();
  EXPECT_GT(f[FramePhase::Meshing], 0.0);
  EXPECT_GE(f[FramePhase::Scripts], f[FramePhase::Meshing]);  // meshing runs inside a script
  // Meshing is left out of the sum because its time already lies within Scripts and would be
  // counted twice.
  double exclusive = 0;
  for (FramePhase p : {FramePhase::Physics, FramePhase::Scripts, FramePhase::Render, FramePhase::UI, FramePhase::Other})
    exclusive += f[p];
  EXPECT_LE(exclusive, f.total);
  for (const char* name : {"physics", "scripts", "meshing", "render", "ui"})
    EXPECT_NE(f.Describe().find(name), std::string::npos) << f.Describe();
  c->collect = false;
  e.RunFrames(1);
  // An exact zero shows that nothing is carried over from the frame before.
  EXPECT_EQ(e.lastFrameTimes()[FramePhase::Meshing], 0.0);
}

TEST(MathTest, RoundHalfEvenAndRandomBounds) {
  struct Case {
    double in;
    int out;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and negative values mirror
  // this. The last two cases are no ties and go to the nearest integer.
  for (Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.51, 3}})
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;

  Random::Seed(7);
  bool sawLow = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);  // upper bound excluded
    // The asserts alone would also pass if 0 were never drawn; this shows that the lower bound is
    // included.
    sawLow |= v == 0;
    float f = Random::Range(1.f, 2.f);
    ASSERT_GE(f, 1.f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(sawLow);
  // With equal bounds the exclusive upper limit leaves nothing to choose from, and the start is
  // returned.
  EXPECT_EQ(Random::Range(5, 5), 5);
  Random::Seed(42);
  int a = Random::Range(0, 1000000);
  Random::Seed(42);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

}  // namespace

// The seeded generator's draws are fixed by its documented algorithm, not by the standard
// library: these values were computed from that description by an independent script.
TEST(SeededRandom, DrawsAreFixedForASeed) {
  EXPECT_EQ(SeededRandom(0).NextU64(), 0xe220a8397b1dcdafull);
  EXPECT_EQ(SeededRandom(42).NextU64(), 0xbdd732262feb6e95ull);
  struct Case {
    std::int64_t seed;
    int lo, hi;
    std::vector<int> draws;
  };
  // The cases cover a negative seed, a range that crosses zero and one whose width is the largest
  // int, where careless arithmetic would overflow.
  for (const Case& c : {Case{42, 0, 10, {3, 1, 8, 4, 0, 2, 5, 8}}, Case{-7, -5, 5, {-3, -1, 0, -5, -2, -4}},
                        Case{2147483647, 0, 2147483647, {1779349812, 829133950, 1054056408}}}) {
    SeededRandom r(c.seed);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.draws.size(); ++i) got.push_back(r.Range(c.lo, c.hi));
    EXPECT_EQ(got, c.draws) << "seed " << c.seed;
  }
  SeededRandom r(5);
  EXPECT_EQ(r.Range(3, 3), 3);  // an empty range gives its start
  // Reseeding starts the same sequence again; every value of a small range comes up.
  std::vector<int> seen(6, 0);
  r.Seed(9);
  int first = r.Range(0, 6);
  // 600 draws over 6 values average 100 each, so more than 60 is a loose bound. The seed is fixed,
  // so the outcome is the same on each run.
  for (int i = 0; i < 600; ++i) ++seen[r.Range(0, 6)];
  for (int n : seen) EXPECT_GT(n, 60);
  r.Seed(9);
  EXPECT_EQ(r.Range(0, 6), first);
  for (int i = 0; i < 1000; ++i) {
    float v = r.Value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
  }
}
