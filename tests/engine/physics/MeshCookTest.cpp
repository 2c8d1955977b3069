// Mesh colliders whose collision shape is cooked away from the main thread: what collides before
// and after the swap, superseded requests, and colliders that go away while their cook runs.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace rb;

namespace {

// A flat 4 x 4 quad from x0 to x1 at height 0.
std::vector<glm::vec3> Quad(float x0, float x1) { return {{x0, 0, -2}, {x1, 0, -2}, {x1, 0, 2}, {x0, 0, 2}}; }
const std::vector<std::uint32_t> kQuadIndices = {0, 2, 1, 0, 3, 2};

// A floor of n x n unit quads from x0 (2 n^2 triangles): long enough to cook that the test
// acts while its job may still run (nothing below depends on whether it has).
std::shared_ptr<const MeshCollider::MeshData> BigFloor(float x0, int n) {
  auto d = std::make_shared<MeshCollider::MeshData>();
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) d->positions.push_back({x0 + float(x) * 4.f / float(n), 0.f, -2.f + float(z) * 4.f / float(n)});
  auto at = [n](int x, int z) { return std::uint32_t(z * (n + 1) + x); };
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      std::uint32_t a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), e = at(x, z + 1);
      d->indices.insert(d->indices.end(), {a, c, b, a, e, c});
    }
  return d;
}

class MeshCookTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld* world = engine.AddModule<PhysicsWorld>();
  bool savedFlag = Physics::cookOnCallingThread;

  void SetUp() override { Physics::cookOnCallingThread = false; }
  void TearDown() override { Physics::cookOnCallingThread = savedFlag; }
  void Step(int n = 1) { engine.RunFrames(n, 0.02f); }

  static bool Hits(float x, float z = 0.f) {
    RaycastHit hit;
    return Physics::Raycast({x, 5, z}, {0, -1, 0}, 10.f, hit);
  }
  MeshCollider* Floor(float x0, float x1) {
    auto* mc = CreateObject("floor")->AddComponent<MeshCollider>();
    mc->SetMesh(Quad(x0, x1), kQuadIndices);
    Step();
    return mc;
  }
};

TEST_F(MeshCookTest, TheNewShapeCollidesFromAFixedStepHoweverFastTheCook) {
  // The swap comes at the cookLandingSteps-th step after the request, whether the mesh was
  // cooked at the request, on a worker that finished long before, or on one still busy (that
  // step waits for it): a replay never depends on how fast the workers were.
  ASSERT_GE(Physics::cookLandingSteps, 2) << "the cases below want a step between request and swap";
  struct Case {
    const char* name;
    bool callingThread;
    bool slow;  // a cook that is very likely still running at the landing step
  };
  MeshCollider* mc = Floor(-2, 2);
  float x0 = 3.f;
  for (Case c : {Case{"at the request", true, false}, Case{"on a worker", false, false},
                 Case{"on a busy worker", false, true}}) {
    SCOPED_TRACE(c.name);
    Physics::cookOnCallingThread = c.callingThread;
    const float old = mc->positions()[0].x;
    if (c.slow)
      mc->SetMeshAsync(BigFloor(x0, 200));
    else
      mc->SetMeshAsync(Quad(x0, x0 + 4), kQuadIndices);
    EXPECT_TRUE(mc->cooking());
    // A worker may finish a small cook before this line runs; only a cook at the request is sure.
    if (c.callingThread) {
      EXPECT_TRUE(mc->cookReady());
    }
    if (!c.slow)
      while (!mc->cookReady()) std::this_thread::yield();  // the worker is done before any step
    for (int step = 1; step < Physics::cookLandingSteps; ++step) {
      Step();
      EXPECT_TRUE(mc->cooking()) << "step " << step;
      EXPECT_FALSE(Hits(x0 + 2)) << "step " << step;  // queries still see the old floor
      EXPECT_EQ(mc->positions()[0].x, old);
    }
    Step();
    EXPECT_FALSE(mc->cooking());
    EXPECT_TRUE(Hits(x0 + 2));
    EXPECT_FALSE(Hits(old + 2));
    EXPECT_EQ(mc->positions()[0].x, x0);
    x0 += 10.f;
  }

  // CompletePendingCooks lands a cook at once.
  Physics::cookOnCallingThread = false;
  mc->SetMeshAsync(Quad(100, 104), kQuadIndices);
  world->CompletePendingCooks();
  EXPECT_FALSE(mc->cooking());
  EXPECT_EQ(world->pendingCookCount(), 0);
  EXPECT_TRUE(Hits(102));

  // A body resting on the floor goes on resting on the new one.
  GameObject* ball = CreateObject("ball");
  ball->transform().SetPosition({102, 1, 0});
  ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  ball->AddComponent<Rigidbody>();
  Step(60);
  mc->SetMeshAsync(Quad(99, 105), kQuadIndices);
  world->CompletePendingCooks();
  Step(30);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
}

TEST_F(MeshCookTest, TheNewestRequestWins) {
  MeshCollider* mc = Floor(-2, 2);
  // A slow cook, then a newer ready one: the newer lands at the next step and the older one,
  // whenever it finishes, is dropped.
  mc->SetMeshAsync(BigFloor(20, 200));
  mc->SetCookedMesh(CookCollisionMesh(std::make_shared<MeshCollider::MeshData>(MeshCollider::MeshData{Quad(3, 7), kQuadIndices}), false));
  Step();
  EXPECT_TRUE(Hits(5));
  EXPECT_FALSE(Hits(0));
  world->CompletePendingCooks();
  Step();
  EXPECT_TRUE(Hits(5));
  EXPECT_FALSE(Hits(22));
  EXPECT_EQ(mc->positions().size(), 4u);

  // A plain SetMesh supersedes a pending cook too.
  mc->SetMeshAsync(Quad(30, 34), kQuadIndices);
  mc->SetMesh(Quad(40, 44), kQuadIndices);
  world->CompletePendingCooks();
  Step();
  EXPECT_TRUE(Hits(42));
  EXPECT_FALSE(Hits(32));
  EXPECT_FALSE(Hits(5));

  // Several requests in one frame: the last one is what collides.
  for (float x0 : {50.f, 60.f, 70.f}) mc->SetMeshAsync(Quad(x0, x0 + 4), kQuadIndices);
  world->CompletePendingCooks();
  EXPECT_TRUE(Hits(72));
  EXPECT_FALSE(Hits(52));
  EXPECT_FALSE(Hits(62));

  // One cook at a time: requests made while one is on its way queue, the newest replacing the
  // queued; the cook in flight lands first, the newest cooks after it and lands in its turn.
  Physics::cookOnCallingThread = true;
  mc->SetMeshAsync(Quad(80, 84), kQuadIndices);
  mc->SetMeshAsync(Quad(90, 94), kQuadIndices);
  mc->SetMeshAsync(Quad(100, 104), kQuadIndices);
  EXPECT_EQ(world->pendingCookCount(), 1);
  Step(Physics::cookLandingSteps);
  EXPECT_TRUE(Hits(82));
  EXPECT_TRUE(mc->cooking());
  Step(Physics::cookLandingSteps);
  EXPECT_FALSE(mc->cooking());
  EXPECT_TRUE(Hits(102));
  EXPECT_FALSE(Hits(82));
  EXPECT_FALSE(Hits(92));
  // SetCookedMesh drops the queue along with the cook in flight.
  mc->SetMeshAsync(Quad(110, 114), kQuadIndices);
  mc->SetMeshAsync(Quad(120, 124), kQuadIndices);
  mc->SetCookedMesh(CookCollisionMesh(std::make_shared<MeshCollider::MeshData>(MeshCollider::MeshData{Quad(130, 134), kQuadIndices}), false));
  Step(2);
  EXPECT_TRUE(Hits(132));
  EXPECT_FALSE(Hits(112));
  EXPECT_FALSE(Hits(122));
  EXPECT_FALSE(mc->cooking());
}

TEST_F(MeshCookTest, ScaleBadTrianglesAndConvexChangesSurviveTheCook) {
  // The concave tree is cooked unscaled and wrapped for the collider's scale at the swap.
  MeshCollider* mc = Floor(-2, 2);
  mc->transform().SetLocalScale(glm::vec3(2.f));
  Step();
  mc->SetMeshAsync(Quad(3, 7), kQuadIndices);
  world->CompletePendingCooks();
  EXPECT_TRUE(Hits(12));  // x 6..14 once scaled
  EXPECT_FALSE(Hits(5));

  // Broken triangles are dropped before Bullet sees them.
  mc->SetMeshAsync(Quad(3, 7), {0, 2, 1, 0, 3, 99, 5});
  world->CompletePendingCooks();
  EXPECT_EQ(mc->indices().size(), 3u);
  EXPECT_TRUE(Hits(13, -2));  // in the kept triangle (x 6..14, z -4..4 scaled)
  EXPECT_FALSE(Hits(7, 3));   // in the dropped one

  // Made convex while the concave tree cooked: the collider gets the hull it now asks for.
  mc->SetMeshAsync(Quad(3, 7), kQuadIndices);
  mc->SetConvex(true);
  world->CompletePendingCooks();
  Step();
  EXPECT_TRUE(Hits(7, 3));
  Bounds b = mc->bounds();
  EXPECT_NEAR(b.min().x, 6.f, 0.1f);
  EXPECT_NEAR(b.max().x, 14.f, 0.1f);
}

TEST_F(MeshCookTest, DestroyedOrDisabledWhileCookingIsSafe) {
  MeshCollider* doomed = Floor(-2, 2);
  const int objects = world->objectCount();
  doomed->SetMeshAsync(BigFloor(3, 200));
  Destroy(&doomed->gameObject());
  Step();  // the destroy sweep frees the collider; its cook may still be running
  EXPECT_EQ(world->objectCount(), objects - 1);
  world->CompletePendingCooks();
  EXPECT_EQ(world->pendingCookCount(), 0);
  EXPECT_FALSE(Hits(5));

  // Disabled while cooking: the new shape is there when it comes back.
  MeshCollider* mc = Floor(-2, 2);
  mc->SetMeshAsync(BigFloor(3, 200));
  mc->gameObject().SetActive(false);
  Step();
  world->CompletePendingCooks();
  EXPECT_FALSE(Hits(5));
  mc->gameObject().SetActive(true);
  Step();
  EXPECT_TRUE(Hits(5));
  EXPECT_FALSE(Hits(0));

  // A world torn down with a cook still running waits for it.
  mc->SetMeshAsync(BigFloor(3, 200));
}

}  // namespace
