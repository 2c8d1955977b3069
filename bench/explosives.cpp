// A nuke on the full living room: every model of the room lies inside its blast. The blast is
// spread over frames (three models per frame) so that no frame stalls; this measures the worst
// frame's main-thread time from the launch until the room has settled, against the same frames
// of the idle room as the baseline. Run it on two cores (taskset -c 0,1): the target is a worst
// frame under 33 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/gameflow/DestructProgress.h"
#include "game/voxel/VoxelObject.h"
#include "game/weapons/Weapon.h"

using namespace rb;

namespace {

std::vector<VoxelObject*> Models(Engine& engine) {
  std::vector<VoxelObject*> out;
  for (GameObject* r : engine.activeScene().rootObjects()) r->GetComponentsInChildren<VoxelObject>(out);
  return out;
}

constexpr const char* kRoom = "scenes/living_room.json";
constexpr float kFrame = 1.f / 30.f;
constexpr int kSettleFrames = 15;
constexpr int kBlastFrames = 150;  // 5 s: the fall, the blast and the rebuilds after it

struct Result {
  double worstMs = 0, meanMs = 0;
  int models = 0, modelsHit = 0;
  long destroyed = 0;
};

bool RunRoom(bool fire, Result& out, std::string& error) {
  DestructProgress::ClearCounters();
  Random::Seed(5);
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  engine.AddModule<Tweens>();
  engine.AddModule<Audio>(Audio::Mode::Silent);
  engine.AddModule<NullRenderer>();
  std::shared_ptr<Weapon> nuke;
  try {
    Physics::LoadLayers();
    LoadSceneFile(kRoom, engine.activeScene());
    nuke = AssetDatabase::Load<Weapon>("weapons/nuke.json");
  } catch (const AssetError& e) {
    error = e.what();
    return false;
  }
  engine.RunFrames(kSettleFrames, kFrame);
  std::map<VoxelObject*, int> before;
  for (VoxelObject* v : Models(engine)) before[v] = v->GetVoxelCount();
  if (fire) nuke->Shoot(Ray{{0.f, 3.f, -1.f}, glm::normalize(glm::vec3(0.f, -3.f, 1.5f))});
  double total = 0, worst = 0;
  for (int i = 0; i < kBlastFrames; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    engine.RunFrames(1, kFrame);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    total += ms;
    worst = std::max(worst, ms);
  }
  out.worstMs = worst;
  out.meanMs = total / kBlastFrames;
  out.models = int(before.size());
  out.destroyed = DestructProgress::DestroyedVoxel;
  out.modelsHit = 0;
  auto after = Models(engine);
  for (VoxelObject* v : after)
    if (auto it = before.find(v); it != before.end() && (v->isDestroyed || v->GetVoxelCount() < it->second)) ++out.modelsHit;
  // Models destroyed outright are gone from the scene.
  out.modelsHit += out.models - int(after.size());
  return true;
}

void BM_Room(benchmark::State& state, bool fire) {
  Result r, worst;
  std::string error;
  for (auto _ : state) {
    if (!RunRoom(fire, r, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (r.worstMs > worst.worstMs) worst = r;
    state.SetIterationTime(r.worstMs / 1000.0);
  }
  state.counters["worst_ms"] = worst.worstMs;
  state.counters["mean_ms"] = worst.meanMs;
  state.counters["models"] = worst.models;
  state.counters["models_hit"] = worst.modelsHit;
  state.counters["voxels_destroyed"] = double(worst.destroyed);
}

void BM_IdleRoomFrames(benchmark::State& s) { BM_Room(s, false); }
void BM_NukeOnLivingRoom(benchmark::State& s) { BM_Room(s, true); }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (!r.error_occurred) worst[r.benchmark_name()] = r.counters.count("worst_ms") ? double(r.counters.at("worst_ms")) : 0;
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> worst;
};

}  // namespace

// The iteration time is the worst frame of that run.
BENCHMARK(BM_IdleRoomFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_NukeOnLivingRoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
  Log::SetStderrLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double idle = reporter.worst["BM_IdleRoomFrames/iterations:3/manual_time"];
  double nuke = reporter.worst["BM_NukeOnLivingRoom/iterations:3/manual_time"];
  if (nuke > 0) {
    std::printf("\nnuke on the living room: worst frame %.1f ms = %.2f of the 33 ms budget", nuke, nuke / 33.0);
    if (idle > 0) std::printf("; idle room worst frame %.1f ms (nuke / idle %.1fx)", idle, nuke / idle);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
