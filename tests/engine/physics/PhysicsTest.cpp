#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace rb;

namespace {

struct Recorder : Component {
  int enter = 0, stay = 0, exit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  int breaks = 0;
  Collision firstEnter;
  Collider* lastTrigger = nullptr;
  void OnCollisionEnter(const Collision& c) override {
    if (enter++ == 0) firstEnter = c;
  }
  void OnCollisionStay(const Collision&) override { ++stay; }
  void OnCollisionExit(const Collision&) override { ++exit; }
  void OnTriggerEnter(Collider* c) override {
    ++triggerEnter;
    lastTrigger = c;
  }
  void OnTriggerStay(Collider*) override { ++triggerStay; }
  void OnTriggerExit(Collider*) override { ++triggerExit; }
  void OnJointBreak(float) override { ++breaks; }
};

class PhysicsTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld* world = engine.AddModule<PhysicsWorld>();

  // One frame of 0.02 s is exactly one physics step.
  void Step(int n = 1) { engine.RunFrames(n, 0.02f); }

  GameObject* StaticBox(const glm::vec3& pos, const glm::vec3& size, int layer = 0) {
    GameObject* g = CreateObject("static");
    g->layer = layer;
    g->transform().SetPosition(pos);
    g->AddComponent<BoxCollider>()->SetSize(size);
    return g;
  }
  GameObject* Ground() { return StaticBox({0, -0.5f, 0}, {40, 1, 40}); }
  Rigidbody* DynamicBox(const glm::vec3& pos, float mass = 1.f) {
    GameObject* g = CreateObject("box");
    g->transform().SetPosition(pos);
    g->AddComponent<BoxCollider>();
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  Rigidbody* Ball(const glm::vec3& pos, float radius = 0.5f) {
    GameObject* g = CreateObject("ball");
    g->transform().SetPosition(pos);
    g->AddComponent<SphereCollider>()->SetRadius(radius);
    return g->AddComponent<Rigidbody>();
  }
};

TEST_F(PhysicsTest, BoxFallsOntoGroundAndComesToRest) {
  Ground();
  Rigidbody* box = DynamicBox({0, 3, 0});
  Step(5);
  EXPECT_LT(box->transform().position().y, 3.f);
  EXPECT_LT(box->velocity().y, -0.5f);
  Step(200);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(box->velocity()), 0.05f);
  EXPECT_TRUE(box->IsSleeping());
}

TEST_F(PhysicsTest, LayerMasksFilterRaysAndOverlaps) {
  int destruct = LayerMask::NameToLayer("Destruct");
  int ground = LayerMask::NameToLayer("Ground");
  ASSERT_GE(destruct, 0);
  ASSERT_GE(ground, 0);
  GameObject* nearObj = StaticBox({0, 0, 5}, {1, 1, 1}, destruct);
  GameObject* farObj = StaticBox({0, 0, 10}, {1, 1, 1}, ground);
  GameObject* ignored = StaticBox({0, 0, 2}, {1, 1, 1}, 2);  // IgnoreRaycast

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit));  // default mask skips layer 2
  EXPECT_EQ(hit.gameObject, nearObj);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit, LayerMask::GetMask({"Ground"})));
  EXPECT_EQ(hit.gameObject, farObj);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit, kAllLayers));
  EXPECT_EQ(hit.gameObject, ignored);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.f, 1 << destruct));  // too short
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, 100.f, kAllLayers));

  Collider* buf[8] = {};
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 7.5f}, 3.f, buf, 8, kAllLayers), 2);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 7.5f}, 3.f, buf, 8, 1 << ground), 1);
  EXPECT_EQ(buf[0]->gameObject().layer, ground);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 7.5f}, 3.f, buf, 8, 1 << 20), 0);

  // Triggers answer only when asked to.
  GameObject* zone = StaticBox({0, 0, 3.5f}, {1, 1, 1});
  zone->GetComponent<BoxCollider>()->SetTrigger(true);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit, kDefaultRaycastLayers, QueryTriggers::Collide));
  EXPECT_EQ(hit.gameObject, zone);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit, kDefaultRaycastLayers, QueryTriggers::Ignore));
  EXPECT_EQ(hit.gameObject, nearObj);
}

TEST_F(PhysicsTest, SphereCastFindsTheNearestBody) {
  // Off the ray's line by 0.8: a thin ray misses them all, a sphere of radius 0.5 touches them.
  Ball({0.8f, 0, 12}, 0.5f);
  Rigidbody* nearest = Ball({-0.8f, 0, 6}, 0.5f);
  Ball({0, 0.8f, 9}, 0.5f);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit));
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100.f, hit));
  EXPECT_EQ(hit.rigidbody, nearest);
  EXPECT_EQ(hit.collider, nearest->GetComponent<SphereCollider>());
  EXPECT_GT(hit.distance, 5.f);
  EXPECT_LT(hit.distance, 6.f);
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 3.f, hit));
}

TEST_F(PhysicsTest, OverlapBuffersNeverOverflowAndReportTheTotal) {
  for (int i = 0; i < 10; ++i) StaticBox({i * 1.5f, 0, 0}, {1, 1, 1});
  Collider* buf[5] = {};
  Collider* const sentinel = reinterpret_cast<Collider*>(0x1);
  buf[4] = sentinel;
  int found = -1;
  EXPECT_EQ(Physics::OverlapSphere({7, 0, 0}, 50.f, buf, 4, kAllLayers, QueryTriggers::UseGlobal, &found), 4);
  EXPECT_EQ(found, 10);
  EXPECT_EQ(buf[4], sentinel);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < i; ++k) EXPECT_NE(buf[i], buf[k]);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.f, nullptr, 0, kAllLayers, QueryTriggers::UseGlobal, &found), 0);
  EXPECT_EQ(found, 2);  // boxes 0 and 1 (1.5 away, half size 0.5)

  // A capsule along X over the first three boxes, a thin box over the last two.
  EXPECT_EQ(Physics::OverlapCapsule({0, 0, 0}, {3, 0, 0}, 0.2f, buf, 4), 3);
  EXPECT_EQ(Physics::OverlapBox({13.5f - 0.75f, 0, 0}, {1.f, 0.1f, 0.1f}, buf, 4), 2);
  // Slots past the count keep what an earlier query wrote.
  EXPECT_NE(buf[2], nullptr);
  EXPECT_EQ(buf[4], sentinel);
}

TEST_F(PhysicsTest, RaycastAllReportsEachColliderOnceAndRespectsTheCap) {
  for (int i = 0; i < 6; ++i) StaticBox({0, 0, 3.f + i * 2.f}, {1, 1, 1});
  // A concave mesh (two facing quads) is hit twice by the ray but reported once.
  GameObject* m = CreateObject("mesh");
  m->transform().SetPosition({0, 0, 20});
  auto* mc = m->AddComponent<MeshCollider>();
  mc->SetMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
              {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
  RaycastHit hits[16];
  int n = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.f, hits, 16);
  EXPECT_EQ(n, 7);
  int meshHits = 0;
  for (int i = 0; i < n; ++i) meshHits += hits[i].collider == mc;
  EXPECT_EQ(meshHits, 1);
  for (int i = 0; i < n; ++i)
    if (hits[i].collider == mc) {
      EXPECT_NEAR(hits[i].distance, 20.f, 1e-3f);  // its nearest face
    }
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.f, hits, 3), 3);
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 6.f, hits, 16), 2);
}

TEST_F(PhysicsTest, CollisionEnterStayExitFireOncePerChangeWithPlausibleRecords) {
  GameObject* ground = Ground();
  auto* groundRec = ground->AddComponent<Recorder>();
  Rigidbody* box = DynamicBox({0, 2.5f, 0});
  auto* rec = box->gameObject().AddComponent<Recorder>();
  Step(120);
  EXPECT_EQ(rec->enter, 1);
  EXPECT_EQ(groundRec->enter, 1);
  EXPECT_GT(rec->stay, 50);
  EXPECT_EQ(rec->exit, 0);
  // Fell about 2 units: v = sqrt(2 g h) ~ 6.3; the other (ground) minus this (box) points up.
  EXPECT_NEAR(rec->firstEnter.relativeVelocity.y, 6.3f, 0.6f);
  EXPECT_NEAR(groundRec->firstEnter.relativeVelocity.y, -6.3f, 0.6f);
  EXPECT_EQ(rec->firstEnter.gameObject, ground);
  EXPECT_EQ(rec->firstEnter.rigidbody, nullptr);
  EXPECT_EQ(groundRec->firstEnter.rigidbody, box);
  ASSERT_GT(rec->firstEnter.contactCount(), 0);
  EXPECT_GT(rec->firstEnter.GetContact(0).normal.y, 0.9f);  // from the ground towards the box
  EXPECT_LT(groundRec->firstEnter.GetContact(0).normal.y, -0.9f);
  EXPECT_NEAR(rec->firstEnter.GetContact(0).point.y, 0.f, 0.1f);
  EXPECT_GT(rec->firstEnter.impulse.y, 0.f);

  box->SetPosition({0, 5, 0});  // teleport away
  Step(2);
  EXPECT_EQ(rec->exit, 1);
  EXPECT_EQ(groundRec->exit, 1);
  Step(100);
  EXPECT_EQ(rec->enter, 2);
  EXPECT_EQ(rec->exit, 1);
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExitAndDoesNotStopBodies) {
  GameObject* zone = StaticBox({0, 0, 0}, {4, 1, 4});
  zone->GetComponent<BoxCollider>()->SetTrigger(true);
  auto* zoneRec = zone->AddComponent<Recorder>();
  Rigidbody* ball = Ball({0, 3, 0});
  auto* ballRec = ball->gameObject().AddComponent<Recorder>();
  Step(120);
  EXPECT_LT(ball->transform().position().y, -5.f);  // fell straight through
  EXPECT_EQ(zoneRec->triggerEnter, 1);
  EXPECT_EQ(zoneRec->triggerExit, 1);
  EXPECT_GT(zoneRec->triggerStay, 0);
  EXPECT_EQ(ballRec->triggerEnter, 1);
  EXPECT_EQ(ballRec->triggerExit, 1);
  EXPECT_EQ(ballRec->lastTrigger, zone->GetComponent<BoxCollider>());
  EXPECT_EQ(zoneRec->enter + ballRec->enter, 0);
}

TEST_F(PhysicsTest, CallbacksReachTheChildAndTheObjectOwningTheBody) {
  Ground();
  Rigidbody* body = DynamicBox({0, 3, 0});
  body->gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
  GameObject* foot = CreateObject("foot", &body->transform());
  foot->transform().SetLocalPosition({0, -0.5f, 0});
  foot->AddComponent<SphereCollider>()->SetRadius(0.25f);
  GameObject* sensor = CreateObject("sensor", &body->transform());
  sensor->transform().SetLocalPosition({0, -1.f, 0});
  auto* sensorCol = sensor->AddComponent<SphereCollider>();
  sensorCol->SetRadius(0.8f);
  sensorCol->SetTrigger(true);
  auto* rootRec = body->gameObject().AddComponent<Recorder>();
  auto* footRec = foot->AddComponent<Recorder>();
  auto* sensorRec = sensor->AddComponent<Recorder>();
  Step(100);
  EXPECT_EQ(sensorCol->attachedRigidbody(), body);
  EXPECT_EQ(footRec->enter, 1);
  EXPECT_EQ(rootRec->enter, 1);
  EXPECT_EQ(rootRec->firstEnter.GetContact(0).thisCollider, foot->GetComponent<SphereCollider>());
  // The riding trigger sees the static ground, never its own body.
  EXPECT_EQ(sensorRec->triggerEnter, 1);
  EXPECT_EQ(rootRec->triggerEnter, 1);
  EXPECT_EQ(sensorRec->lastTrigger, engine.Find("static")->GetComponent<BoxCollider>());
  EXPECT_NEAR(foot->transform().position().y, 0.25f, 0.03f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDefined) {
  struct Case {
    ForceMode mode;
    float dv;  // expected velocity change from 10 units along X on mass 2 after one step
  } cases[] = {{ForceMode::Impulse, 5.f}, {ForceMode::VelocityChange, 10.f},
               {ForceMode::Force, 10.f / 2.f * 0.02f}, {ForceMode::Acceleration, 10.f * 0.02f}};
  for (const Case& c : cases) {
    Rigidbody* body = DynamicBox({0, 100, 0}, 2.f);
    body->SetUseGravity(false);
    Step(1);
    body->AddForce({10, 0, 0}, c.mode);
    Step(1);
    EXPECT_NEAR(body->velocity().x, c.dv, 1e-4f) << static_cast<int>(c.mode);
    Destroy(&body->gameObject());
    Step(1);
  }
  // Torque at a position: a push off-centre also spins.
  Rigidbody* body = DynamicBox({0, 100, 0}, 2.f);
  body->SetUseGravity(false);
  body->AddForceAtPosition({0, 0, 10}, {0.5f, 100, 0}, ForceMode::Impulse);
  EXPECT_NEAR(body->velocity().z, 5.f, 1e-4f);
  EXPECT_GT(std::abs(body->angularVelocity().y), 1.f);
}

TEST_F(PhysicsTest, KinematicBodyIsNotMovedByContactsButPushesAndMoves) {
  Rigidbody* platform = DynamicBox({0, 0, 0});
  platform->SetKinematic(true);
  platform->transform().SetLocalScale({6, 1, 6});
  Rigidbody* box = DynamicBox({0, 4, 0}, 50.f);
  box->SetVelocity({0, -20, 0});
  Step(100);
  EXPECT_EQ(platform->transform().position(), glm::vec3(0, 0, 0));
  EXPECT_NEAR(box->transform().position().y, 1.f, 0.05f);
  // Moving the kinematic platform up carries the box with it.
  for (int i = 0; i < 50; ++i) {
    platform->MovePosition({0, 0.02f * (i + 1), 0});
    Step(1);
  }
  EXPECT_NEAR(platform->transform().position().y, 1.f, 1e-4f);
  EXPECT_NEAR(box->transform().position().y, 2.f, 0.08f);
  // Switching to dynamic lets it fall.
  platform->SetKinematic(false);
  Step(10);
  EXPECT_LT(platform->transform().position().y, 0.9f);
}

TEST_F(PhysicsTest, ReplacedMeshColliderCollidesWithItsNewShape) {
  GameObject* floor = CreateObject("floor");
  auto* mc = floor->AddComponent<MeshCollider>();
  auto quad = [](float x0, float x1) {
    return std::vector<glm::vec3>{{x0, 0, -2}, {x1, 0, -2}, {x1, 0, 2}, {x0, 0, 2}};
  };
  std::vector<std::uint32_t> idx = {0, 2, 1, 0, 3, 2};
  mc->SetMesh(quad(-2, 2), idx);
  Rigidbody* a = Ball({5, 2, 0});
  Step(60);
  EXPECT_LT(a->transform().position().y, -1.f);  // missed the small floor
  mc->SetMesh(quad(3, 7), idx);
  Rigidbody* b = Ball({5, 2, 0});
  Step(100);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10.f, hit));
  EXPECT_TRUE(Physics::Raycast({6.5f, 5, 0}, {0, -1, 0}, 10.f, hit));

  // Switched to convex: its hull still holds the ball.
  mc->SetConvex(true);
  Step(20);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.1f);

  // Triangles that index past the vertices are dropped, never read.
  mc->SetConvex(false);
  mc->SetMesh(quad(3, 7), {0, 2, 1, 0, 3, 99, 5});
  EXPECT_EQ(mc->indices().size(), 3u);
  Step(20);
  EXPECT_TRUE(Physics::Raycast({6.5f, 5, 1.5f}, {0, -1, 0}, 10.f, hit));   // in the kept triangle
  EXPECT_FALSE(Physics::Raycast({3.5f, 5, 1.5f}, {0, -1, 0}, 10.f, hit));  // in the dropped one
}

TEST_F(PhysicsTest, JointBreaksAboveItsBreakForce) {
  auto hang = [&](float x, float breakForce) {
    Rigidbody* body = DynamicBox({x, 10, 0}, 1.f);
    auto* j = body->gameObject().AddComponent<FixedJoint>();
    j->breakForce = breakForce;
    return body;
  };
  Rigidbody* strong = hang(0, 1000.f);  // weight 9.81 N
  Rigidbody* weak = hang(5, 3.f);
  auto* weakRec = weak->gameObject().AddComponent<Recorder>();
  Step(60);
  EXPECT_NEAR(strong->transform().position().y, 10.f, 0.01f);
  EXPECT_NE(strong->GetComponent<FixedJoint>(), nullptr);
  EXPECT_EQ(weakRec->breaks, 1);
  EXPECT_EQ(weak->GetComponent<FixedJoint>(), nullptr);  // destroyed
  EXPECT_LT(weak->transform().position().y, 8.f);

  // A hinge between two bodies keeps the anchor shared and swings about its axis.
  Rigidbody* top = DynamicBox({10, 10, 0});
  top->SetKinematic(true);
  Rigidbody* arm = DynamicBox({11, 10, 0});
  auto* h = arm->gameObject().AddComponent<HingeJoint>();
  h->connectedBody = top;
  h->anchor = {-0.5f, 0, 0};
  h->axis = {0, 0, 1};
  glm::vec3 pivot(10.5f, 10, 0);
  float lowest = 10.f;
  for (int i = 0; i < 100; ++i) {
    Step(1);
    glm::vec3 p = arm->transform().position();
    lowest = std::min(lowest, p.y);
    ASSERT_NEAR(glm::length(p - pivot), 0.5f, 0.05f) << i;
    ASSERT_NEAR(p.z, 0.f, 0.01f) << i;
  }
  EXPECT_LT(lowest, 9.6f);  // swung down through the bottom
}

TEST_F(PhysicsTest, DeactivatedObjectStopsCollidingAndCollidesAgainWhenReactivated) {
  GameObject* ground = Ground();
  ground->SetActive(false);
  Rigidbody* box = DynamicBox({0, 2, 0});
  Step(40);
  EXPECT_LT(box->transform().position().y, -1.f);
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 100.f, kAllLayers) &&
               Physics::Raycast({3, 5, 0}, {0, -1, 0}, 100.f, kAllLayers));

  ground->SetActive(true);
  box->SetPosition({0, 2, 0});
  box->SetVelocity({0, 0, 0});
  Step(200);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);

  // Taking the ground away under the sleeping box wakes it and it falls.
  ASSERT_TRUE(box->IsSleeping());
  ground->SetActive(false);
  Step(20);
  EXPECT_LT(box->transform().position().y, 0.f);
  ground->SetActive(true);
  box->SetPosition({0, 2, 0});
  box->SetVelocity({0, 0, 0});
  Step(100);

  // A deactivated body leaves the world too, and comes back where it was.
  box->gameObject().SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.5f, kAllLayers));
  box->gameObject().SetActive(true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.5f, hit, kAllLayers));
  EXPECT_EQ(hit.rigidbody, box);
  Destroy(&box->gameObject());
  Step(1);
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.5f, kAllLayers));
}

TEST_F(PhysicsTest, ChildCollidersFormOneCompoundThatMovesWithTheBody) {
  Ground();
  Rigidbody* body = DynamicBox({0, 3, 0});
  GameObject* child = CreateObject("child", &body->transform());
  child->transform().SetLocalPosition({2, 0, 0});
  auto* childBox = child->AddComponent<BoxCollider>();
  Step(2);
  EXPECT_EQ(childBox->attachedRigidbody(), body);
  EXPECT_EQ(world->objectCount(), 2);  // ground + one compound
  Step(200);
  // The dumbbell lies on the ground: both boxes at rest on it.
  EXPECT_NEAR(body->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(child->transform().position().y, 0.5f, 0.05f);
  RaycastHit hit;
  glm::vec3 c = child->transform().position();
  ASSERT_TRUE(Physics::Raycast(c + glm::vec3(0, 5, 0), {0, -1, 0}, 10.f, hit));
  EXPECT_EQ(hit.collider, childBox);
  EXPECT_EQ(hit.rigidbody, body);
  std::vector<PhysicsDebugLine> lines;
  world->CollectDebugLines(lines);
  EXPECT_GE(lines.size(), 36u);  // the ground box and the two boxes of the body, 12 edges each
  Bounds b = childBox->bounds();
  EXPECT_NEAR(b.center.x, c.x, 0.01f);
  EXPECT_NEAR(childBox->ClosestPoint(c + glm::vec3(0, 10, 0)).y, 1.f, 0.02f);
}

TEST(PhysicsDeterminism, SameInputsGiveIdenticalResults) {
  auto run = [] {
    Engine e;
    e.AddModule<PhysicsWorld>();
    GameObject* g = CreateObject("ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 30; ++i) {
      GameObject* o = CreateObject("c");
      o->transform().SetPosition({(i % 3) * 0.3f, 1.f + i * 1.1f, (i % 5) * 0.2f});
      o->transform().SetEulerAngles({i * 7.f, i * 13.f, 0});
      o->AddComponent<BoxCollider>();
      bodies.push_back(o->AddComponent<Rigidbody>());
    }
    e.RunFrames(150, 0.02f);
    std::vector<glm::vec3> out;
    for (Rigidbody* r : bodies) out.push_back(r->transform().position());
    return out;
  };
  auto a = run();
  auto b = run();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST_F(PhysicsTest, LayerMatrixFromTheAssetKeepsIgnoredLayersApart) {
  int held = LayerMask::NameToLayer("HeldVoxel");
  int ground = LayerMask::NameToLayer("Ground");
  ASSERT_GE(held, 0);
  EXPECT_EQ(LayerMask::LayerToName(ground), "Ground");
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(held, ground));
  EXPECT_EQ(LayerMask::GetMask({"Destruct", "Ground"}),
            (1 << LayerMask::NameToLayer("Destruct")) | (1 << ground));
  StaticBox({0, -0.5f, 0}, {40, 1, 40}, ground);
  Rigidbody* heldBox = DynamicBox({0, 2, 0});
  heldBox->gameObject().layer = held;
  Rigidbody* normal = DynamicBox({3, 2, 0});
  Step(60);
  EXPECT_LT(heldBox->transform().position().y, -1.f);
  EXPECT_NEAR(normal->transform().position().y, 0.5f, 0.05f);
  // Changing an object's layer at run time takes effect on the next step.
  normal->gameObject().layer = held;
  Step(30);
  EXPECT_LT(normal->transform().position().y, 0.f);
}

TEST(PhysicsLayersAsset, BrokenMatrixNamesTheFileAndPlace) {
  std::string dir = rbtest::ScratchDir("physics-layers");
  std::filesystem::create_directories(dir + "/physics");
  std::ofstream(dir + "/physics/bad.json")
      << R"({"type": "PhysicsLayers", "names": ["Default", "Ground"], "ignore": [["Ground", "Lava"]]})";
  auto roots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  try {
    Physics::LoadLayers("physics/bad.json");
    ADD_FAILURE() << "expected an error";
  } catch (const AssetError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("physics/bad.json"), std::string::npos) << what;
    EXPECT_NE(what.find("/ignore/0/1"), std::string::npos) << what;
    EXPECT_NE(what.find("Lava"), std::string::npos) << what;
  }
  AssetDatabase::SetRoots(roots);
  AssetDatabase::Clear();
  EXPECT_EQ(LayerMask::NameToLayer("Ground"), 10);  // the failed load changed nothing
}

}  // namespace

namespace {

// A 2 x 1 x 2 box whose faces are fine grids bulging out by a few millimetres, the way a
// voxel model's hull has thousands of points that all matter to an exact hull.
std::vector<glm::vec3> BulgingBox(int n, std::vector<std::uint32_t>& indices) {
  std::vector<glm::vec3> pts;
  const glm::vec3 half(1.f, 0.5f, 1.f);
  for (int axis = 0; axis < 3; ++axis)
    for (int side = -1; side <= 1; side += 2) {
      std::uint32_t base = static_cast<std::uint32_t>(pts.size());
      int ua = (axis + 1) % 3, va = (axis + 2) % 3;
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          float u = -1.f + 2.f * float(i) / float(n), v = -1.f + 2.f * float(j) / float(n);
          glm::vec3 p(0.f);
          p[axis] = float(side) * (half[axis] + 0.003f * (1.f - u * u) * (1.f - v * v));
          p[ua] = u * half[ua];
          p[va] = v * half[va];
          pts.push_back(p);
        }
      auto at = [&](int i, int j) { return base + static_cast<std::uint32_t>(j * (n + 1) + i); };
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return pts;
}

TEST_F(PhysicsTest, ManyPointConvexMeshGetsASmallHullThatRestsLikeTheExactOne) {
  Ground();
  std::vector<std::uint32_t> fine;
  std::vector<glm::vec3> finePts = BulgingBox(20, fine);
  ASSERT_GT(finePts.size(), 2000u);
  std::vector<glm::vec3> corners = {{-1, -.5f, -1}, {1, -.5f, -1}, {1, .5f, -1}, {-1, .5f, -1},
                                    {-1, -.5f, 1},  {1, -.5f, 1},  {1, .5f, 1},  {-1, .5f, 1}};
  std::vector<std::uint32_t> faces = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                      3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  auto drop = [&](const glm::vec3& at, const std::vector<glm::vec3>& pts, const std::vector<std::uint32_t>& idx) {
    GameObject* g = CreateObject("model");
    g->transform().SetPosition(at);
    auto* mc = g->AddComponent<MeshCollider>();
    mc->SetMesh(pts, idx);
    mc->SetConvex(true);
    g->AddComponent<Rigidbody>();
    return mc;
  };
  MeshCollider* many = drop({0, 2, 0}, finePts, fine);
  MeshCollider* exact = drop({5, 2, 0}, corners, faces);
  Step(150);

  auto* hull = dynamic_cast<btConvexHullShape*>(many->shapeRec()->shape.get());
  ASSERT_NE(hull, nullptr);
  EXPECT_LE(hull->getNumPoints(), 42);
  // The corners survive, so the thinned hull spans the whole box.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < hull->getNumPoints(); ++i) {
    const btVector3& p = hull->getUnscaledPoints()[i];
    lo = glm::min(lo, glm::vec3(p.x(), p.y(), p.z()));
    hi = glm::max(hi, glm::vec3(p.x(), p.y(), p.z()));
  }
  EXPECT_NEAR(glm::distance(lo, glm::vec3(-1, -0.5f, -1)), 0.f, 0.006f);  // faces bulge 3 mm
  EXPECT_NEAR(glm::distance(hi, glm::vec3(1, 0.5f, 1)), 0.f, 0.006f);
  int cornersKept = 0;
  for (const glm::vec3& c : corners)
    for (int i = 0; i < hull->getNumPoints(); ++i) {
      const btVector3& p = hull->getUnscaledPoints()[i];
      if (glm::distance(glm::vec3(p.x(), p.y(), p.z()), c) < 1e-3f) {
        ++cornersKept;
        break;
      }
    }
  EXPECT_EQ(cornersKept, 8);

  // It rests flat on the ground at the height of the plain eight-corner box.
  float yMany = many->transform().position().y, yExact = exact->transform().position().y;
  EXPECT_NEAR(yMany, yExact, 0.01f);
  EXPECT_NEAR(yMany, 0.5f, 0.06f);  // hull margin
  glm::vec3 up = many->transform().rotation() * glm::vec3(0, 1, 0);
  EXPECT_GT(up.y, 0.999f);
  EXPECT_LT(glm::length(many->attachedRigidbody()->velocity()), 0.05f);
}

TEST_F(PhysicsTest, ResizedLooseBoxCollidesAtItsNewSizeAndWakesWhatRestsOnIt) {
  Ground();
  Rigidbody* low = DynamicBox({0, 0.5f, 0});
  Rigidbody* top = DynamicBox({0, 1.5f, 0});
  Step(150);
  ASSERT_NEAR(top->transform().position().y, 1.5f, 0.02f);
  ASSERT_TRUE(top->IsSleeping());

  // Shrunk to half: the top box must not hang on the old size.
  low->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  Step(150);
  EXPECT_NEAR(low->transform().position().y, 0.25f, 0.02f);
  EXPECT_NEAR(top->transform().position().y, 1.0f, 0.03f);

  // Grown back past its old size, it pushes the top box up rather than sinking into it.
  low->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
  Step(150);
  EXPECT_NEAR(low->transform().position().y, 0.75f, 0.03f);
  EXPECT_NEAR(top->transform().position().y, 2.0f, 0.04f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.7f, 5, 0}, {0, -1, 0}, 10.f, hit));  // outside the old 1 m box
  EXPECT_EQ(hit.rigidbody, low);
}

TEST_F(PhysicsTest, ClosestPointOnEachColliderKind) {
  // A unit cube's corners and faces as a mesh, used convex and concave.
  std::vector<glm::vec3> cube = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                                 {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
  std::vector<std::uint32_t> faces = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                      3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  auto make = [&](const glm::vec3& at) {
    GameObject* g = CreateObject("c");
    g->transform().SetPosition(at);
    return g;
  };
  GameObject* box = make({0, 0, 0});
  box->transform().SetLocalScale({2, 2, 2});
  Collider* boxC = box->AddComponent<BoxCollider>();
  Collider* sphere = make({10, 0, 0})->AddComponent<SphereCollider>();
  Collider* capsule = make({20, 0, 0})->AddComponent<CapsuleCollider>();  // radius 0.5, height 2 along Y
  auto* convex = make({30, 0, 0})->AddComponent<MeshCollider>();
  convex->SetMesh(cube, faces);
  convex->SetConvex(true);
  auto* concave = make({40, 0, 0})->AddComponent<MeshCollider>();
  concave->SetMesh(cube, faces);

  struct Case {
    Collider* c;
    glm::vec3 p, expect;
    float tol;
  } cases[] = {
      {boxC, {5, 0.5f, 0}, {1, 0.5f, 0}, 1e-4f},
      {boxC, {0.2f, 0.3f, 0}, {0.2f, 0.3f, 0}, 1e-4f},  // inside: itself
      {sphere, {10, 5, 0}, {10, 0.5f, 0}, 1e-4f},
      {capsule, {20, 5, 0}, {20, 1, 0}, 1e-4f},
      {capsule, {23, 0.2f, 0}, {20.5f, 0.2f, 0}, 1e-4f},
      {convex, {35, 0, 0}, {30.5f, 0, 0}, 0.05f},  // hull margin
      {concave, {40, 0, 5}, {40, 0, 0.5f}, 1e-4f},
      {concave, {40.1f, 0, 0}, {40.5f, 0, 0}, 1e-4f},  // inside: the nearest face
  };
  for (const Case& c : cases) {
    glm::vec3 got = c.c->ClosestPoint(c.p);
    EXPECT_NEAR(glm::distance(got, c.expect), 0.f, c.tol) << c.c->gameObject().transform().position().x << " p.y "
                                                          << c.p.y;
  }
}

TEST_F(PhysicsTest, BoxCastCollectsEveryColliderAlongTheSweep) {
  int destruct = LayerMask::NameToLayer("Destruct");
  for (int i = 0; i < 4; ++i) StaticBox({2.f + i * 2.f, 0.6f * (i % 2), 0}, {0.5f, 0.5f, 0.5f}, destruct);
  StaticBox({5, 0, 0}, {0.5f, 0.5f, 0.5f}, LayerMask::NameToLayer("Ground"));
  StaticBox({5, 5, 0}, {0.5f, 0.5f, 0.5f}, destruct);  // outside the swept box
  RaycastHit hits[8];
  int n = Physics::BoxCastAll({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, glm::quat(1, 0, 0, 0), 20.f, hits, 8,
                              1 << destruct);
  EXPECT_EQ(n, 4);
  for (int i = 0; i < n; ++i) EXPECT_EQ(hits[i].gameObject->layer, destruct);
  EXPECT_EQ(Physics::BoxCastAll({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, glm::quat(1, 0, 0, 0), 20.f, hits, 2,
                                1 << destruct),
            2);
}

}  // namespace

#include "engine/assets/SceneLoader.h"

namespace {

TEST_F(PhysicsTest, AuthoredBodiesCollidersAndJointsLoadAndCopy) {
  const char* json = R"({"name": "door", "id": "door", "position": [0, 5, 0], "components": [
      {"type": "Rigidbody", "mass": 3, "angularDrag": 0.5, "useGravity": false, "constraints": 112,
       "collisionDetectionMode": "ContinuousDynamic"},
      {"type": "BoxCollider", "size": [1, 2, 0.1]}],
    "children": [{"name": "frame", "position": [-1, 0, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true},
      {"type": "HingeJoint", "connectedBody": "door", "axis": [0, 1, 0], "useLimits": true, "maxLimit": 45}]}]})";
  GameObject* door = BuildObjectFromJson(json, "test/door.json", nullptr);
  auto* body = door->GetComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass(), 3.f);
  EXPECT_FALSE(body->useGravity());
  EXPECT_EQ(body->constraints(), kFreezeRotation);
  EXPECT_EQ(body->collisionDetectionMode(), CollisionDetectionMode::ContinuousDynamic);
  auto* hinge = door->transform().GetChild(0)->gameObject().GetComponent<HingeJoint>();
  ASSERT_NE(hinge, nullptr);
  EXPECT_EQ(hinge->connectedBody.Get(), body);
  EXPECT_EQ(hinge->breakForce, kUnbreakable);
  Step(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, -5}, {0, 0, 1}, 10.f, hit));
  EXPECT_EQ(hit.rigidbody, body);

  GameObject* copy = Instantiate(*door, {10, 5, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(copy->GetComponent<Rigidbody>()->mass(), 3.f);
  EXPECT_EQ(copy->transform().GetChild(0)->gameObject().GetComponent<HingeJoint>()->breakForce, kUnbreakable);
  Step(1);
  ASSERT_TRUE(Physics::Raycast({10, 5, -5}, {0, 0, 1}, 10.f, hit));
  EXPECT_EQ(hit.rigidbody, copy->GetComponent<Rigidbody>());

  try {
    BuildObjectFromJson(R"({"name": "x", "components": [{"type": "Rigidbody", "mass": "heavy"}]})", "test/x.json",
                        nullptr);
    ADD_FAILURE() << "expected an error";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("test/x.json: /components/0/mass"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {

// --- interpolation ------------------------------------------------------------------------------

// Moves a kinematic body 0.1 along x every physics step.
struct Slider : Component {
  Rigidbody* body = nullptr;
  void FixedUpdate() override { body->MovePosition(body->position() + glm::vec3(0.1f, 0, 0)); }
};

TEST_F(PhysicsTest, InterpolatedBodiesShowPosesBetweenOrPastTheirStepsButSimulateTheTruePose) {
  Rigidbody* plain = Ball({0, 10, 0});
  Rigidbody* smooth = Ball({5, 10, 0});
  smooth->SetInterpolation(RigidbodyInterpolation::Interpolate);
  Rigidbody* ahead = Ball({10, 10, 0});
  ahead->SetInterpolation(RigidbodyInterpolation::Extrapolate);
  Rigidbody* slid = DynamicBox({0, 0, 10});
  slid->SetKinematic(true);
  slid->SetInterpolation(RigidbodyInterpolation::Interpolate);
  slid->gameObject().AddComponent<Slider>()->body = slid;
  float prevY = 10.f, curY = 10.f;  // the plain body's pose after the last two steps
  float lastFixed = Time::fixedTime;
  int blendedFrames = 0;
  for (int frame = 0; frame < 60; ++frame) {
    engine.Frame(0.005f);  // four frames per physics step
    if (Time::fixedTime != lastFixed) {
      lastFixed = Time::fixedTime;
      prevY = curY;
      curY = plain->transform().position().y;
    }
    float a = Time::fixedAlpha;
    ASSERT_GE(a, 0.f);
    ASSERT_LE(a, 1.f);
    // The physics pose is the same with or without interpolation; only the shown one differs.
    ASSERT_FLOAT_EQ(smooth->position().y, curY) << frame;
    ASSERT_FLOAT_EQ(ahead->position().y, curY) << frame;
    ASSERT_NEAR(smooth->transform().position().y, prevY + (curY - prevY) * a, 1e-4f) << frame;
    ASSERT_NEAR(ahead->transform().position().y, curY + ahead->velocity().y * a * Time::fixedDeltaTime, 1e-4f)
        << frame;
    ASSERT_FLOAT_EQ(smooth->transform().position().x, 5.f);
    if (frame >= 8) {  // moving since the second step: shown a fraction of its last move behind
      ASSERT_NEAR(slid->transform().position().x, slid->position().x - 0.1f * (1.f - a), 1e-4f) << frame;
    }
    if (std::abs(smooth->transform().position().y - curY) > 1e-3f) ++blendedFrames;
  }
  EXPECT_GT(blendedFrames, 20);  // the blend really shows something other than the last step
}

TEST_F(PhysicsTest, TeleportingAnInterpolatedBodyIsNotUndoneByTheBlend) {
  const std::pair<const char*, void (*)(Rigidbody*, glm::vec3)> ways[] = {
      {"Rigidbody::SetPosition", [](Rigidbody* b, glm::vec3 p) { b->SetPosition(p); }},
      {"Transform::SetPosition", [](Rigidbody* b, glm::vec3 p) { b->transform().SetPosition(p); }},
  };
  float x = 0.f;
  for (const auto& [name, teleport] : ways) {
    SCOPED_TRACE(name);
    Rigidbody* body = Ball({x, 10, 0});
    body->SetInterpolation(RigidbodyInterpolation::Interpolate);
    for (int i = 0; i < 42; ++i) engine.Frame(0.005f);  // about ten steps and part of the next
    ASSERT_GT(Time::fixedAlpha, 0.1f);
    ASSERT_LT(Time::fixedAlpha, 0.6f);
    glm::vec3 target(x + 100.f, 30.f, 0.f);
    teleport(body, target);
    engine.Frame(0.005f);  // no step: the transform keeps the teleport
    EXPECT_EQ(body->transform().position(), target);
    EXPECT_EQ(body->position(), target);
    for (int i = 0; i < 12; ++i) {
      engine.Frame(0.005f);
      glm::vec3 p = body->transform().position();
      // Blending from the teleport target on, never back towards where the body was.
      ASSERT_NEAR(p.x, target.x, 1e-3f) << i;
      ASSERT_LE(p.y, target.y) << i;
      ASSERT_GT(p.y, target.y - 0.5f) << i;
    }
    x += 10.f;
  }
}

TEST(PhysicsDeterminism, InterpolationChangesNoPhysicsResult) {
  auto run = [](RigidbodyInterpolation mode) {
    Engine e;
    e.AddModule<PhysicsWorld>();
    GameObject* g = CreateObject("ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 20; ++i) {
      GameObject* o = CreateObject("c");
      o->transform().SetPosition({(i % 3) * 0.3f, 1.f + i * 1.1f, (i % 5) * 0.2f});
      o->transform().SetEulerAngles({i * 7.f, i * 13.f, 0});
      o->AddComponent<BoxCollider>();
      GameObject* child = CreateObject("knob", &o->transform());
      child->transform().SetLocalPosition({0.6f, 0, 0});
      child->AddComponent<SphereCollider>()->SetRadius(0.2f);
      bodies.push_back(o->AddComponent<Rigidbody>());
      bodies.back()->SetInterpolation(mode);
    }
    e.RunFrames(200, 1.f / 60.f);  // steps fall between frames
    std::vector<glm::vec3> out;
    for (Rigidbody* r : bodies) out.push_back(r->position());
    return out;
  };
  auto none = run(RigidbodyInterpolation::None);
  auto a = run(RigidbodyInterpolation::Interpolate);
  auto b = run(RigidbodyInterpolation::Interpolate);
  auto c = run(RigidbodyInterpolation::Extrapolate);
  for (std::size_t i = 0; i < none.size(); ++i) {
    EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(a[i], none[i]) << i;
    EXPECT_EQ(c[i], none[i]) << i;
  }
}

// --- hierarchy and layers inside a body ----------------------------------------------------------

TEST_F(PhysicsTest, ReparentingAColliderMovesItToTheNewBodyAtOnce) {
  Rigidbody* a = DynamicBox({0, 0, 0});
  a->SetKinematic(true);
  Rigidbody* b = DynamicBox({10, 0, 0});
  b->SetKinematic(true);
  GameObject* x = StaticBox({0, 5, 0}, {1, 1, 1});
  auto* col = x->GetComponent<BoxCollider>();
  GameObject* knob = CreateObject("knob", &x->transform());  // goes along with x
  knob->transform().SetLocalPosition({1.5f, 0, 0});
  auto* knobCol = knob->AddComponent<SphereCollider>();
  knobCol->SetRadius(0.2f);
  Step(1);
  ASSERT_EQ(col->attachedRigidbody(), nullptr);

  // The body of the collider x found right below `at` (nothing when the ray finds something else).
  auto hitBelow = [&](glm::vec3 at) -> std::optional<Rigidbody*> {
    RaycastHit hit;
    bool found = Physics::Raycast(at + glm::vec3(0, 3, 0), {0, -1, 0}, 3.f, hit, kAllLayers);
    if (!found || hit.collider != col) return std::nullopt;
    return hit.rigidbody;
  };
  struct Move {
    Rigidbody* parent;
    glm::vec3 parentTo;  // then the parent (or the old one) moves here
    glm::vec3 expectAt;  // where the collider is afterwards
  };
  const Move moves[] = {
      {a, {0, 0, 20}, {0, 5, 20}},    // static -> body a
      {b, {10, 0, -20}, {10, 5, -20}},  // a -> b (keeps its world pose, then rides b)
      {nullptr, {10, 0, 40}, {10, 5, -20}},  // b -> static: b moves away without it
  };
  for (const Move& m : moves) {
    Rigidbody* mover = m.parent ? m.parent : b;
    if (m.parent == b) {
      // b comes to where x is first, so x keeps the same offset above it.
      b->transform().SetPosition(x->transform().position() - glm::vec3(0, 5, 0));
      Step(1);
    }
    x->transform().SetParent(m.parent ? &m.parent->transform() : nullptr);
    EXPECT_EQ(col->attachedRigidbody(), m.parent);
    EXPECT_EQ(knobCol->attachedRigidbody(), m.parent);
    mover->transform().SetPosition(m.parentTo);
    Step(1);
    EXPECT_NEAR(glm::distance(x->transform().position(), m.expectAt), 0.f, 1e-3f);
    EXPECT_EQ(hitBelow(m.expectAt), std::optional<Rigidbody*>(m.parent));
  }
  EXPECT_EQ(world->objectCount(), 4);  // a, b and the static x and knob
}

TEST_F(PhysicsTest, ChildCollidersOfOneBodyCollideByTheirOwnLayers) {
  int held = LayerMask::NameToLayer("HeldVoxel");
  int groundLayer = LayerMask::NameToLayer("Ground");
  ASSERT_TRUE(Physics::GetIgnoreLayerCollision(held, groundLayer));
  ASSERT_FALSE(Physics::GetIgnoreLayerCollision(0, groundLayer));
  // A unit cube on the body's origin and a wide plate hanging just below it. Resting on the
  // plate puts the origin at 0.7, resting on the cube (plate ignored, sunk in the floor) at 0.5.
  struct Case {
    const char* name;
    int cubeLayer, plateLayer;
    bool compoundFloor;  // the floor a kinematic body of two colliders instead of a static box
    float restY;
  };
  const Case cases[] = {
      {"plate collides", held, 0, false, 0.7f},
      {"plate ignored", 0, held, false, 0.5f},
      {"plate collides, compound floor", held, 0, true, 0.7f},
      {"plate ignored, compound floor", 0, held, true, 0.5f},
  };
  float z = 0.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.compoundFloor) {
      GameObject* floor = CreateObject("floor");
      floor->transform().SetPosition({0, -0.5f, z});
      floor->AddComponent<Rigidbody>()->SetKinematic(true);
      for (glm::vec3 at : {glm::vec3(0), glm::vec3(30, 0, 0)}) {
        GameObject* part = CreateObject("part", &floor->transform());
        part->layer = groundLayer;
        part->transform().SetLocalPosition(at);
        part->AddComponent<BoxCollider>()->SetSize({8, 1, 8});
      }
    } else {
      StaticBox({0, -0.5f, z}, {8, 1, 8}, groundLayer);
    }
    GameObject* root = CreateObject("body");
    root->transform().SetPosition({0, 2, z});
    GameObject* cube = CreateObject("cube", &root->transform());
    cube->layer = c.cubeLayer;
    cube->AddComponent<BoxCollider>();
    GameObject* plate = CreateObject("plate", &root->transform());
    plate->layer = c.plateLayer;
    plate->transform().SetLocalPosition({0, -0.6f, 0});
    plate->AddComponent<BoxCollider>()->SetSize({4, 0.2f, 4});
    Rigidbody* body = root->AddComponent<Rigidbody>();
    Step(150);
    EXPECT_NEAR(root->transform().position().y, c.restY, 0.03f);
    EXPECT_NEAR(body->velocity().y, 0.f, 0.05f);
    // Queries also see each child by its own layer.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, z}, {0, -1, 0}, 10.f, hit, 1 << held));
    EXPECT_EQ(&hit.collider->gameObject(), c.cubeLayer == held ? cube : plate);
    z += 20.f;
  }
}

// --- joints -------------------------------------------------------------------------------------

// Pulls its body with a steady force every physics step.
struct Puller : Component {
  glm::vec3 force{0.f};
  void FixedUpdate() override { GetComponent<Rigidbody>()->AddForce(force); }
};

TEST_F(PhysicsTest, CharacterJointHoldsBelowItsBreakForceAndTearsAbove) {
  // A limb hung from a held body, gravity off, pulled away from its socket.
  struct Case {
    float pull, breakForce;
    bool tears;
  } cases[] = {
      {400, 1000, false}, {700, 1000, false}, {1400, 1000, true}, {3000, 1000, true}, {3000, kUnbreakable, false}};
  struct Limb {
    Rigidbody* body;
    Recorder* rec;
  };
  std::vector<Limb> limbs;
  float x = 0.f;
  for (const Case& c : cases) {
    Rigidbody* socket = DynamicBox({x, 10, 0});
    socket->SetKinematic(true);
    Rigidbody* limb = DynamicBox({x, 8.5f, 0}, 2.f);
    limb->SetUseGravity(false);
    auto* j = limb->gameObject().AddComponent<CharacterJoint>();
    j->connectedBody = socket;
    j->anchor = {0, 0.75f, 0};
    j->axis = {0, 1, 0};
    j->breakForce = j->breakTorque = c.breakForce;
    limb->gameObject().AddComponent<Puller>()->force = {0, -c.pull, 0};
    limbs.push_back({limb, limb->gameObject().AddComponent<Recorder>()});
    x += 5.f;
  }
  Step(50);
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "pull " << cases[i].pull << ", break force " << cases[i].breakForce);
    EXPECT_EQ(limbs[i].rec->breaks, cases[i].tears ? 1 : 0);
    EXPECT_EQ(limbs[i].body->GetComponent<CharacterJoint>() == nullptr, cases[i].tears);
    if (cases[i].tears) EXPECT_LT(limbs[i].body->transform().position().y, 7.f);  // pulled away
    else EXPECT_NEAR(limbs[i].body->transform().position().y, 8.5f, 0.2f);
  }
}

TEST_F(PhysicsTest, JointWhoseConnectedBodyIsDestroyedBreaksInsteadOfHoldingToTheWorld) {
  Rigidbody* upper = DynamicBox({0, 10, 0});
  upper->SetKinematic(true);
  Rigidbody* lower = DynamicBox({0, 9, 0});
  auto* j = lower->gameObject().AddComponent<CharacterJoint>();
  j->connectedBody = upper;
  j->anchor = {0, 0.5f, 0};
  auto* rec = lower->gameObject().AddComponent<Recorder>();
  // A joint to the world stays one: it never had a body to lose.
  Rigidbody* pinned = DynamicBox({5, 9, 0});
  pinned->gameObject().AddComponent<CharacterJoint>()->anchor = {0, 0.5f, 0};
  Step(20);
  EXPECT_NEAR(lower->transform().position().y, 9.f, 0.05f);
  Destroy(&upper->gameObject());
  Step(30);
  EXPECT_EQ(rec->breaks, 1);
  EXPECT_EQ(lower->GetComponent<CharacterJoint>(), nullptr);
  EXPECT_LT(lower->transform().position().y, 8.f);  // falls instead of hanging where it was
  EXPECT_NE(pinned->GetComponent<CharacterJoint>(), nullptr);
  EXPECT_NEAR(pinned->transform().position().y, 9.f, 0.05f);
}

TEST_F(PhysicsTest, SpringJointActsOnlyOutsideItsDistanceRange) {
  float z = 0.f;  // each its own row, so the balls never touch
  auto tethered = [&](float startX, float breakForce) {
    z += 2.f;
    Rigidbody* body = Ball({startX, 0, z}, 0.25f);
    body->SetUseGravity(false);
    body->SetDrag(1.f);
    auto* s = body->gameObject().AddComponent<SpringJoint>();
    s->autoConfigureConnectedAnchor = false;
    s->connectedAnchor = {0, 0, z};  // a point in the world
    s->spring = 20.f;
    s->damper = 10.f;  // overdamped: it settles on the edge of the range without crossing it
    s->minDistance = 1.f;
    s->maxDistance = 2.f;
    s->breakForce = breakForce;
    return body;
  };
  struct Case {
    float startX, lo, hi;
  };
  const Case cases[] = {{0.5f, 0.98f, 1.01f}, {1.5f, 1.4999f, 1.5001f}, {3.f, 1.99f, 2.02f}};
  std::vector<Rigidbody*> bodies;
  for (const Case& c : cases) bodies.push_back(tethered(c.startX, kUnbreakable));
  // Stretched 1 past its range: 20 N, above this one's break force.
  Rigidbody* weak = tethered(3.f, 15.f);
  Step(300);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    float d = bodies[i]->transform().position().x;
    EXPECT_GE(d, cases[i].lo) << cases[i].startX;
    EXPECT_LE(d, cases[i].hi) << cases[i].startX;
    EXPECT_NEAR(bodies[i]->transform().position().y, 0.f, 1e-4f);
    EXPECT_NE(bodies[i]->GetComponent<SpringJoint>(), nullptr);
  }
  EXPECT_EQ(weak->GetComponent<SpringJoint>(), nullptr);
}

TEST_F(PhysicsTest, CharacterJointTwistStopsAtItsOwnLowAndHighLimits) {
  struct Case {
    float torque, limitDeg;
  };
  const Case cases[] = {{+2.f, 70.f}, {-2.f, -20.f}};
  float x = 0.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limitDeg);
    Rigidbody* limb = DynamicBox({x, 5, 0});
    limb->SetUseGravity(false);
    auto* j = limb->gameObject().AddComponent<CharacterJoint>();
    j->axis = {1, 0, 0};
    j->lowTwistLimit = -20.f;
    j->highTwistLimit = 70.f;
    for (int i = 0; i < 150; ++i) {
      limb->AddTorque({c.torque, 0, 0});
      Step(1);
    }
    glm::quat q = limb->transform().rotation();
    float twist = glm::degrees(2.f * std::atan2(q.x, q.w));
    EXPECT_NEAR(twist, c.limitDeg, 4.f);
    EXPECT_NEAR(glm::distance(limb->transform().position(), glm::vec3(x, 5, 0)), 0.f, 0.01f);
    x += 5.f;
  }
}

}  // namespace

namespace {

// A tight block of small fast cubes, as a blast throws them: each cube's broadphase box must stay
// around the cube itself, not stretch along its path over the whole block (which made every cube
// a pair of every other one), while a body with continuous detection still cannot skip a wall.
TEST_F(PhysicsTest, FastSmallCubesPairOnlyWithNeighboursAndContinuousBodiesStillHitThinWalls) {
  const float cell = 0.025f;
  int n = 0;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      for (int z = 0; z < 8; ++z, ++n) {
        Rigidbody* cube = DynamicBox({x * cell, 5 + y * cell, z * cell}, 0.2f);
        cube->transform().SetLocalScale(glm::vec3(cell * 1.1f));
        cube->SetUseGravity(false);
        cube->SetVelocity({0, 0, 60});
      }
  Step(1);
  int pairs = world->impl().dynamics()->getPairCache()->getNumOverlappingPairs();
  // Each cube overlaps at most its 26 neighbours; all pairs of the block would be n(n-1)/2.
  EXPECT_LE(pairs, n * 13) << "of " << n * (n - 1) / 2 << " possible";
  EXPECT_GT(pairs, 0);

  StaticBox({20, 1, 0}, {0.05f, 4, 4});
  for (bool continuous : {true, false}) {
    SCOPED_TRACE(continuous);
    Rigidbody* bullet = Ball({17, 1, 0}, 0.05f);
    bullet->SetUseGravity(false);
    bullet->SetCollisionDetectionMode(continuous ? CollisionDetectionMode::ContinuousDynamic
                                                 : CollisionDetectionMode::Discrete);
    bullet->SetVelocity({300, 0, 0});  // 6 units per step: the wall is 0.05 thick
    Step(3);
    if (continuous) EXPECT_LT(bullet->transform().position().x, 20.f);
    else EXPECT_GT(bullet->transform().position().x, 20.f);
    Destroy(&bullet->gameObject());
    Step(1);
  }
}

// A surface of a model's mesh has no inside: a fast body that crosses it in one step is through.
// Continuous bodies stop at it whatever their shape (a box, a piece made of two boxes, a ball) and
// stay on the floor instead of bouncing off or sinking in.
TEST_F(PhysicsTest, ContinuousBodiesOfAnyShapeStopOnAThinMeshFloor) {
  GameObject* floor = CreateObject("floor");
  floor->AddComponent<MeshCollider>()->SetMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}},
                                                 {0, 2, 1, 0, 3, 2});
  enum class Kind { Box, Pair, Ball };
  struct Case {
    Kind kind;
    bool continuous;
  };
  std::vector<std::pair<Case, Rigidbody*>> bodies;
  float x = -15.f;
  for (Case c : {Case{Kind::Box, true}, Case{Kind::Pair, true}, Case{Kind::Ball, true}, Case{Kind::Box, false}}) {
    Rigidbody* b = c.kind == Kind::Ball ? Ball({x, 6, 0}) : DynamicBox({x, 6, 0});
    if (c.kind == Kind::Pair) {
      GameObject* second = CreateObject("second half", &b->transform());
      second->transform().SetLocalPosition({1, 0, 0});
      second->AddComponent<BoxCollider>();
    }
    b->SetCollisionDetectionMode(c.continuous ? CollisionDetectionMode::Continuous : CollisionDetectionMode::Discrete);
    b->SetVelocity({0, -150, 0});  // 3 units a step
    bodies.emplace_back(c, b);
    x += 8.f;
  }
  Step(90);
  for (auto& [c, b] : bodies) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << (c.continuous ? " continuous" : " discrete"));
    float y = b->transform().position().y;
    if (!c.continuous) {
      EXPECT_LT(y, -1.f) << "the set-up lets a discrete body through";
      continue;
    }
    EXPECT_NEAR(y, 0.5f, 0.1f);
    EXPECT_LT(glm::length(b->velocity()), 0.2f);
  }
}

}  // namespace

namespace {

// Debris of one burst passes through itself but still lands on everything else, and a box joined
// to the group while resting on another member stops standing on it at once.
TEST_F(PhysicsTest, BodiesOfOnePassThroughGroupIgnoreEachOtherOnly) {
  Ground();
  struct Case {
    std::uint32_t lower, upper;
    bool passes;
  };
  float x = 0.f;
  for (Case c : {Case{0, 0, false}, Case{7, 8, false}, Case{7, 7, true}, Case{0, 7, false}}) {
    SCOPED_TRACE(testing::Message() << c.lower << "/" << c.upper);
    Rigidbody* lower = DynamicBox({x, 0.5f, 0});
    Rigidbody* upper = DynamicBox({x, 1.5f, 0});
    lower->SetPassThroughGroup(c.lower);
    upper->SetPassThroughGroup(c.upper);
    Step(60);
    EXPECT_NEAR(lower->transform().position().y, 0.5f, 0.05f);  // the ground holds everyone
    if (c.passes) EXPECT_NEAR(upper->transform().position().y, 0.5f, 0.05f);  // sank through to the ground
    else EXPECT_NEAR(upper->transform().position().y, 1.5f, 0.05f);
    x += 4.f;
  }
  // Stacked first, grouped afterwards: the upper box falls through the lower one.
  Rigidbody* lower = DynamicBox({x, 0.5f, 0});
  Rigidbody* upper = DynamicBox({x, 1.5f, 0});
  Step(60);
  ASSERT_NEAR(upper->transform().position().y, 1.5f, 0.05f);
  lower->SetPassThroughGroup(3);
  upper->SetPassThroughGroup(3);
  upper->WakeUp();
  Step(60);
  EXPECT_NEAR(upper->transform().position().y, 0.5f, 0.05f);
}

}  // namespace

namespace {

// Debris knocked out of a model ignores the model's stale shape, and only until that shape is
// rebuilt; the rest of the world it hits as ever.
TEST_F(PhysicsTest, ABodyIgnoresAColliderOnlyUntilItsShapeIsRebuilt) {
  Ground();
  GameObject* platform = StaticBox({0, 2, 0}, {4, 0.2f, 4});
  auto* shape = platform->GetComponent<BoxCollider>();
  Rigidbody* box = DynamicBox({0, 3, 0});
  Step(1);
  box->IgnoreUntilReshaped(shape);
  Step(90);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);  // through the platform, onto the ground

  shape->SetSize({4, 0.2f, 4.5f});  // rebuilt: the platform counts again
  box->transform().SetPosition({0, 3, 0});
  box->SetVelocity({0, 0, 0});
  Step(90);
  EXPECT_NEAR(box->transform().position().y, 2.6f, 0.05f);

  box->IgnoreUntilReshaped(nullptr);
  EXPECT_TRUE(box->ignoredShapes().empty());
}

}  // namespace

// Bodies asleep in a settled world are not walked step by step; once anything wakes them they
// move exactly as a body that never slept: a force, a new velocity or a teleport, each started
// from the same state as a fresh twin.
TEST_F(PhysicsTest, ABodyWokenAfterSleepingMovesAsOneThatNeverSlept) {
  Ground();
  struct Wake {
    const char* how;
    void (*apply)(Rigidbody*);
  };
  const Wake wakes[] = {
      {"force", [](Rigidbody* b) { b->AddForce({0, 900, 0}, ForceMode::Force); }},
      {"velocity", [](Rigidbody* b) { b->SetVelocity({1, 6, 0}); }},
      {"teleport", [](Rigidbody*) {}},
  };
  float x = -12;
  for (const Wake& w : wakes) {
    SCOPED_TRACE(w.how);
    Rigidbody* slept = DynamicBox({x, 0.5f, 0});
    Step(150);  // with every body asleep, most of these steps find nothing to do
    ASSERT_TRUE(slept->IsSleeping());
    // Both lifted to the same height at rest, 20 units apart (nothing between them).
    Rigidbody* fresh = DynamicBox({x + 20, 4, 0});
    slept->SetPosition({x, 4, 0});
    slept->SetRotation(glm::quat(1, 0, 0, 0));
    Step(1);
    w.apply(slept);
    w.apply(fresh);
    for (int i = 0; i < 40; ++i) {
      Step(1);
      ASSERT_EQ(slept->transform().position().y, fresh->transform().position().y) << "step " << i;
      ASSERT_NEAR(slept->transform().position().x + 20, fresh->transform().position().x, 1e-4f) << "step " << i;
    }
    EXPECT_NE(slept->transform().position().y, 4.f);  // it did move
    x += 4;
  }
}
