// Cost of the tween step: many transform tweens advancing one frame, against the bare cost of
// writing the same positions directly (the baseline).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Shortcuts.h"

namespace {

// The vector holds plain pointers and frees nothing. Each caller constructs its Engine before
// asking for objects.
std::vector<rb::GameObject*> MakeObjects(int n) {
  std::vector<rb::GameObject*> v;
  for (int i = 0; i < n; ++i) v.push_back(rb::CreateObject("o"));
  return v;
}

void BM_DirectSetPosition(benchmark::State& state) {
  rb::Engine engine;
  auto objs = MakeObjects(static_cast<int>(state.range(0)));
  float t = 0.f;
  for (auto _ : state) {
    t += 0.001f;
    // t grows on each pass, so every write stores a new position.
    for (auto* o : objs) o->transform().SetPosition({t, 0.f, 0.f});
    benchmark::ClobberMemory();
  }
  // Counts objects, not passes: 200 iterations over 1000 objects report 200000 items, which makes
  // the rates comparable between the benchmarks.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TweenStep(benchmark::State& state) {
  rb::Engine engine;
  engine.AddModule<rb::Tweens>();
  auto objs = MakeObjects(static_cast<int>(state.range(0)));
  // The huge duration keeps every tween running: even a million steps of 0.016 s reach only 16000
  // s of 1e9, so the step always handles the full set.
  for (auto* o : objs) rb::DOMove(o->transform(), {10.f, 2.f, 3.f}, 1e9f).SetEase(rb::Ease::InOutSine);
  for (auto _ : state) {
    // Called directly instead of through an engine frame, so other modules' work stays out of the
    // time.
    rb::Tweens::Update(0.016f, 0.016f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TweenCreateAndFinish(benchmark::State& state) {
  rb::Engine engine;
  engine.AddModule<rb::Tweens>();
  auto objs = MakeObjects(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Creation is inside the timed loop on purpose; the 0.01 s duration is shorter than the 0.02 s
    // step below.
    for (auto* o : objs) rb::DOScale(o->transform(), 2.f, 0.01f);
    rb::Tweens::Update(0.02f, 0.02f);  // every tween finishes and leaves the list
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_DirectSetPosition)->Arg(1000);
BENCHMARK(BM_TweenStep)->Arg(1000);
BENCHMARK(BM_TweenCreateAndFinish)->Arg(1000);

int main(int argc, char** argv) {
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
