// The loose-cube pool in a room: a physics frame with N thrown cubes piling onto the floor, with
// the pool's minimum solver iterations against the engine default (10), plus the cost of a
// request and of gathering the instanced draw lists.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/QualitySettings.h"
#include "game/voxel/VoxelPool.h"

using namespace rb;

namespace {

struct Room {
  Engine engine;
  VoxelPool* pool = nullptr;

  explicit Room(int cubes, int solverIterations) {
    engine.AddModule<PhysicsWorld>();
    Random::Seed(1);
    GameObject* floor = CreateObject("floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
    QualitySettings::VoxelPoolSize = cubes;
    pool = Instantiate("templates/voxel_pool.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f))
               ->GetComponent<VoxelPool>();
    engine.RunFrames(1, 0.02f);
    for (int i = 0; i < cubes; ++i) {
      VoxelPooledObject* c = VoxelPool::Get();
      glm::vec3 p(Random::Range(-6.f, 6.f), Random::Range(0.5f, 8.f), Random::Range(-6.f, 6.f));
      c->Throw(p, 0.25f, Random::InsideUnitSphere() * 4.f, nullptr);
      c->Body()->SetSolverIterations(solverIterations);
    }
    engine.RunFrames(10, 0.02f);  // cubes in flight and landing
  }
};

void PhysicsFrames(benchmark::State& st, int iterations) {
  Room room(static_cast<int>(st.range(0)), iterations);
  for (auto _ : st) {
    VoxelPool::UpdateGravity();
    room.engine.RunFrames(1, 0.02f);  // one physics step, then the draw lists
  }
  st.counters["drawn"] = room.pool->drawnCubes;
}
void BM_PoolFrameMinSolver(benchmark::State& st) { PhysicsFrames(st, 1); }
void BM_PoolFrameDefaultSolver(benchmark::State& st) { PhysicsFrames(st, 10); }

void BM_Get(benchmark::State& st) {
  Room room(1000, 1);
  for (auto _ : st) benchmark::DoNotOptimize(VoxelPool::Get());
}

// A blast's frame: every cube of a 1000-cube ring taken `throws` times (sizes changing between
// requests, as cubes come from models of different scales), then the physics step that follows.
// Against throws = 1 this shows what the repeated requests themselves cost.
void BM_BurstFrame(benchmark::State& st) {
  const int throws = static_cast<int>(st.range(0));
  Room room(1000, 1);
  int frame = 0;
  for (auto _ : st) {
    ++frame;
    for (int k = 0; k < throws; ++k)
      for (int i = 0; i < 1000; ++i) {
        VoxelPooledObject* c = VoxelPool::Get();
        glm::vec3 p(float(i % 20) * 0.3f - 3.f, 0.5f + float(i / 400) * 0.3f, float((i / 20) % 20) * 0.3f - 3.f);
        c->Throw(p, (k + frame) % 2 ? 0.25f : 0.125f, glm::vec3(0.f, 1.f, 0.f), nullptr);
      }
    room.engine.RunFrames(1, 0.02f);
  }
}

void BM_GatherDrawLists(benchmark::State& st) {
  Room room(static_cast<int>(st.range(0)), 1);
  for (auto _ : st) {
    room.pool->LateUpdate();
    benchmark::DoNotOptimize(room.pool->drawnCubes);
  }
}


}  // namespace

BENCHMARK(BM_PoolFrameMinSolver)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolFrameDefaultSolver)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BurstFrame)->Arg(1)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherDrawLists)->Arg(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (default solver / pool's minimum solver, per physics frame):\n");
  for (int n : {250, 1000}) {
    double def = reporter.times["BM_PoolFrameDefaultSolver/" + std::to_string(n)];
    double min = reporter.times["BM_PoolFrameMinSolver/" + std::to_string(n)];
    if (def > 0 && min > 0) std::printf("  %4d cubes: %.2fx\n", n, def / min);
  }
  double one = reporter.times["BM_BurstFrame/1"], many = reporter.times["BM_BurstFrame/80"];
  if (one > 0 && many > 0)
    std::printf("burst frame, every cube thrown 80 times / once: %.2fx (%.1f ms / %.1f ms)\n", many / one, many, one);
  benchmark::Shutdown();
  return 0;
}
