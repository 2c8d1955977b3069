// Damage: the voxel query against the plain copy-the-whole-grid query, and a full hit on a large
// heightmap model: the main thread's time summed over the frames the hit spans, with the mesh
// job's worker time measured on its own. Prints the ratios and figures at the end.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/voxel/VoxelJobs.h"
#include "game/voxel/VoxelMesher.h"
#include "game/voxel/VoxelObject.h"

using namespace rb;

namespace {

constexpr int kSize = 128;

const OptimizedVoxelData& SolidGrid() {
  static const OptimizedVoxelData g({kSize, kSize, kSize},
                                    std::vector<OptimizedVoxel>(std::size_t(kSize) * kSize * kSize,
                                                                OptimizedVoxel(Color32{180, 120, 60, 255}, true)));
  return g;
}

int Height(int x, int y) {
  double h = 48 + 16 * std::sin(x * 0.07) * std::cos(y * 0.05) + 8 * std::sin((x + 2 * y) * 0.13);
  return std::clamp(int(h), 1, kSize);
}

// Rolling terrain in a 128^3 grid (z up), coloured in bands by height.
const std::shared_ptr<VoxelBakedData>& HeightmapModel() {
  static std::shared_ptr<VoxelBakedData> baked = [] {
    VoxelData d;
    d.Size = {kSize, kSize, kSize};
    d.Blocks.resize(std::size_t(kSize) * kSize * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        int top = Height(x, y);
        for (int z = 0; z < top; ++z) {
          glm::vec4 c = z >= top - 1 ? glm::vec4(60, 170, 60, 255) : z >= top - 4 ? glm::vec4(120, 80, 40, 255)
                                                                                 : glm::vec4(110, 110, 110, 255);
          d.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, d.Size))] = Voxel(c, true);
        }
      }
    return std::make_shared<VoxelBakedData>(BakeVoxelData(d));
  }();
  return baked;
}

void BM_QuerySphere(benchmark::State& state) {
  std::vector<int> out;
  for (auto _ : state) {
    CalculateVoxelsJob(SolidGrid(), {64, 64, 64}, 8, 1, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cells"] = double(out.size());
}

void BM_QueryCopyAll(benchmark::State& state) {
  std::vector<int> out;
  for (auto _ : state) {
    CalculateVoxelsCopyAll(SolidGrid(), {64, 64, 64}, 8, 1, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cells"] = double(out.size());
}

// One hit of radius 8 on the terrain's surface, from the shot to the rebuilt mesh on the
// renderer and the new collision shape swapped into the mesh collider. Only the main thread's
// frames are timed; between frames the benchmark lets the mesh job and the collision cook finish,
// as the frame interval of a running game would.
// Counts the cubes a hit knocks out instead of throwing them.
struct CubeCounter : CubeThrower {
  long cubes = 0;
  void ThrowCube(VoxelObject&, const ThrownCube&) override { ++cubes; }
};

void BM_FullHit(benchmark::State& state) {
  Log::SetStderrLevel(LogLevel::Error);
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  Random::Seed(1);
  CubeCounter counter;  // the pool's cost is its own
  const long& cubes = counter.cubes;
  CubeThrower::Install(&counter);
  GameObject* g = CreateObject("terrain");
  auto* vo = g->AddComponent<VoxelObject>();
  vo->voxelBakedData.ptr = HeightmapModel();
  vo->destructible = true;
  vo->generationType = GenerationType::Fast;
  vo->scheduleParallel = true;
  vo->minSpace = 0;
  vo->createCollider = state.range(0) != 0;
  engine.RunFrames(2, 1.f / 30.f);  // built, first mesh shown

  int shot = 0, frames = 0;
  double hitMs = 0;
  for (auto _ : state) {
    // Shots walk across the surface so each one finds fresh voxels.
    int x = 12 + (shot * 37) % 104, y = 12 + (shot * 53) % 104;
    ++shot;
    glm::vec3 point = vo->CellToWorld({x, y, Height(x, y) - 1});
    double total = 0;
    auto timedFrame = [&] {
      auto t0 = std::chrono::steady_clock::now();
      engine.Frame(1.f / 30.f);
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++frames;
    };
    const int before = vo->rebuildCount;
    auto t0 = std::chrono::steady_clock::now();
    vo->OnGotShot(5.f, point, {0, -1, 0}, 8);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (int guard = 0; guard < 20 && (vo->rebuildCount == before || vo->recalculationI.IsRunning()); ++guard) {
      timedFrame();
      if (vo->parallelBuilder)
        while (!vo->parallelBuilder->IsCompleted()) {
        }
    }
    // The collision tree cooks on a worker; the frame whose physics step swaps it in is the hit's.
    for (int guard = 0; guard < 20 && vo->mainCollider && vo->mainCollider->cooking(); ++guard) {
      while (!vo->mainCollider->cookReady()) {
      }
      timedFrame();
    }
    state.SetIterationTime(total);
    hitMs += total * 1e3;
  }
  state.counters["frames/hit"] = double(frames) / double(std::max(shot, 1));
  state.counters["cubes/hit"] = double(cubes) / double(std::max(shot, 1));
  state.counters["voxels"] = double(vo->GetVoxelCount());
  state.counters["triangles"] = double(vo->mainCollider ? vo->mainCollider->indices().size() / 3 : 0);
  CubeThrower::Install(nullptr);
}

// The worker side of the hit's collider update: cooking the collision tree of the terrain's mesh.
void BM_HitCollisionCook(benchmark::State& state) {
  std::vector<MeshQuad> quads = GreedyMesh(HeightmapModel()->GetVoxelData());
  VoxelMesh m = BuildMesh(quads.data(), quads.size(), true);
  auto data = std::make_shared<MeshCollider::MeshData>();
  data->positions = m.positions;
  data->indices = m.indices;
  std::shared_ptr<const MeshCollider::MeshData> mesh = std::move(data);
  for (auto _ : state) {
    auto cooked = CookCollisionMesh(mesh, false);
    benchmark::DoNotOptimize(cooked.get());
  }
  state.counters["triangles"] = double(mesh->indices.size() / 3);
}

// The worker side of the same hit: meshing the terrain grid, single-threaded and on 2 workers.
void BM_HitMeshJob(benchmark::State& state) {
  const bool parallel = state.range(0) != 0;
  OptimizedVoxelData grid = HeightmapModel()->GetVoxelData();
  for (auto _ : state) {
    MeshBuilderParallel b;
    b.StartMeshDrawing(grid, glm::ivec4(0), JobAllocator::Persistent, parallel);
    while (!b.IsCompleted()) {
    }
    benchmark::DoNotOptimize(&b);
  }
}


}  // namespace

BENCHMARK(BM_QuerySphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryCopyAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullHit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_HitMeshJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HitCollisionCook)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  // Both queries must agree before their times mean anything.
  std::vector<int> a, b;
  CalculateVoxelsJob(SolidGrid(), {64, 64, 64}, 8, 1, a);
  CalculateVoxelsCopyAll(SolidGrid(), {64, 64, 64}, 8, 1, b);
  if (a != b) {
    std::fprintf(stderr, "queries differ\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double q = reporter.times["BM_QuerySphere"], base = reporter.times["BM_QueryCopyAll"];
  double hit = reporter.times["BM_FullHit/1/iterations:40/manual_time"];
  double hitNoCollider = reporter.times["BM_FullHit/0/iterations:40/manual_time"];
  double mesh = reporter.times["BM_HitMeshJob/1/real_time"], cook = reporter.times["BM_HitCollisionCook/real_time"];
  if (q > 0 && base > 0)
    std::printf("\nquery radius 8 on solid 128^3: %.2f us (target <= 50 us), copy-all baseline %.1f us, %.0fx\n", q,
                base, base / q);
  if (hit > 0)
    std::printf("full hit radius 8 on 128^3 terrain, main thread: %.2f ms (target <= 8 ms); without the mesh "
                "collider update %.2f ms\n",
                hit, hitNoCollider);
  if (mesh > 0 && cook > 0)
    std::printf("worker time of the hit: mesh job %.2f ms, collision cook %.2f ms\n", mesh, cook);
  benchmark::Shutdown();
  return 0;
}
