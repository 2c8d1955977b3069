// Parallel jobs against the same work on one thread (the baseline), and the fixed cost of
// scheduling and completing an empty job.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"

namespace {

// 65536 items, the same total in the serial and parallel cases so that their times compare
// directly.
constexpr int kItems = 1 << 16;

// Fills the half-open range [b, e). Each value depends only on its own index and goes to its own
// slot, so ranges that do not overlap can run on different threads without a lock, and the result
// is the same however the items are split.
void Work(std::vector<float>& out, int b, int e) {
  for (int i = b; i < e; ++i) {
    float x = static_cast<float>(i);
    for (int k = 0; k < 32; ++k) x = std::sqrt(x * 1.0001f + 1.f);
    out[static_cast<std::size_t>(i)] = x;
  }
}

void BM_SerialBaseline(benchmark::State& state) {
  std::vector<float> out(kItems);
  for (auto _ : state) {
    Work(out, 0, kItems);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ScheduleParallel(benchmark::State& state) {
  std::vector<float> out(kItems);
  for (auto _ : state) {
    // Completing the job inside the loop puts scheduling, work and waiting into the measured time,
    // and keeps the captured vector alive until the work on it is done.
    rb::Jobs::ScheduleParallel(kItems, static_cast<int>(state.range(0)), [&](int b, int e) { Work(out, b, e); })
        .Complete();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.counters["workers"] = rb::Jobs::WorkerCount();
}

void BM_RunParallel(benchmark::State& state) {
  std::vector<float> out(kItems);
  for (auto _ : state) {
    rb::Jobs::RunParallel(kItems, static_cast<int>(state.range(0)), [&](int b, int e) { Work(out, b, e); });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_EmptyJobRoundTrip(benchmark::State& state) {
  for (auto _ : state) rb::Jobs::Schedule([] {}).Complete();
}

}  // namespace

BENCHMARK(BM_SerialBaseline);
// Wall-clock time is used because the work may run on other threads, which the calling thread's
// CPU time would leave out.
BENCHMARK(BM_ScheduleParallel)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK(BM_RunParallel)->Arg(1024)->UseRealTime();
BENCHMARK(BM_EmptyJobRoundTrip)->UseRealTime();

int main(int argc, char** argv) {
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
