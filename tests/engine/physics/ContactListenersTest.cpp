// Contact pairs that no component hears are not tracked at all; whoever can hear a callback
// still gets every enter, stay and exit of it.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace rb;

namespace {

// Like a pooled cube's component: does things, but hears no contact.
struct Deaf : Component {
  int updates = 0;
  void Update() override { ++updates; }
};
struct Heard : Component {
  int enter = 0, stay = 0, exit = 0, triggerEnter = 0;
  void OnCollisionEnter(const Collision&) override { ++enter; }
  void OnCollisionStay(const Collision&) override { ++stay; }
  void OnCollisionExit(const Collision&) override { ++exit; }
  void OnTriggerEnter(Collider*) override { ++triggerEnter; }
};
// Hears only the end of a contact, and only through a type in between.
struct ExitBase : Component {
  int exit = 0;
  void OnCollisionExit(const Collision&) override { ++exit; }
};
struct ExitOnly : ExitBase {};

class ContactListeners : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld* world = engine.AddModule<PhysicsWorld>();
  void Step(int n = 1) { engine.RunFrames(n, 0.02f); }

  GameObject* Ground() {
    GameObject* g = CreateObject("ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    return g;
  }
  Rigidbody* Cube(const glm::vec3& pos) {
    GameObject* g = CreateObject("cube");
    g->transform().SetPosition(pos);
    g->AddComponent<BoxCollider>();
    g->AddComponent<Deaf>();
    return g->AddComponent<Rigidbody>();
  }
};

}  // namespace

TEST_F(ContactListeners, DeafPairsAreNotKeptAndAListenerAddedLaterHearsTheEnter) {
  Ground();
  // One contact begun, held and ended teaches that the type hears none of it.
  Rigidbody* first = Cube({5, 0.5f, 0});
  Step(5);
  first->SetPosition({5, 30, 0});
  Step(2);
  Destroy(&first->gameObject());
  std::vector<Rigidbody*> cubes;
  for (int i = 0; i < 3; ++i) cubes.push_back(Cube({0, 0.5f + i * 1.0f, 0}));  // a stack
  Step(150);
  // The stack rests on the ground and on itself, and none of it is tracked.
  EXPECT_EQ(world->contactPairCount(), 0);
  EXPECT_GT(cubes[0]->gameObject().GetComponent<Deaf>()->updates, 0);
  EXPECT_NEAR(cubes[2]->transform().position().y, 2.5f, 0.05f);

  // A listener joins the bottom cube (asleep by now): it hears both contacts begin, go on once
  // the stack is awake, and end.
  auto* heard = cubes[0]->gameObject().AddComponent<Heard>();
  Step(1);
  EXPECT_EQ(heard->enter, 2);  // the ground and the cube on top
  EXPECT_EQ(world->contactPairCount(), 2);
  cubes[0]->WakeUp();
  Step(2);
  EXPECT_GT(heard->stay, 0);
  cubes[0]->SetPosition({0, 50, 0});
  Step(2);
  EXPECT_EQ(heard->exit, 2);

  // Removed again (and so gone by the next frame), nothing is kept any more.
  Destroy(heard);
  Step(200);
  EXPECT_EQ(world->contactPairCount(), 0);
}

TEST_F(ContactListeners, EachCallbackReachesTheTypesThatOverrideIt) {
  Ground();
  // Deaf components beside listeners: an exit-only type (through a type in between) on one
  // cube, and a listener on a body whose collider sits on a child.
  Rigidbody* a = Cube({0, 0.5f, 0});
  auto* exitOnly = a->gameObject().AddComponent<ExitOnly>();
  GameObject* bo = CreateObject("body");
  bo->transform().SetPosition({5, 0.25f, 0});
  bo->AddComponent<Deaf>();
  auto* bodyHeard = bo->AddComponent<Heard>();
  Rigidbody* b = bo->AddComponent<Rigidbody>();
  GameObject* foot = CreateObject("foot", &bo->transform());
  foot->AddComponent<SphereCollider>()->SetRadius(0.25f);
  foot->AddComponent<Deaf>();
  // A trigger zone with only a deaf component: the listener on the body still hears it.
  GameObject* zone = CreateObject("zone");
  zone->transform().SetPosition({5, 3, 0});
  zone->AddComponent<BoxCollider>()->SetTrigger(true);
  zone->AddComponent<Deaf>();
  for (int round = 0; round < 2; ++round) {  // the second time every type has been learned
    a->SetPosition({0, 0.5f, 0});
    b->SetPosition({5, 0.25f, 0});
    Step(20);
    b->SetPosition({5, 3.f, 0});
    a->SetPosition({0, 20.f, 0});
    Step(2);
    EXPECT_EQ(exitOnly->exit, round + 1);
    EXPECT_EQ(bodyHeard->enter, round + 1);
    EXPECT_EQ(bodyHeard->exit, round + 1);
    EXPECT_EQ(bodyHeard->triggerEnter, round + 1);
    b->SetPosition({5, 30.f, 0});
    Step(2);
  }
  EXPECT_GT(bodyHeard->stay, 20);
}

// A heard contact that goes to sleep is kept through the steps that find nothing awake (no stay,
// no exit), and still ends when the ground under it is taken away while everything sleeps.
TEST_F(ContactListeners, ASleepingContactLastsThroughQuietStepsAndEndsWithItsGround) {
  GameObject* ground = Ground();
  Rigidbody* cube = Cube({0, 0.5f, 0});
  auto* heard = cube->gameObject().AddComponent<Heard>();
  Step(150);
  ASSERT_TRUE(cube->IsSleeping());
  ASSERT_EQ(heard->enter, 1);
  const int stays = heard->stay;
  Step(100);
  EXPECT_EQ(heard->stay, stays);
  EXPECT_EQ(heard->exit, 0);
  EXPECT_EQ(world->contactPairCount(), 1);

  Destroy(ground);
  Step(3);
  EXPECT_EQ(heard->exit, 1);
  EXPECT_EQ(world->contactPairCount(), 0);
  Step(20);
  EXPECT_LT(cube->transform().position().y, 0.f);  // woken by its ground leaving, it falls
}
