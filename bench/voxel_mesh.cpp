// Greedy meshing: the production bitmask mesher against the plain slice-mask mesher (one TempBlock
// mask per slice, merged width first, then height), single-threaded and with the parallel job.
// Both must produce the same quads; the run prints the speed-up ratios at the end.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "game/voxel/VoxelMesher.h"

using namespace rb;

namespace {

// Cells start default-constructed, and the generators below write only the filled ones. The cast
// comes first so that the whole product is computed in size_t.
OptimizedVoxelData Make(glm::ivec3 s) {
  return OptimizedVoxelData(s, std::vector<OptimizedVoxel>(std::size_t(s.x) * s.y * s.z));
}

// One colour throughout, so each side of the block is a single uniform rectangle, the best case
// for merging.
OptimizedVoxelData Solid() {
  auto g = Make({64, 64, 64});
  for (auto& b : g.Blocks) b = OptimizedVoxel(Color32{180, 120, 60, 255}, true);
  return g;
}

OptimizedVoxelData RandomHalf() {
  auto g = Make({64, 64, 64});
  // The fixed seed gives the same grid on every run, which keeps times and quad counts comparable.
  std::mt19937 rng(42);
  const Color32 colours[4] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {200, 200, 40, 255}};
  for (auto& b : g.Blocks)
    if (rng() & 1) b = OptimizedVoxel(colours[rng() % 4], true);
  return g;
}

OptimizedVoxelData Heightmap() {
  // Rolling terrain, z up, coloured in bands by height (grass, dirt, rock).
  glm::ivec3 s(128, 128, 64);
  auto g = Make(s);
  for (int y = 0; y < s.y; ++y)
    for (int x = 0; x < s.x; ++x) {
      // The height stays between 6 and 42, inside the grid, so the clamp matters only if these
      // constants or the size change. At x = y = 0 it is 24, which fills z 0 to 23.
      double h = 24 + 12 * std::sin(x * 0.07) * std::cos(y * 0.05) + 6 * std::sin((x + 2 * y) * 0.13);
      int top = std::clamp(int(h), 1, s.z);
      for (int z = 0; z < top; ++z) {
        // With top = 24, z = 23 is grass, 20 to 22 are dirt and 0 to 19 are rock.
        Color32 c = z >= top - 1 ? Color32{60, 170, 60, 255} : z >= top - 4 ? Color32{120, 80, 40, 255} : Color32{110, 110, 110, 255};
        g.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, s))] = OptimizedVoxel(c, true);
      }
    }
  return g;
}

// No two filled cells share a face, so nothing is hidden and nothing can merge: 16384 cells with
// six faces each make 98304 separate faces, the worst case for a greedy mesher.
OptimizedVoxelData Checkerboard() {
  auto g = Make({32, 32, 32});
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if ((x + y + z) % 2 == 0) g.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, g.Size))] = OptimizedVoxel(Color32{90, 90, 200, 255}, true);
  return g;
}

struct Grid {
  const char* name;
  OptimizedVoxelData data;
};
// Built once, on the first call, which main makes before any timing. The position in this list is
// the benchmark argument, so the order ties names to results.
std::vector<Grid>& Grids() {
  static std::vector<Grid> g = {{"solid64", Solid()}, {"random64", RandomHalf()}, {"heightmap128x128x64", Heightmap()},
                                {"checker32", Checkerboard()}};
  return g;
}

void BM_Reference(benchmark::State& st) {
  const auto& g = Grids()[std::size_t(st.range(0))].data;
  for (auto _ : st) {
    auto q = ReferenceGreedyMesh(g);
    benchmark::DoNotOptimize(q.data());
  }
}

void RunProduction(benchmark::State& st, bool parallel) {
  const auto& g = Grids()[std::size_t(st.range(0))].data;
  VoxelRenderJobParallel job;
  for (auto _ : st) {
    job.Setup(g);  // the grid copy the job takes is part of the cost
    job.Run(parallel);
    benchmark::DoNotOptimize(job.quads.data());
  }
  st.counters["quads"] = job.QuadCount();
}
void BM_Production(benchmark::State& st) { RunProduction(st, false); }
void BM_ProductionParallel2(benchmark::State& st) {
  // The worker count is global, so it is set for this benchmark only and put back to 0 for
  // whatever runs next.
  voxeljobs::SetWorkerCount(2);
  RunProduction(st, true);
  voxeljobs::SetWorkerCount(0);
}

using Key = std::tuple<float, float, float, float, float, float, int, int, int, int>;
// Sorting removes the order in which a mesher emits its quads, while duplicates stay and must
// match in number. Corners compare exactly, without tolerance. Alpha is left out; it is 255 in
// every filled cell here.
std::vector<Key> Keys(const std::vector<MeshQuad>& qs) {
  std::vector<Key> k;
  for (auto& q : qs)
    k.emplace_back(q.bottomLeft.x, q.bottomLeft.y, q.bottomLeft.z, q.topRight.x, q.topRight.y, q.topRight.z,
                   q.mask.normal, q.mask.color.r, q.mask.color.g, q.mask.color.b);
  std::sort(k.begin(), k.end());
  return k;
}


}  // namespace

// DenseRange includes both ends, so 0 to 3 covers the four entries of Grids(). A fifth grid needs
// a wider range here, or it is checked but never timed.
BENCHMARK(BM_Reference)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Production)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
// Wall time is needed because the main thread's CPU time misses work done on the workers. It also
// adds the /real_time suffix that main uses in its lookup.
BENCHMARK(BM_ProductionParallel2)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  // The production mesher must give the reference's quads on every grid, in any order.
  for (auto& g : Grids()) {
    auto ref = Keys(ReferenceGreedyMesh(g.data));
    // Serial and parallel output are both checked, and a mismatch ends the program before any
    // ratio could compare different results.
    if (Keys(GreedyMesh(g.data, false)) != ref || Keys(GreedyMesh(g.data, true)) != ref) {
      std::fprintf(stderr, "quad sets differ on %s\n", g.name);
      return 1;
    }
    std::printf("%s: %zu quads, identical in both meshers\n", g.name, ref.size());
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (reference / production):\n");
  for (std::size_t i = 0; i < Grids().size(); ++i) {
    char name[96];
    // These strings must equal the registered benchmark names, such as BM_Reference/2 for the
    // heightmap. The buffer is reused, so each lookup has to come before the next snprintf.
    std::snprintf(name, sizeof name, "BM_Reference/%zu", i);
    double ref = reporter.times[name];
    std::snprintf(name, sizeof name, "BM_Production/%zu", i);
    double prod = reporter.times[name];
    std::snprintf(name, sizeof name, "BM_ProductionParallel2/%zu/real_time", i);
    double par = reporter.times[name];
    // A time of 0 counts as not measured. With 900 us for the reference, 100 single-threaded and
    // 50 parallel, this prints 9.0x and 2.00x.
    if (ref > 0 && prod > 0)
      std::printf("  %-22s single-threaded %.1fx   parallel(2) vs single %.2fx\n", Grids()[i].name, ref / prod,
                  par > 0 ? prod / par : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
