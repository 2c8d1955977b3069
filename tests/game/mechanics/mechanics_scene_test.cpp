// Scene pieces: the one-of chooser, the floor under a room that takes away what falls out, the
// tracker of thrown objects and the glitching light.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "game/common/GameLayers.h"
#include "game/mechanics/GlitchLighting.h"
#include "game/mechanics/OneOfThem.h"
#include "game/mechanics/Tracker.h"
#include "game/mechanics/UnderLayer.h"
#include "tests/game/VoxelObjectFixture.h"

using namespace rb;

namespace {

// Runs scene components frame by frame and checks what they leave behind: which objects survive,
// which are switched off, what was reported and how a light looks. Each test builds its objects
// through the Pieces fixture, advances time with Frames and only then reads state, because
// removals and contacts need frames to take effect. Seconds become frame counts by dividing by
// kDt, so 2 s is 100 frames, which holds only while the fixture steps by the same amount.
constexpr float kDt = 0.02f;

// Counts wake-ups, so a test can tell an object that never woke from one switched off later.
struct Wakes : Component {
  // One counter is shared by every instance, so it must be zeroed before each measurement.
  static inline int count = 0;
  void Awake() override { ++count; }
};

class Pieces : public rbtest::VoxelObjectTest {
 protected:
  void SetUp() override {
    VoxelObjectTest::SetUp();
    Physics::LoadLayers();
    Wakes::count = 0;
  }
  GameObject* Body(const char* name, glm::vec3 at, int layer = layers::RigidWithNonDestruct) {
    GameObject* g = CreateObject(name);
    g->layer = layer;
    g->transform().SetPosition(at);
    g->AddComponent<BoxCollider>();
    g->AddComponent<Rigidbody>();
    return g;
  }
  // The box is 20 thick and centred on y, so KillFloor(-30) spans -40 to -20. At 0.02 s a step, a
  // body would have to fall faster than 1000 units/s to pass through it between two steps.
  UnderLayer* KillFloor(float y) {
    GameObject* g = CreateObject("under");
    g->layer = layers::Trigger;
    g->transform().SetPosition({0.f, y, 0.f});
    auto* box = g->AddComponent<BoxCollider>();
    box->SetSize({400.f, 20.f, 400.f});
    box->SetTrigger(true);
    return g->AddComponent<UnderLayer>();
  }
};

TEST_F(Pieces, OneOfThemKeepsExactlyOneChildAndTheOthersNeverWake) {
  std::map<std::string, int> kept;
  for (int round = 0; round < 30; ++round) {
    GameObject* parent = CreateObject("choice");
    // The parent stays inactive while it is filled; under an active parent the children would wake
    // before the chooser exists.
    parent->SetActive(false);
    for (const char* n : {"a", "b", "c"}) CreateObject(n, &parent->transform())->AddComponent<Wakes>();
    auto* one = parent->AddComponent<OneOfThem>();
    Wakes::count = 0;
    parent->SetActive(true);
    EXPECT_EQ(Wakes::count, 1) << "only the kept child wakes";
    Frames(1);
    ASSERT_EQ(parent->transform().childCount(), 1);
    GameObject& child = parent->transform().GetChild(0)->gameObject();
    EXPECT_TRUE(child.activeInHierarchy());
    EXPECT_EQ(one->kept(), &child);
    ++kept[child.name];
    // Dividing two floats may land just under 100 and be cut to 99; the extra frame covers that.
    Frames(int(2.f / kDt) + 1);
    EXPECT_EQ(parent->GetComponent<OneOfThem>(), nullptr) << "the chooser goes after 2 s";
    Destroy(parent);
  }
  // With a fair choice, the chance that one of three children is missed in 30 rounds is about 3 *
  // (2/3)^30, or 1 in 64,000.
  EXPECT_EQ(kept.size(), 3u) << "every child gets its chance";
}

TEST_F(Pieces, OneOfThemWithAListKeepsOneEntryAndActivatesIt) {
  std::vector<GameObject*> entries;
  for (const char* n : {"x", "y", "z"}) {
    entries.push_back(CreateObject(n));
    // Entries start switched off, so finding the survivor active proves that the chooser turned it
    // on.
    entries.back()->SetActive(false);
  }
  GameObject* g = CreateObject("chooser");
  g->SetActive(false);
  auto* one = g->AddComponent<OneOfThem>();
  for (GameObject* e : entries) one->objectList.emplace_back(e);
  g->SetActive(true);
  Frames(1);
  int alive = 0;
  for (auto* n : {"x", "y", "z"}) {
    // Entries are looked up again by name because the stored pointers of the rejected ones may no
    // longer be valid after the frame.
    GameObject* e = engine.activeScene().Find(n);
    if (!e) continue;
    ++alive;
    EXPECT_TRUE(e->activeSelf()) << n;
    EXPECT_EQ(one->kept(), e);
  }
  EXPECT_EQ(alive, 1);
}

TEST_F(Pieces, TheKillFloorSwitchesOffAFallingPropAndMakesAModelDisappear) {
  UnderLayer* under = KillFloor(-30.f);
  GameObject* prop = Body("prop", {-20.f, 5.f, 0.f});
  const glm::vec3 at(20.f, 5.f, 0.f);
  VoxelObject* model = Make(rbtest::BakedBox({10, 10, 10}), [&](VoxelObject& v) {
    v.destructible = true;
    v.destructionGS.physicsOnCollision = true;
    v.transform().SetPosition(at);
  });
  model->OnGotShot(2.f, at + rbtest::CellWorld(5, 5, 5), {0, 0, 1}, 2);  // knocked loose: it falls now
  Frames(2);
  // Without these two guards a missed shot would show up only as a model that never fell, after
  // the whole wait below.
  ASSERT_GT(broken, 0) << "the shot missed";
  ASSERT_TRUE(model->activeRb) << "the model should fall as a body";
  // The Ref turns false once the model is destroyed, so it can be polled where the raw pointer
  // could not.
  Ref<VoxelObject> watched(model);
  // Taken after the shot, so the cells the shot itself broke do not count toward the later
  // increase.
  const int before = progress;
  // Waits at most 300 frames, or 6 s, and stops as soon as both objects are gone.
  for (int i = 0; i < 300 && (prop->activeSelf() || watched); ++i) Frames(1);
  EXPECT_FALSE(prop->activeSelf()) << "the prop fell through the floor and is still about";
  EXPECT_FALSE(prop->IsDestroying()) << "a prop is switched off, not destroyed";
  EXPECT_FALSE(watched) << "the model fell through the floor and is still about";
  EXPECT_EQ(under->objectsRemoved, 1);
  EXPECT_EQ(under->modelsRemoved, 1);
  EXPECT_GT(progress, before) << "what is left of a disappearing model counts as destroyed";
}

TEST_F(Pieces, TheTrackerReportsTheFirstContactAwayFromTheThrowerOnItsLayers) {
  GameObject* floor = CreateObject("floor");
  floor->layer = layers::Ground;
  floor->transform().SetPosition({0.f, -0.5f, 0.f});
  floor->AddComponent<BoxCollider>()->SetSize({400.f, 1.f, 400.f});
  GameObject* wall = CreateObject("wall");
  wall->layer = layers::Destruct;
  wall->transform().SetPosition({30.f, 5.f, 0.f});
  wall->AddComponent<BoxCollider>()->SetSize({1.f, 10.f, 20.f});

  struct Throw {
    const char* what;
    int mask;
    glm::vec3 from, velocity;
    const char* reached;  // null: no report
  };
  // The rows separate the two conditions. The first touches a layer in its mask, but too close to
  // where it started; the second has a wall in its path that its mask leaves out, so the later
  // floor contact is the one reported.
  const std::vector<Throw> throws = {
      {"dropped at the thrower's feet", 1 << layers::Ground, {0.f, 2.f, 0.f}, {0.f, 0.f, 0.f}, nullptr},
      {"thrown at the wall, floor layer only, lands on the floor", 1 << layers::Ground, {0.f, 8.f, 0.f}, {60.f, 0.f, 0.f}, "floor"},
      {"thrown at the wall, wall layer", 1 << layers::Destruct, {0.f, 8.f, 0.f}, {60.f, 0.f, 0.f}, "wall"},
  };
  for (const Throw& t : throws) {
    SCOPED_TRACE(t.what);
    GameObject* thrown = Body("thrown", t.from);
    thrown->GetComponent<Rigidbody>()->SetVelocity(t.velocity);
    auto* tracker = thrown->AddComponent<Tracker>();
    std::vector<std::string> reports;
    tracker->Track([&](const Collision& c) { reports.push_back(c.gameObject->name); }, t.mask);
    // The wall's near face is at x = 29.5, about half a second away at 60 units/s; 150 frames give
    // 3 s, enough for the landing too.
    Frames(150);
    if (t.reached) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0], t.reached);
      EXPECT_EQ(thrown->GetComponent<Tracker>(), nullptr) << "the tracker goes after its report";
    } else {
      EXPECT_TRUE(reports.empty());
    }
    // The callback holds reports by reference, so the thrown object and its tracker must go before
    // the vector does at the end of the round. It also keeps this body out of the next throw's
    // way.
    Destroy(thrown);
    Frames(1);
  }
}

TEST_F(Pieces, TheLightGlitchesForASecondEvery15SecondsThenComesBackWhite) {
  GameObject* sun = CreateObject("sun");
  auto* light = sun->AddComponent<Light>();
  light->intensity = 1.f;
  auto* glitch = CreateObject("glitch")->AddComponent<GlitchLighting>();
  glitch->directionalLight = Ref<Light>(light);
  glitch->color = {1.f, 0.f, 0.f, 1.f};
  // Adding 0.5 rounds to the nearest frame: 14.9 s becomes 745 frames even if the division falls
  // slightly short.
  auto seconds = [&](float s) { Frames(int(s / kDt + 0.5f)); };
  // The clock runs 14.9 s (quiet), 15.1 s, then 30 frames to 15.7 s (all glitching), 16.2 s (over)
  // and 30.2 s, just inside the second glitch.
  seconds(14.9f);
  EXPECT_FALSE(glitch->flickering());
  EXPECT_FLOAT_EQ(light->intensity, 1.f);
  seconds(0.2f);
  std::set<float> seen;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_TRUE(glitch->flickering());
    EXPECT_GE(light->intensity, 0.1f);
    EXPECT_LE(light->intensity, 1.f);
    EXPECT_EQ(light->color, glm::vec4(1.f, 0.f, 0.f, 1.f));
    seen.insert(light->intensity);
  }
  EXPECT_GT(seen.size(), 5u) << "the intensity should jump about";
  seconds(0.5f);
  EXPECT_FALSE(glitch->flickering());
  EXPECT_FLOAT_EQ(light->intensity, 1.f);
  EXPECT_EQ(light->color, glm::vec4(1.f));
  seconds(14.f);
  EXPECT_TRUE(glitch->flickering()) << "and again 15 s after the first";
}

}  // namespace
