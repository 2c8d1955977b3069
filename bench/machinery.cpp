// The machine weapons on the full living room: each one used once from where the player stands
// (the presses and the wrecking ball on the sofa, the saw blades and the wood log at the coffee
// table), and the worst frame's main-thread time over the machine's whole life: the saw's fan of
// rays every step, the ball's overlaps and target walk every step, the presses' blasts. The
// baseline is the same number of frames of the idle room. Frames are paced at 30 per second, as
// the game's frame cap paces them, so the work handed to worker threads lands when it would in
// play. Run it on two cores (taskset -c 0,1): the target is a worst frame under 33 ms.
// RB_BENCH_TRACE=1 prints every frame over 20 ms with where its time went; RB_BENCH_POOL=N runs
// with N loose cubes instead of the high preset's 1000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "bench/BenchGame.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/services/Analytics.h"
#include "game/common/KeyValueStore.h"
#include "game/common/QualitySettings.h"
#include "game/gameflow/DestructProgress.h"
#include "game/root/ComposeGame.h"
#include "game/weapons/Weapon.h"

using namespace rb;

namespace {

constexpr const char* kRoom = "scenes/living_room.json";
constexpr float kFrame = 1.f / 30.f;
constexpr int kSettleFrames = 15;

struct Machine {
  const char* weapon;  // asset path; empty for the idle room
  const char* target;  // object aimed at
  float seconds;       // the machine's life and a little after
};

double PacedFrame(Engine& engine) {
  auto t0 = std::chrono::steady_clock::now();
  engine.RunFrames(1, kFrame);
  auto t1 = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(kFrame));
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

bool Centre(GameObject& g, glm::vec3& out) {
  bool any = false;
  glm::vec3 lo(0.f), hi(0.f);
  for (Collider* c : g.GetComponentsInChildren<Collider>()) {
    Bounds b = c->bounds();
    lo = any ? glm::min(lo, b.min()) : b.min();
    hi = any ? glm::max(hi, b.max()) : b.max();
    any = true;
  }
  out = 0.5f * (lo + hi);
  return any;
}

struct Result {
  double worstMs = 0, meanMs = 0;
  long destroyed = 0;
};

bool Run(const Machine& m, Result& out, std::string& error) {
  QualitySettings::VoxelPoolSize = std::getenv("RB_BENCH_POOL") ? std::atoi(std::getenv("RB_BENCH_POOL")) : 1000;
  Random::Seed(5);
  BenchGame game;  // the game as it runs, drawing nothing
  Engine& engine = *game.engine;
  std::shared_ptr<Weapon> weapon;
  try {
    LoadSceneFile(kRoom, engine.activeScene());
    if (*m.weapon) weapon = AssetDatabase::Load<Weapon>(m.weapon);
  } catch (const AssetError& e) {
    error = e.what();
    return false;
  }
  for (int i = 0; i < kSettleFrames; ++i) PacedFrame(engine);
  if (weapon) {
    GameObject* target = engine.Find(m.target);
    glm::vec3 at;
    Camera* cam = Camera::main();
    if (!target || !cam || !Centre(*target, at)) {
      error = std::string("no ") + m.target + " or camera in the room";
      return false;
    }
    glm::vec3 eye = cam->transform().position();
    glm::vec3 dir = glm::normalize(at - eye);
    weapon->Shoot(Ray{eye + 2.f * dir, dir});  // as the touch control casts it
  }
  const long before = DestructProgress::DestroyedVoxel;
  const int frames = static_cast<int>(m.seconds / kFrame);
  double total = 0, worst = 0;
  for (int i = 0; i < frames; ++i) {
    double ms = PacedFrame(engine);
    if (std::getenv("RB_BENCH_TRACE") && ms > 20)
      std::fprintf(stderr, "%s frame %d: %.1f ms; %s\n", m.weapon, i, ms, engine.lastFrameTimes().Describe().c_str());
    total += ms;
    worst = std::max(worst, ms);
  }
  out.worstMs = worst;
  out.meanMs = total / frames;
  out.destroyed = DestructProgress::DestroyedVoxel - before;
  if (weapon && out.destroyed <= 0) {
    error = std::string(m.weapon) + " broke nothing";
    return false;
  }
  return true;
}

void BM_Machine(benchmark::State& state, Machine m) {
  Result r;
  double worst = 0, mean = 0;
  long destroyed = 0;
  std::string error;
  for (auto _ : state) {
    if (!Run(m, r, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    worst = std::max(worst, r.worstMs);
    mean = std::max(mean, r.meanMs);
    destroyed = r.destroyed;
    state.SetIterationTime(r.worstMs / 1000.0);
  }
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = mean;
  state.counters["destroyed"] = double(destroyed);
}

const Machine kMachines[] = {
    {"", "", 10.5f},
    {"weapons/press_horizontal.json", "Sofa", 1.5f},
    {"weapons/press_vertical.json", "Sofa", 1.5f},
    {"weapons/wrecking_ball.json", "Sofa", 10.5f},
    {"weapons/saw.json", "Coffee Table", 3.5f},
    {"weapons/wood_log.json", "Coffee Table", 15.5f},
};
const char* kNames[] = {"BM_IdleRoom",     "BM_SidePress", "BM_CeilingPress",
                        "BM_WreckingBall", "BM_SawBlades", "BM_WoodLog"};

class WorstReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (!r.error_occurred && r.counters.count("worst_ms"))
        worst[r.run_name.function_name] = r.counters.at("worst_ms");
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> worst;
};

}  // namespace

int main(int argc, char** argv) {
  Log::SetStderrLevel(LogLevel::Warning);
  for (std::size_t i = 0; i < std::size(kMachines); ++i)
    benchmark::RegisterBenchmark(kNames[i], BM_Machine, kMachines[i])
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  WorstReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double idle = reporter.worst["BM_IdleRoom"];
  std::printf("\nworst frame over each machine's life, against the 33 ms budget and the idle room (%.1f ms):\n", idle);
  for (std::size_t i = 1; i < std::size(kMachines); ++i) {
    double w = reporter.worst[kNames[i]];
    if (w <= 0) continue;
    std::printf("  %-16s %6.1f ms = %.2f of the budget", kNames[i] + 3, w, w / 33.0);
    if (idle > 0) std::printf(", %.1fx the idle room", w / idle);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
