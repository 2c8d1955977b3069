// Solver iterations are per island: the largest count among an island's bodies, never the
// world's largest.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace rb;

namespace {

Rigidbody* Box(const glm::vec3& pos, int iterations, float size = 1.f, float mass = 1.f) {
  GameObject* g = CreateObject("box");
  g->transform().SetPosition(pos);
  g->AddComponent<BoxCollider>()->SetSize(glm::vec3(size));
  auto* b = g->AddComponent<Rigidbody>();
  b->SetMass(mass);
  b->SetSolverIterations(iterations);
  return b;
}

void Ground() {
  GameObject* g = CreateObject("ground");
  g->transform().SetPosition({0, -0.5f, 0});
  g->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
}

// A stack of four boxes (needs iterations to stand still) and a chain of fixed joints hanging
// from a kinematic anchor with a heavy last link (needs iterations not to stretch).
struct Rig {
  std::vector<Rigidbody*> stack, chain;
};
Rig Build(int stackIterations, int chainIterations) {
  Rig s;
  for (int i = 0; i < 4; ++i) s.stack.push_back(Box({0, 0.5f + i * 1.0f, 0}, stackIterations));
  Rigidbody* anchor = Box({10, 10, 0}, chainIterations);
  anchor->SetKinematic(true);
  Rigidbody* prev = anchor;
  for (int i = 1; i <= 5; ++i) {
    Rigidbody* link = Box({10, 10.f - i * 1.1f, 0}, chainIterations, 1.f, i == 5 ? 50.f : 1.f);
    auto* j = link->gameObject().AddComponent<FixedJoint>();
    j->connectedBody = prev;
    s.chain.push_back(link);
    prev = link;
  }
  return s;
}

// Loose one-pass cubes resting apart from everything else (each its own island).
std::vector<Rigidbody*> LooseCubes(int n) {
  std::vector<Rigidbody*> out;
  for (int i = 0; i < n; ++i) out.push_back(Box({-10.f + (i % 5) * 0.5f, 0.2f, -10.f + (i / 5) * 0.5f}, 1, 0.1f, 0.2f));
  return out;
}

std::vector<glm::vec3> Poses(const std::vector<Rigidbody*>& bodies) {
  std::vector<glm::vec3> out;
  for (Rigidbody* b : bodies) out.push_back(b->transform().position());
  return out;
}

}  // namespace

TEST(IslandSolver, EachIslandRunsWithTheLargestCountOfItsOwnBodies) {
  Engine e;
  auto* world = e.AddModule<PhysicsWorld>();
  Ground();
  Build(10, 10);
  LooseCubes(20);
  // A one-pass cube resting on a body that asks for 25: their island gets 25.
  Rigidbody* big = Box({20, 0.5f, 0}, 25);
  Rigidbody* rider = Box({20, 1.05f, 0}, 1, 0.1f, 0.2f);
  e.RunFrames(3, 0.02f);
  std::map<int, int> bodiesAt;  // iterations -> bodies solved with them
  for (const auto& b : world->impl().lastSolvedBatches()) bodiesAt[b.iterations] += b.bodies;
  EXPECT_EQ(bodiesAt[1], 20);
  EXPECT_EQ(bodiesAt[10], 4 + 5);  // the stack and the chain (its kinematic anchor is no island body)
  EXPECT_EQ(bodiesAt[25], 2);
  EXPECT_EQ(bodiesAt.size(), 3u);
  EXPECT_EQ(big->solverIterations(), 25);
  EXPECT_EQ(rider->solverIterations(), 1);

  // Changing a live body's count takes effect at the next step.
  rider->SetSolverIterations(30);
  e.RunFrames(1, 0.02f);
  bodiesAt.clear();
  for (const auto& b : world->impl().lastSolvedBatches()) bodiesAt[b.iterations] += b.bodies;
  EXPECT_EQ(bodiesAt[30], 2);
  EXPECT_EQ(bodiesAt.count(25), 0u);
}

TEST(IslandSolver, CountsDoNotLeakBetweenIslands) {
  // Same scene, with or without one-pass cubes and a many-pass body elsewhere: a stack and a joint
  // chain of the default count behave bit for bit as alone, and so does a one-pass stack.
  auto run = [](int stackIterations, bool neighbours, int chainIterations = 10) {
    Engine e;
    e.AddModule<PhysicsWorld>();
    Ground();
    Rig s = Build(stackIterations, chainIterations);
    if (neighbours) {
      LooseCubes(30);
      Box({20, 0.5f, 0}, 40);
    }
    e.RunFrames(90, 0.02f);
    std::vector<glm::vec3> out = Poses(s.stack);
    for (const glm::vec3& p : Poses(s.chain)) out.push_back(p);
    return out;
  };
  auto alone = run(10, false);
  auto crowded = run(10, true);
  ASSERT_EQ(alone.size(), crowded.size());
  for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i], crowded[i]) << i;
  // The stack stands, and the chain's heavy end hangs higher than with one pass.
  EXPECT_NEAR(alone[3].y, 3.5f, 0.05f);
  float tip = alone.back().y, onePassTip = run(10, true, 1).back().y;
  EXPECT_GT(tip, 10.f - 5 * 1.1f - 0.6f);
  EXPECT_GT(tip, onePassTip + 0.1f);

  auto onePass = run(1, false);
  auto onePassCrowded = run(1, true);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(onePass[i], onePassCrowded[i]) << i;
  // ...and one pass really is a different solve from ten (the count is not ignored).
  bool differs = false;
  for (std::size_t i = 0; i < 4; ++i) differs |= onePass[i] != alone[i];
  EXPECT_TRUE(differs);
}
