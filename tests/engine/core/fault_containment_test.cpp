// A component that throws from one of the engine's calls into it is logged once and disabled;
// the rest of the frame, and of the game, goes on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/UiTestUtil.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Widgets.h"

using namespace rb;

namespace {

// Throws from the one call named in `failIn`, every time it is called.
struct Faulty : Component {
  std::string failIn;
  int calls = 0;
  void Fail(const char* call) {
    if (failIn != call) return;
    ++calls;
    throw std::runtime_error("broken " + failIn);
  }
  void Start() override { Fail("Start"); }
  void FixedUpdate() override { Fail("FixedUpdate"); }
  void Update() override { Fail("Update"); }
  void LateUpdate() override { Fail("LateUpdate"); }
  void OnCollisionEnter(const Collision&) override { Fail("OnCollisionEnter"); }
  void OnCollisionStay(const Collision&) override { Fail("OnCollisionStay"); }
  void OnTriggerEnter(Collider*) override { Fail("OnTriggerEnter"); }
};

// Its neighbour on the same object keeps going.
struct Steady : Component {
  int updates = 0, lateUpdates = 0;
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
};

const bool kNamed = [] {
  TypeRegistry::RegisterName(typeid(Faulty), "Faulty");
  return true;
}();

struct Case {
  const char* call;
  bool trigger;  // the falling cube drops into a trigger instead of onto the floor
};

class FaultContainment : public ::testing::TestWithParam<Case> {};

TEST_P(FaultContainment, LoggedOnceWithObjectAndComponentThenDisabled) {
  ASSERT_TRUE(kNamed);
  const Case& c = GetParam();
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  GameObject* floor = CreateObject("floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  auto* box = floor->AddComponent<BoxCollider>();
  box->SetSize({20, 1, 20});
  box->SetTrigger(c.trigger);
  GameObject* cube = CreateObject("crate");
  cube->transform().SetPosition({0, 0.6f, 0});
  cube->AddComponent<BoxCollider>();
  cube->AddComponent<Rigidbody>();
  auto* faulty = cube->AddComponent<Faulty>();
  faulty->failIn = c.call;
  auto* steady = cube->AddComponent<Steady>();
  GameObject* other = CreateObject("bystander");
  auto* bystander = other->AddComponent<Steady>();

  int errorsBefore = Log::Count(LogLevel::Error);
  std::string firstError;
  for (int i = 0; i < 60; ++i) {
    engine.RunFrames(1, 0.02f);
    if (firstError.empty() && Log::Count(LogLevel::Error) > errorsBefore) firstError = Log::Last();
  }

  EXPECT_EQ(faulty->calls, 1) << c.call;
  EXPECT_EQ(Log::Count(LogLevel::Error), errorsBefore + 1) << c.call;
  EXPECT_NE(firstError.find("'crate'"), std::string::npos) << firstError;
  EXPECT_NE(firstError.find(std::string("Faulty.") + c.call), std::string::npos) << firstError;
  EXPECT_NE(firstError.find("broken"), std::string::npos) << firstError;
  EXPECT_FALSE(faulty->enabled());
  EXPECT_TRUE(faulty->faulted());
  // The frame went on for everyone else, including the rest of the failing object.
  EXPECT_EQ(steady->updates, 60);
  EXPECT_EQ(steady->lateUpdates, 60);
  EXPECT_EQ(bystander->updates, 60);
  EXPECT_FALSE(cube->IsDestroying());
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultContainment,
                         ::testing::Values(Case{"Start", false}, Case{"FixedUpdate", false}, Case{"Update", false},
                                           Case{"LateUpdate", false}, Case{"OnCollisionEnter", false},
                                           Case{"OnTriggerEnter", true}),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.call); });

class ClickFault : public rbtest::UiFixture {};

TEST_F(ClickFault, AFailingClickListenerDisablesItsButtonOnly) {
  using rb::ui::Button;
  GameObject* canvas = MakeCanvas();
  auto* broken = MakeImage("broken", canvas, {100, 100}, {200, 100})->gameObject().AddComponent<Button>();
  broken->onClick.Add([] { throw std::runtime_error("no such screen"); });
  int clicks = 0;
  auto* fine = MakeImage("fine", canvas, {400, 100}, {200, 100})->gameObject().AddComponent<Button>();
  fine->onClick.Add([&clicks] { ++clicks; });

  int errorsBefore = Log::Count(LogLevel::Error);
  Press({200, 930});
  Release({200, 930});
  Step(2);
  EXPECT_EQ(Log::Count(LogLevel::Error), errorsBefore + 1);
  EXPECT_NE(Log::Last().find("'broken'"), std::string::npos) << Log::Last();
  EXPECT_NE(Log::Last().find("OnPointerClick"), std::string::npos) << Log::Last();
  EXPECT_FALSE(broken->enabled());
  // A second tap on the disabled button does nothing; the other button still works.
  Press({200, 930});
  Release({200, 930});
  Press({500, 930});
  Release({500, 930});
  Step(2);
  EXPECT_EQ(Log::Count(LogLevel::Error), errorsBefore + 1);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
