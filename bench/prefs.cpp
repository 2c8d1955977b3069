// What a stored value costs: a durable set (written and synced at once) and a get, against an
// in-memory map (the baseline). Sets are what the game does on every coin change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

namespace {

std::string BenchStore() {
  auto dir = std::filesystem::temp_directory_path() / "rubble-bench-prefs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return (dir / "prefs.sqlite").string();
}

void BM_MapBaseline(benchmark::State& state) {
  std::unordered_map<std::string, int> m;
  int i = 0;
  for (auto _ : state) {
    m["coins"] = ++i;
    benchmark::DoNotOptimize(m["coins"]);
  }
}

void BM_PrefsSetInt(benchmark::State& state) {
  rb::Prefs::Open(BenchStore());
  int i = 0;
  for (auto _ : state) rb::Prefs::SetInt("coins", ++i);
  rb::Prefs::Close();
}

void BM_PrefsGetInt(benchmark::State& state) {
  rb::Prefs::Open(BenchStore());
  rb::Prefs::SetInt("coins", 5);
  for (auto _ : state) benchmark::DoNotOptimize(rb::Prefs::GetInt("coins", 0));
  rb::Prefs::Close();
}

}  // namespace

BENCHMARK(BM_MapBaseline);
BENCHMARK(BM_PrefsSetInt)->UseRealTime();
BENCHMARK(BM_PrefsGetInt);

int main(int argc, char** argv) {
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
