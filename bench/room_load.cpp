// Loading the living room (build index 1) the way the game does: read the scene and its
// templates, build every object, then run the two frames in which the voxel models take their
// baked meshes and colliders. "Cold" reads every model and template from disk; "Warm" finds them
// in the asset cache (a reload of the room). The menu scene is the baseline of an almost empty
// load. Run it on two cores (taskset -c 0,1) to match the target of a second per room.
// The frame benchmarks draw the loaded room (and the menu, as the baseline of an almost empty
// frame) with the GL renderer at 1280x720 headless, shadows on, and report the triangles the
// renderer submitted per frame (shadow pass included) and the time per drawn frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <map>
#include <string>

#include "bench/BenchGame.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/GlContext.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/services/Analytics.h"
#include "game/common/KeyValueStore.h"
#include "game/root/ComposeGame.h"

using namespace rb;

namespace {

constexpr const char* kRoom = "scenes/living_room.json";
constexpr const char* kMenu = "scenes/menu.json";

struct Loaded {
  int meshes = 0;
  std::size_t triangles = 0;
};

// One load into a fresh engine; false (with the reason in `error`) when the scene cannot load.
bool LoadOnce(const char* scene, bool cold, Loaded& out, std::string& error) {
  if (cold) AssetDatabase::Clear();
  BenchGame game;  // the game as it runs, drawing nothing
  Engine& engine = *game.engine;
  try {
    LoadSceneFile(scene, engine.activeScene());
  } catch (const AssetError& e) {
    error = e.what();
    return false;
  }
  engine.RunFrames(2);
  out = {};
  for (MeshRenderer* r : MeshRenderer::all())
    if (r->mesh) {
      ++out.meshes;
      out.triangles += r->mesh->triangleCount();
    }
  return true;
}

void BM_Load(benchmark::State& state, const char* scene, bool cold) {
  Loaded loaded;
  std::string error;
  for (auto _ : state)
    if (!LoadOnce(scene, cold, loaded, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  state.counters["meshes"] = loaded.meshes;
  state.counters["triangles"] = double(loaded.triangles);
}

// Frames of a loaded scene drawn by the GL renderer; ms per frame goes to `frameMs`.
std::map<std::string, double>& FrameMs() {
  static std::map<std::string, double> m;
  return m;
}

void BM_Frame(benchmark::State& state, const char* scene) {
  std::string err;
  std::unique_ptr<GlContext> gl = CreateHeadlessGl(&err);
  if (!gl) {
    state.SkipWithError(("no headless GL: " + err).c_str());
    return;
  }
  Screen::width = 1280;
  Screen::height = 720;
  double triangles = 0, ms = 0;
  {
    BenchGame game(GameConfig::Render::Gl);  // the game as it runs, drawing on the headless context
    Engine& engine = *game.engine;
    Renderer* renderer = game.renderer;
    try {
      LoadSceneFile(scene, engine.activeScene());
    } catch (const AssetError& e) {
      state.SkipWithError(e.what());
      return;
    }
    engine.RunFrames(10);  // meshes, colliders and uploads settle
    renderer->Finish();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      engine.RunFrames(1);
      renderer->Finish();
      triangles = double(renderer->stats().triangles);
    }
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) ms /= double(state.iterations());
  }
  FrameMs()[scene] = ms;
  state.counters["triangles"] = triangles;
  state.counters["ms_per_frame"] = ms;
}

void BM_RoomCold(benchmark::State& s) { BM_Load(s, kRoom, true); }
void BM_RoomFrame(benchmark::State& s) { BM_Frame(s, kRoom); }
void BM_MenuFrame(benchmark::State& s) { BM_Frame(s, kMenu); }
void BM_RoomWarm(benchmark::State& s) { BM_Load(s, kRoom, false); }
void BM_MenuCold(benchmark::State& s) { BM_Load(s, kMenu, true); }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_MenuCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RoomCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RoomWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char** argv) {
  Log::SetStderrLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double menu = reporter.times["BM_MenuCold/iterations:5/real_time"];
  double cold = reporter.times["BM_RoomCold/iterations:5/real_time"];
  double warm = reporter.times["BM_RoomWarm/iterations:5/real_time"];
  if (cold > 0) {
    std::printf("\nroom load: cold %.0f ms = %.2f of the 1000 ms budget; warm %.0f ms (cold / warm %.2fx)\n", cold,
                cold / 1000.0, warm, warm > 0 ? cold / warm : 0.0);
    if (menu > 0) std::printf("room cold / menu cold: %.1fx\n", cold / menu);
  }
  double roomFrame = FrameMs()[kRoom], menuFrame = FrameMs()[kMenu];
  if (roomFrame > 0 && menuFrame > 0)
    std::printf("drawn room frame: %.1f ms (room frame / menu frame %.1fx)\n", roomFrame, roomFrame / menuFrame);
  benchmark::Shutdown();
  return 0;
}
