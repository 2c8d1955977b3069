// Greedy meshing: the production bitmask mesher against the plain slice-mask mesher (the fair
// baseline: one TempBlock mask reused from slice to slice, filled cell by cell, merged width first,
// then height, colour-aware), single-threaded and on the engine's workers. All must produce the same
// quads on every grid; the run prints the ratios at the end. Run it on two cores (taskset -c 0,1):
// the parallel figures are for two workers.
// The reference this benchmark first compared against was 3.7 to 11 times slower than a plain
// version of the same algorithm, for reasons that were not the algorithm's: every call copied the
// whole grid into a second array of 8-byte cell records first, allocated and zeroed a new mask
// for every slice, addressed each cell through a vector of axis indices, and grew its output from
// empty (millions of quads on a ragged grid, reallocated as they came).
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>

#include "engine/jobs/Jobs.h"
#include "game/voxel/VoxelMesher.h"

using namespace rb;

namespace {

// Cells start default-constructed, and the generators below write only the filled ones. The cast
// comes first so that the whole product is computed in size_t.
OptimizedVoxelData Make(glm::ivec3 s) {
  return OptimizedVoxelData(s, std::vector<OptimizedVoxel>(std::size_t(s.x) * s.y * s.z));
}

void Put(OptimizedVoxelData& g, int x, int y, int z, Color32 c) {
  g.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, g.Size))] = OptimizedVoxel(c, true);
}

OptimizedVoxelData Solid(int n) {
  auto g = Make({n, n, n});
  for (auto& b : g.Blocks) b = OptimizedVoxel(Color32{180, 120, 60, 255}, true);
  return g;
}

OptimizedVoxelData RandomHalf(int n) {
  auto g = Make({n, n, n});
  std::mt19937 rng(42);
  const Color32 colours[4] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {200, 200, 40, 255}};
  for (auto& b : g.Blocks)
    if (rng() & 1) b = OptimizedVoxel(colours[rng() % 4], true);
  return g;
}

// Rolling terrain, z up, coloured in bands by depth below the surface (grass, dirt, rock).
OptimizedVoxelData Terrain(int n) {
  auto g = Make({n, n, n});
  const double k = 62.0 / n;  // the same hills at every size
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double h = n * (0.4 + 0.2 * std::sin(x * 0.07 * k) * std::cos(y * 0.05 * k) + 0.1 * std::sin((x + 2 * y) * 0.13 * k));
      int top = std::clamp(int(h), 1, n);
      for (int z = 0; z < top; ++z)
        Put(g, x, y, z,
            z >= top - 1 ? Color32{60, 170, 60, 255} : z >= top - 4 ? Color32{120, 80, 40, 255} : Color32{110, 110, 110, 255});
    }
  return g;
}

OptimizedVoxelData Checkerboard(int n) {
  auto g = Make({n, n, n});
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if ((x + y + z) % 2 == 0) Put(g, x, y, z, Color32{90, 90, 200, 255});
  return g;
}

// A model after a hundred random hits: a block in two colours (bands along y, as a piece of
// furniture painted in two), with a hundred spherical holes of radius 1 to 6 cells.
OptimizedVoxelData AfterHits(glm::ivec3 s, int hits) {
  auto g = Make(s);
  for (int z = 0; z < s.z; ++z)
    for (int y = 0; y < s.y; ++y)
      for (int x = 0; x < s.x; ++x) Put(g, x, y, z, (y / 8) % 2 ? Color32{150, 100, 50, 255} : Color32{90, 60, 30, 255});
  std::mt19937 rng(9);
  for (int h = 0; h < hits; ++h) {
    glm::ivec3 c(int(rng() % unsigned(s.x)), int(rng() % unsigned(s.y)), int(rng() % unsigned(s.z)));
    int r = 1 + int(rng() % 6);
    for (int z = std::max(0, c.z - r); z <= std::min(s.z - 1, c.z + r); ++z)
      for (int y = std::max(0, c.y - r); y <= std::min(s.y - 1, c.y + r); ++y)
        for (int x = std::max(0, c.x - r); x <= std::min(s.x - 1, c.x + r); ++x)
          if (glm::dot(glm::vec3(glm::ivec3(x, y, z) - c), glm::vec3(glm::ivec3(x, y, z) - c)) <= float(r * r))
            g.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, s))].SetActive(false);
  }
  return g;
}

struct Grid {
  const char* name;
  OptimizedVoxelData data;
};
std::vector<Grid>& Grids() {
  static std::vector<Grid> g = {
      {"solid62", Solid(62)},
      {"terrain62", Terrain(62)},
      {"random62 (4 colours)", RandomHalf(62)},
      {"checker62", Checkerboard(62)},
      {"hits62 (100 hits)", AfterHits({62, 62, 62}, 100)},
      {"furniture40x20x30", AfterHits({40, 20, 30}, 10)},
      {"terrain128", Terrain(128)},
      {"random128 (4 colours)", RandomHalf(128)},
      {"hits128 (100 hits)", AfterHits({128, 128, 128}, 100)},
  };
  return g;
}

void BM_PlainSliceMask(benchmark::State& st) {
  const auto& g = Grids()[std::size_t(st.range(0))].data;
  std::vector<MeshQuad> out;  // kept across runs, as the production job keeps its buffer
  for (auto _ : st) {
    ReferenceGreedyMesh(g, out);
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["quads"] = double(out.size());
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
void BM_ProductionParallel(benchmark::State& st) { RunProduction(st, true); }

using Key = std::tuple<float, float, float, float, float, float, int, int, int, int, int>;
std::vector<Key> Keys(const std::vector<MeshQuad>& qs) {
  std::vector<Key> k;
  k.reserve(qs.size());
  for (auto& q : qs)
    k.emplace_back(q.bottomLeft.x, q.bottomLeft.y, q.bottomLeft.z, q.topRight.x, q.topRight.y, q.topRight.z,
                   q.mask.normal, q.mask.color.r, q.mask.color.g, q.mask.color.b, q.mask.color.a);
  std::sort(k.begin(), k.end());
  return k;
}

int GridCount() { return int(Grids().size()); }

}  // namespace

// Each case runs five times, interleaved with the others (the machine's load changes within a
// run); the fastest of the five is the figure: other programs only ever add time.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
void Cases(benchmark::internal::Benchmark* b) {
  b->DenseRange(0, GridCount() - 1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Fastest);
}
BENCHMARK(BM_PlainSliceMask)->Apply(Cases);
BENCHMARK(BM_Production)->Apply(Cases);
BENCHMARK(BM_ProductionParallel)->Apply(Cases)->UseRealTime();

int main(int argc, char** argv) {
  // The production mesher must give the baseline's quads on every grid, in any order.
  for (auto& g : Grids()) {
    auto ref = Keys(ReferenceGreedyMesh(g.data));
    if (Keys(GreedyMesh(g.data, false)) != ref || Keys(GreedyMesh(g.data, true)) != ref) {
      std::fprintf(stderr, "quad sets differ on %s\n", g.name);
      return 1;
    }
    std::printf("%s: %zu quads, identical in all three\n", g.name, ref.size());
  }
  std::printf("workers: %d\n", Jobs::WorkerCount());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Single-threaded figures by CPU time, the parallel ones by wall-clock time (against the
  // single-threaded run's wall-clock time); fastest of five runs each.
  std::printf("\nratios against the plain slice-mask mesher (higher is faster; fastest of five runs each;\n"
              "single-threaded by CPU time, parallel by wall-clock time):\n");
  std::printf("  %-24s %10s %12s %12s %18s\n", "grid", "plain ms", "single", "parallel", "parallel/single");
  for (int i = 0; i < GridCount(); ++i) {
    const std::string n = std::to_string(i);
    double plain = reporter.cpuTimes["BM_PlainSliceMask/" + n + "/repeats:5_min"];
    double single = reporter.cpuTimes["BM_Production/" + n + "/repeats:5_min"];
    double singleReal = reporter.times["BM_Production/" + n + "/repeats:5_min"];
    double plainReal = reporter.times["BM_PlainSliceMask/" + n + "/repeats:5_min"];
    double par = reporter.times["BM_ProductionParallel/" + n + "/repeats:5/real_time_min"];
    if (plain > 0 && single > 0 && par > 0 && plainReal > 0)
      std::printf("  %-24s %10.3f %11.1fx %11.1fx %17.2fx\n", Grids()[std::size_t(i)].name, plain / 1000.0,
                  plain / single, plainReal / par, singleReal / par);
  }
  benchmark::Shutdown();
  return 0;
}
