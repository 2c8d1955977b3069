// Loading the living room (build index 1) the way the game does: read the scene and its
// templates, build every object, then run the two frames in which the voxel models take their
// baked meshes and colliders. "Cold" reads every model and template from disk; "Warm" finds them
// in the asset cache (a reload of the room). The menu scene is the baseline of an almost empty
// load. Run it on two cores (taskset -c 0,1) to match the target of a second per room.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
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
  MemoryKeyValueStore store;  // both outlive the engine: rooms report as they go
  MemoryAnalytics analytics;
  Engine engine;
  analytics.CheckDependencies({});
  GameConfig config;  // the game as it runs, drawing nothing
  config.render = GameConfig::Render::Null;
  config.store = &store;
  config.analytics = &analytics;
  ComposeGame(engine, config);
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

void BM_RoomCold(benchmark::State& s) { BM_Load(s, kRoom, true); }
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
  benchmark::Shutdown();
  return 0;
}
