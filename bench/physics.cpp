// The physics step with a heap of dynamic unit cubes on a static box ground or a triangle-mesh
// floor, through the engine's adapter and written directly on Bullet's API. Each step is timed
// on its own; the summary prints the median milliseconds per step and the adapter's overhead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/RagdollFigure.h"

using namespace rb;

namespace {

// Both sides advance by this same 0.02 s per step. A median from one can only be set against the
// other while they share it.
constexpr float kDt = 1.f / 50.f;
constexpr int kFallingSteps = 60;   // timed from the drop
constexpr int kSettleSteps = 500;   // untimed, before the settled measurement
constexpr int kSettledSteps = 60;
constexpr int kFloorCells = 40;     // the mesh floor: 40 x 40 quads over 40 x 40 units

// The euler angles are in degrees. The adapter scene passes them on as they are, while the Bullet
// scene converts them to radians first.
struct Placement {
  glm::vec3 pos;
  glm::vec3 euler;
};

// A loose heap: 10 x 10 cubes per layer, slightly turned, layers 1.1 apart.
std::vector<Placement> Heap(int n) {
  std::vector<Placement> out;
  // The fixed seed gives every call the same heap, so the adapter and Bullet scenes start from
  // identical cubes. Unsigned overflow wraps by definition. The top 24 bits over 2^24 give a float
  // from 0 up to, but not including, 1.
  unsigned s = 12345;
  auto rnd = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < n; ++i) {
    // Cube 234 is in layer 2 with k = 34, so column 4 and row 3: x starts at -0.55, z at -1.65,
    // each plus up to 0.2, and y is 3.2.
    int layer = i / 100, k = i % 100;
    out.push_back({{(k % 10 - 4.5f) * 1.1f + rnd() * 0.2f, 1.f + layer * 1.1f, (k / 10 - 4.5f) * 1.1f + rnd() * 0.2f},
                   {rnd() * 20.f, rnd() * 360.f, rnd() * 20.f}});
  }
  return out;
}

// Appends 41 x 41 = 1681 vertices and 3200 triangles at y = 0. The indices count from 0, so both
// vectors must come in empty.
void FloorMesh(std::vector<glm::vec3>& pos, std::vector<std::uint32_t>& idx) {
  float half = kFloorCells * 0.5f;
  for (int z = 0; z <= kFloorCells; ++z)
    for (int x = 0; x <= kFloorCells; ++x) pos.push_back({x - half, 0.f, z - half});
  for (int z = 0; z < kFloorCells; ++z)
    for (int x = 0; x < kFloorCells; ++x) {
      // Corners of one quad: for x = 2, z = 1 they are 43, 44, 84 and 85. The orders a-c-b and
      // b-c-d both wind so that the face normal points up, towards the cubes.
      std::uint32_t a = static_cast<std::uint32_t>(z * (kFloorCells + 1) + x), b = a + 1,
                    c = a + kFloorCells + 1, d = c + 1;
      idx.insert(idx.end(), {a, c, b, b, c, d});
    }
}

// Filled by TimeSteps and read by main once all benchmarks have run. A second run under the same
// key replaces the first.
std::map<std::string, double> g_median;

// Takes a copy, so the caller's samples keep their order. For an even count it returns the upper
// of the two middle values: of 60 samples, the 31st smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Reports its own clock readings through SetIterationTime, so a benchmark that calls this must be
// registered with UseManualTime. Storing the sample happens after the second reading and is not
// counted.
template <class StepFn>
void TimeSteps(benchmark::State& state, StepFn&& step, const std::string& key) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    step();
    auto t1 = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    ms.push_back(s * 1000.0);
  }
  double med = Median(ms);
  state.counters["median_ms"] = med;
  g_median[key] = med;
}

// --- through the adapter ----------------------------------------------------------------------

struct AdapterScene {
  Engine engine;
  std::vector<Rigidbody*> cubes;
  AdapterScene(int n, bool meshFloor) {
    engine.AddModule<PhysicsWorld>();
    GameObject* ground = CreateObject("ground");
    if (meshFloor) {
      std::vector<glm::vec3> pos;
      std::vector<std::uint32_t> idx;
      FloorMesh(pos, idx);
      ground->AddComponent<MeshCollider>()->SetMesh(std::move(pos), std::move(idx));
    } else {
      // The box is 1 thick, so its centre at -0.5 puts the top at y = 0, level with the mesh
      // floor, and the cubes fall equally far in both variants.
      ground->transform().SetPosition({0, -0.5f, 0});
      ground->AddComponent<BoxCollider>()->SetSize({kFloorCells, 1, kFloorCells});
    }
    for (const Placement& p : Heap(n)) {
      GameObject* g = CreateObject("cube");
      g->transform().SetPosition(p.pos);
      g->transform().SetEulerAngles(p.euler);
      g->AddComponent<BoxCollider>();
      cubes.push_back(g->AddComponent<Rigidbody>());
    }
  }
  void Step() { engine.RunFrames(1, kDt); }
};

// --- the same scene on Bullet alone -----------------------------------------------------------

struct BulletScene {
  // Declaration order matters: the world holds pointers to the four members above it, so it must
  // be built after them and destroyed before them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape cube{btVector3(0.5f, 0.5f, 0.5f)};
  std::unique_ptr<btCollisionShape> groundShape;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  // Bullet reads the floor through pointers into these two vectors and makes no copy. They must
  // live as long as the shape and must not be resized once the index array is built.
  std::vector<glm::vec3> pos;
  std::vector<std::uint32_t> idx;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  BulletScene(int n, bool meshFloor) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // This setting, like the friction and sleeping thresholds below, shapes the cost of a step.
    // The overhead ratio only means something while they match what the adapter gives its bodies.
    world.getSolverInfo().m_numIterations = 10;
    btTransform groundPose = btTransform::getIdentity();
    if (meshFloor) {
      FloorMesh(pos, idx);
      // Both strides are 12 bytes: three 4-byte indices per triangle and three 4-byte floats per
      // vertex.
      triangles = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(idx.size() / 3), reinterpret_cast<int*>(idx.data()), 12, static_cast<int>(pos.size()),
          &pos[0].x, 12);
      groundShape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true, true);
    } else {
      // Bullet takes half extents, so this is the same 40 x 1 x 40 box that the adapter scene sets
      // by full size.
      groundShape = std::make_unique<btBoxShape>(btVector3(kFloorCells * 0.5f, 0.5f, kFloorCells * 0.5f));
      groundPose.setOrigin(btVector3(0, -0.5f, 0));
    }
    // Mass 0 makes the body static. With no motion state, the pose comes from
    // m_startWorldTransform, which has to be set before the body is constructed.
    btRigidBody::btRigidBodyConstructionInfo gi(0.f, nullptr, groundShape.get());
    gi.m_startWorldTransform = groundPose;
    gi.m_friction = 0.6f;
    bodies.push_back(std::make_unique<btRigidBody>(gi));
    world.addRigidBody(bodies.back().get());
    btVector3 inertia;
    // One result serves all the cubes, since they share the shape and the mass of 1.
    cube.calculateLocalInertia(1.f, inertia);
    for (const Placement& p : Heap(n)) {
      btRigidBody::btRigidBodyConstructionInfo ci(1.f, nullptr, &cube, inertia);
      glm::quat q = glm::quat(glm::radians(p.euler));
      // btQuaternion takes w last, unlike glm's constructor, which takes it first.
      ci.m_startWorldTransform = btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.pos.x, p.pos.y, p.pos.z));
      ci.m_friction = 0.6f;
      ci.m_linearSleepingThreshold = 0.2f;
      ci.m_angularSleepingThreshold = 0.25f;
      bodies.push_back(std::make_unique<btRigidBody>(ci));
      world.addRigidBody(bodies.back().get());
    }
  }
  // The bodies are destroyed before the world, being declared after it, so they are taken out of
  // it while both still exist.
  ~BulletScene() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  // With 0 as the substep limit Bullet runs exactly one step of the given length per call. Its
  // time accumulator could otherwise round to no step or two, and spoil a per-step timing.
  void Step() { world.stepSimulation(kDt, 0, kDt); }
};

// --- a blast of loose cubes --------------------------------------------------------------------

// What a pooled voxel cube carries besides its body: a component that hears no contact.
struct CubeTag : Component {
  int updates = 0;
  void Update() override { ++updates; }
};

// The game's loose cubes after a blast: small one-pass cubes (solver iterations 1) thrown out of
// a tight block over a box floor, beside a stack of ordinary bodies (the default ten passes).
// Each step is timed; most of the contacts are cube on cube, and nobody listens to them.
struct BlastScene {
  Engine engine;
  BlastScene(int n) {
    engine.AddModule<PhysicsWorld>();
    GameObject* ground = CreateObject("ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({kFloorCells, 1, kFloorCells});
    for (int i = 0; i < 5; ++i) {
      GameObject* g = CreateObject("crate");
      // Centres at 0.5, 1.5 and so on up to 4.5: five unit crates resting on each other, off to
      // the side of the block of cubes.
      g->transform().SetPosition({6.f, 0.5f + i * 1.f, 0.f});
      g->AddComponent<BoxCollider>();
      g->AddComponent<Rigidbody>();
    }
    unsigned s = 777;
    auto rnd = [&] {
      s = s * 1664525u + 1013904223u;
      return static_cast<float>(s >> 8) / static_cast<float>(1u << 24) * 2.f - 1.f;
    };
    // Finds the smallest cube of cells that holds n: 10 for 1000, and 15 for 3000, since 14 cubed
    // is only 2744. The last cells then stay empty.
    int side = 1;
    while (side * side * side < n) ++side;
    const float size = 0.05f;
    for (int i = 0; i < n; ++i) {
      // Fills x first, then y, then z: with side 10, cube 237 goes to cell (7, 3, 2).
      glm::vec3 cell(i % side, (i / side) % side, i / (side * side));
      glm::vec3 p = (cell - glm::vec3(side * 0.5f)) * size + glm::vec3(0, 1.5f, 0);
      GameObject* g = CreateObject("cube");
      g->transform().SetPosition(p);
      g->AddComponent<BoxCollider>()->SetSize(glm::vec3(size));
      g->AddComponent<CubeTag>();
      auto* b = g->AddComponent<Rigidbody>();
      b->SetMass(0.2f);
      b->SetSolverIterations(1);
      // Throws each cube away from a point at height 1.2, with some scatter. The direction needs a
      // cube that is not on that point: for 1000 the lowest centre is at 1.25, and for 3000 the
      // odd side keeps every centre off the axis.
      b->SetVelocity(glm::normalize(p - glm::vec3(0, 1.2f, 0)) * 3.f + glm::vec3(rnd(), rnd(), rnd()) * 0.5f);
    }
  }
  void Step() { engine.RunFrames(1, kDt); }
};

void BM_LooseCubeBlast(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  BlastScene scene(n);
  TimeSteps(state, [&] { scene.Step(); }, "blast/" + std::to_string(n));
}
// 100 steps are 2 s of simulated time in one scene, so the median covers the launch and what
// follows it, not a settled state.
BENCHMARK(BM_LooseCubeBlast)->Arg(1000)->Arg(3000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game's jointed figure (ten convex voxel parts, nine character joints) let go on a box
// floor at the rooms' gravity: each step while it collapses, or once it lies still.
struct RagdollScene {
  Engine engine;
  explicit RagdollScene(int figures) {
    PhysicsWorld* world = engine.AddModule<PhysicsWorld>();
    Physics::gravity = {0.f, -157.f, 0.f};
    GameObject* ground = CreateObject("ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    std::vector<RagdollFigure*> all;
    for (int i = 0; i < figures; ++i) {
      // Figures stand 20 apart and the floor ends at x = 100, so the sixth would already be on its
      // edge.
      GameObject* g = Instantiate("templates/ragdolls/ragdoll.json", {i * 20.f, 0.f, 0.f}, glm::quat(1, 0, 0, 0));
      all.push_back(g->GetComponent<RagdollFigure>());
    }
    // Pending cooks are completed between two steps and the figures released last, so this set-up
    // stays out of the timed steps.
    Step();
    world->CompletePendingCooks();
    Step();
    for (RagdollFigure* f : all) f->Release();
  }
  // The gravity is static and outlives the scene. Without the reset, the adapter scenes run later
  // would fall at -157 while the Bullet ones keep -9.81.
  ~RagdollScene() { Physics::gravity = {0.f, -9.81f, 0.f}; }
  void Step() { engine.RunFrames(1, kDt); }
};

void BM_RagdollFigure(benchmark::State& state, bool settled) {
  RagdollScene scene(1);
  if (settled)
    for (int i = 0; i < kSettleSteps; ++i) scene.Step();
  TimeSteps(
      state, [&] { scene.Step(); }, settled ? "ragdoll/settled" : "ragdoll/falling");
}
BENCHMARK_CAPTURE(BM_RagdollFigure, Falling, false)
    ->Iterations(kFallingSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RagdollFigure, Settled, true)
    ->Iterations(kSettledSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Gives for example "adapter/mesh/settled/1000". The two sides may differ only in the first part,
// because main pairs them by the rest.
std::string Key(const char* who, bool mesh, bool settled, int n) {
  return std::string(who) + (mesh ? "/mesh" : "/box") + (settled ? "/settled/" : "/falling/") + std::to_string(n);
}

// Scene needs a constructor taking the count and the floor kind, and a Step(). Building it and the
// 500 settling steps, 10 s of simulated time, happen before any timing.
template <class Scene>
void Run(benchmark::State& state, const char* who, bool mesh, bool settled) {
  int n = static_cast<int>(state.range(0));
  Scene scene(n, mesh);
  if (settled)
    for (int i = 0; i < kSettleSteps; ++i) scene.Step();
  TimeSteps(state, [&] { scene.Step(); }, Key(who, mesh, settled, n));
}

void Register() {
  for (bool mesh : {false, true})
    for (bool settled : {false, true}) {
      std::string suffix = std::string(mesh ? "MeshFloor" : "BoxGround") + (settled ? "_Settled" : "_Falling");
      int iters = settled ? kSettledSteps : kFallingSteps;
      // The lambda captures by value because it runs long after these loop variables are gone.
      benchmark::RegisterBenchmark(("Adapter_" + suffix).c_str(),
                                   [=](benchmark::State& s) { Run<AdapterScene>(s, "adapter", mesh, settled); })
          ->Arg(250)->Arg(1000)->Arg(2000)->Iterations(iters)->UseManualTime()->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Bullet_" + suffix).c_str(),
                                   [=](benchmark::State& s) { Run<BulletScene>(s, "bullet", mesh, settled); })
          ->Arg(250)->Arg(1000)->Arg(2000)->Iterations(iters)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
  Log::SetStderrLevel(LogLevel::Warning);
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nmedian ms per step (adapter / Bullet alone = overhead ratio)\n");
  for (const auto& [key, ms] : g_median) {
    if (key.rfind("adapter/", 0) != 0) continue;
    // Drops the 8 characters of "adapter/", so "box/falling/250" is looked up as
    // "bullet/box/falling/250". A benchmark filter can leave one side out, and such a line is
    // skipped.
    std::string rest = key.substr(8);
    auto it = g_median.find("bullet/" + rest);
    if (it == g_median.end()) continue;
    std::printf("  %-22s adapter %8.3f  bullet %8.3f  ratio %.3f\n", rest.c_str(), ms, it->second,
                it->second > 0 ? ms / it->second : 0.0);
  }
  // The ragdoll lines need the settled 250-cube run as their yardstick and are left out when it
  // did not run.
  if (auto base = g_median.find("adapter/box/settled/250"); base != g_median.end() && base->second > 0)
    for (const char* k : {"ragdoll/falling", "ragdoll/settled"})
      if (auto it = g_median.find(k); it != g_median.end())
        std::printf("  %-22s median %8.3f ms per step, %.3f x a settled 250-cube step (%.3f ms)\n", k, it->second,
                    it->second / base->second, base->second);
  for (const auto& [key, ms] : g_median)
    if (key.rfind("blast/", 0) == 0) std::printf("  loose cube blast, %s cubes: median %.3f ms per step\n", key.c_str() + 6, ms);
  benchmark::Shutdown();
  return 0;
}
