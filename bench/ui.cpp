// UI frame costs on the demo scene: layout, a pointer hit test and the draw list build, against
// a baseline of the same canvas with every graphic hidden (pure tree walk).
#include <benchmark/benchmark.h>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace {

struct Demo {
  rb::Engine engine;
  rb::ui::UiSystem* ui;
  Demo() {
    rb::Screen::width = 1280;
    rb::Screen::height = 720;
    engine.AddModule<rb::Input>();
    ui = engine.AddModule<rb::ui::UiSystem>();
    rb::LoadSceneFile("scenes/ui-demo.json", engine.activeScene());
    engine.RunFrames(2);
  }
};

void BM_UiLayout(benchmark::State& state) {
  Demo d;
  for (auto _ : state) d.ui->UpdateLayout();
}
BENCHMARK(BM_UiLayout);

void BM_UiRaycast(benchmark::State& state) {
  Demo d;
  for (auto _ : state) benchmark::DoNotOptimize(d.ui->Raycast({150, 450}));
}
BENCHMARK(BM_UiRaycast);

void BM_UiBuildDrawList(benchmark::State& state) {
  Demo d;
  rb::UiDrawList list;
  for (auto _ : state) {
    d.ui->BuildDrawList(list, 1280, 720);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(list.vertices.size());
}
BENCHMARK(BM_UiBuildDrawList);

// Baseline: the same walk with the canvas group at zero alpha, so nothing is emitted.
void BM_UiBuildDrawListHidden(benchmark::State& state) {
  Demo d;
  d.engine.Find("Panel")->GetComponent<rb::ui::CanvasGroup>()->SetAlpha(0.f);
  rb::UiDrawList list;
  for (auto _ : state) d.ui->BuildDrawList(list, 1280, 720);
}
BENCHMARK(BM_UiBuildDrawListHidden);

}  // namespace

BENCHMARK_MAIN();
