// The separation flood fill: run labelling with a union-find (production) against the plain
// breadth-first search over cells, on 128^3 grids. Both must cut the same cells; the run prints
// the speed-up ratios at the end.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "game/voxel/SeparationJob.h"

using namespace rb;

namespace {

// Edge length of each grid. Cell (x, y, z) is stored at x + N * (y + N * z), so x runs fastest;
// every generator here must use that order.
constexpr int N = 128;

std::vector<std::uint8_t> Solid() { return std::vector<std::uint8_t>(std::size_t(N) * N * N, 1); }

// The fixed seed gives the same grid on each run, so times and cut counts can be compared between
// runs.
std::vector<std::uint8_t> RandomHalf() {
  std::vector<std::uint8_t> g(std::size_t(N) * N * N);
  std::mt19937 rng(7);
  for (auto& b : g) b = rng() & 1;
  return g;
}

// Rolling terrain (y up) with floating debris above it.
std::vector<std::uint8_t> Heightmap() {
  std::vector<std::uint8_t> g(std::size_t(N) * N * N);
  for (int z = 0; z < N; ++z)
    for (int x = 0; x < N; ++x) {
      // The two waves add at most 20 + 8, so h stays within 20 to 76 and the clamp below only
      // guards changed constants.
      double h = 48 + 20 * std::sin(x * 0.07) * std::cos(z * 0.05) + 8 * std::sin((x + 2 * z) * 0.13);
      int top = std::clamp(int(h), 1, N);
      for (int y = 0; y < top; ++y) g[std::size_t(x + N * (y + N * z))] = 1;
      // Each debris cell has six empty cells under it: with top = 50 the ground ends at y = 49 and
      // the cell sits at y = 56. The modulo keeps the index inside the grid if the terrain is made
      // taller.
      if ((x % 17 == 3) && (z % 13 == 5)) g[std::size_t(x + N * ((top + 6) % N + N * z))] = 1;
    }
  return g;
}

// Solid cut by two empty slabs into three big pieces: the search ends after the first two.
std::vector<std::uint8_t> ThreePieces() {
  auto g = Solid();
  for (int z = 0; z < N; ++z)
    for (int y = 0; y < N; ++y)
      for (int x : {40, 90}) g[std::size_t(x + N * (y + N * z))] = 0;
  return g;
}

struct Grid {
  const char* name;
  std::vector<std::uint8_t> blocks;
};
// Built once, on the first call. A grid's position here is the benchmark argument, so the
// DenseRange bounds below must change with the list.
std::vector<Grid>& Grids() {
  static std::vector<Grid> g = {
      {"solid128", Solid()}, {"random128", RandomHalf()}, {"heightmap128", Heightmap()}, {"threePieces128", ThreePieces()}};
  return g;
}

RemoveSeparatedVoxelsJob JobFor(const Grid& g) {
  RemoveSeparatedVoxelsJob job;
  job.blocks = g.blocks;
  job.width = job.height = job.depth = N;
  return job;
}

void BM_PlainBfs(benchmark::State& st) {
  // The job is prepared outside the timed loop and reused, so only the search itself is measured.
  auto job = JobFor(Grids()[std::size_t(st.range(0))]);
  for (auto _ : st) {
    job.ExecutePlain();
    benchmark::DoNotOptimize(job.result.data());
  }
  st.counters["cut"] = double(job.result.size());
}

void BM_RunLabelling(benchmark::State& st) {
  auto job = JobFor(Grids()[std::size_t(st.range(0))]);
  for (auto _ : st) {
    job.Execute();
    benchmark::DoNotOptimize(job.result.data());
  }
  st.counters["cut"] = double(job.result.size());
}

// The two searches may list the same cells in different orders, so both lists are sorted before
// comparing. Duplicates are kept, so a cell reported twice counts as a difference. Tuples supply
// the ordering that glm vectors lack.
std::vector<std::tuple<int, int, int>> Sorted(const std::vector<glm::ivec3>& v) {
  std::vector<std::tuple<int, int, int>> k;
  k.reserve(v.size());
  for (auto& p : v) k.emplace_back(p.x, p.y, p.z);
  std::sort(k.begin(), k.end());
  return k;
}


}  // namespace

BENCHMARK(BM_PlainBfs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLabelling)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The check comes before any timing: a speed-up means nothing if the results differ, so a
  // mismatch ends the run with exit code 1.
  for (auto& g : Grids()) {
    auto plain = JobFor(g), fast = JobFor(g);
    plain.ExecutePlain();
    fast.Execute();
    if (Sorted(plain.result) != Sorted(fast.result)) {
      std::fprintf(stderr, "cut cells differ on %s: plain %zu, run labelling %zu\n", g.name, plain.result.size(),
                   fast.result.size());
      return 1;
    }
    std::printf("%s: %zu cells cut, identical in both searches\n", g.name, plain.result.size());
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (plain BFS / run labelling):\n");
  for (std::size_t i = 0; i < Grids().size(); ++i) {
    char name[96];
    // Must match the name the library builds from function and argument, such as BM_PlainBfs/2 for
    // heightmap128.
    std::snprintf(name, sizeof name, "BM_PlainBfs/%zu", i);
    double plain = reporter.times[name];
    std::snprintf(name, sizeof name, "BM_RunLabelling/%zu", i);
    double fast = reporter.times[name];
    // A benchmark left out by a filter has no time, and its ratio is skipped. 12 ms against 3 ms
    // would print 4.0x.
    if (plain > 0 && fast > 0) std::printf("  %-16s %.1fx\n", Grids()[i].name, plain / fast);
  }
  benchmark::Shutdown();
  return 0;
}
