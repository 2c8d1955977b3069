// A nuke on the full living room: every model of the room lies inside its blast. The blast is
// spread over frames (three models per frame) so that no frame stalls; this measures the worst
// frame's main-thread time from the launch until the room has settled, against the same frames
// of the idle room as the baseline. Frames are paced at 30 per second, as the game's frame cap
// paces them, so that the work handed to worker threads lands when it would in play. Each case
// reports the worst frame of all runs, the middle run's worst frame and the worst frame by the
// main thread's CPU time (the steadiest on a shared machine). Run it on two cores (taskset -c
// 0,1): the target is a worst frame under 33 ms. RB_BENCH_TRACE=1 prints every frame over 20 ms,
// with the physics world's object, contact pair and pending cook counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>

#include "bench/BenchGame.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/Analytics.h"
#include "game/common/KeyValueStore.h"
#include "game/root/ComposeGame.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/common/QualitySettings.h"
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

// One frame, then the rest of its 1/30 s asleep, as the game's frame cap does: work handed to the
// workers (collision trees, meshes) gets the wall-clock time it would get in play, and lands in
// the frames it would land in. Returns the frame's own time in ms.
// The main thread's own CPU time in ms: unlike the wall clock it does not grow when another
// program takes the core, so it is the steadier figure on a shared machine (but it leaves out
// time spent blocked, which the wall clock shows).
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double lastFrameCpuMs = 0;

double PacedFrame(Engine& engine) {
  auto t0 = std::chrono::steady_clock::now();
  double c0 = ThreadCpuMs();
  engine.RunFrames(1, kFrame);
  lastFrameCpuMs = ThreadCpuMs() - c0;
  auto t1 = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(kFrame));
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct Result {
  double worstMs = 0, meanMs = 0;
  double blastWorstMs = 0;  // while the nuke exists: its fall, its damage routine and one second after
  double worstCpuMs = 0;    // the worst frame by the main thread's CPU time
  int models = 0, modelsHit = 0;
  long cubesThrown = -1;  // counted only when loose cubes are off
  FrameTimes worstPhases;  // where the worst frame's time went
};

struct Setup {
  bool fire = true;
  int poolSize = 1000;       // the high preset's loose cubes
  bool looseCubes = true;    // false: knocked-out voxels are counted, not thrown
};

// Counts the cubes a hit knocks out instead of throwing them.
struct CubeCounter : CubeThrower {
  long cubes = 0;
  void ThrowCube(VoxelObject&, const ThrownCube&) override { ++cubes; }
};

bool RunRoom(const Setup& setup, Result& out, std::string& error) {
  QualitySettings::VoxelPoolSize = setup.poolSize;
  Random::Seed(5);
  CubeCounter counter;         // these outlive the engine: rooms report as they go
  BenchGame game;  // the game as it runs, drawing nothing
  Engine& engine = *game.engine;
  std::shared_ptr<Weapon> nuke;
  try {
    LoadSceneFile(kRoom, engine.activeScene());
    nuke = AssetDatabase::Load<Weapon>("weapons/nuke.json");
  } catch (const AssetError& e) {
    error = e.what();
    return false;
  }
  for (int i = 0; i < kSettleFrames; ++i) PacedFrame(engine);
  const long& thrown = counter.cubes;
  if (!setup.looseCubes) CubeThrower::Install(&counter);
  std::map<VoxelObject*, int> before;
  for (VoxelObject* v : Models(engine)) before[v] = v->GetVoxelCount();
  Ref<GameObject> bomb;
  if (setup.fire) {
    // From where the player stands, at the middle of the room's floor.
    Camera* cam = Camera::main();
    const glm::vec3 eye = cam ? cam->transform().position() : glm::vec3(0.f, 26.f, -44.f);
    nuke->Shoot(Ray{eye, glm::normalize(glm::vec3(0.f, 0.f, 4.f) - eye)});
    bomb = Ref<GameObject>(engine.Find("Nuke"));
    if (!bomb) {
      error = "the nuke was not launched";
      return false;
    }
  }
  double total = 0, worst = 0, blastWorst = 0, worstCpu = 0;
  for (int i = 0; i < kBlastFrames; ++i) {
    double ms = PacedFrame(engine);
    worstCpu = std::max(worstCpu, lastFrameCpuMs);
    total += ms;
    if (ms > worst) out.worstPhases = engine.lastFrameTimes();
    worst = std::max(worst, ms);
    if (bomb) blastWorst = std::max(blastWorst, ms);
    if (getenv("RB_BENCH_TRACE") && (ms > 20 || getenv("RB_BENCH_ALL"))) {
      PhysicsWorld* w = PhysicsWorld::Current();
      std::fprintf(stderr, "frame %d: %.1f ms (cpu %.1f), %d physics objects, %d contact pairs, %d cooks; %s\n", i, ms,
                   lastFrameCpuMs, w ? w->objectCount() : 0, w ? w->contactPairCount() : 0,
                   w ? w->pendingCookCount() : 0, engine.lastFrameTimes().Describe().c_str());
    }
  }
  out.worstMs = worst;
  out.worstCpuMs = worstCpu;
  if (!setup.looseCubes) out.cubesThrown = thrown;
  out.blastWorstMs = blastWorst;
  out.meanMs = total / kBlastFrames;
  out.models = int(before.size());
  out.modelsHit = 0;
  auto after = Models(engine);
  for (VoxelObject* v : after)
    if (auto it = before.find(v); it != before.end() && (v->isDestroyed || v->GetVoxelCount() < it->second)) ++out.modelsHit;
  // Models destroyed outright are gone from the scene.
  out.modelsHit += out.models - int(after.size());
  return true;
}

void BM_Room(benchmark::State& state, Setup setup) {
  Result r, worst;
  std::string error;
  std::vector<double> runWorst;
  double worstCpu = 0;
  for (auto _ : state) {
    if (!RunRoom(setup, r, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (r.worstMs > worst.worstMs) worst = r;
    runWorst.push_back(r.blastWorstMs > 0 ? r.blastWorstMs : r.worstMs);
    worstCpu = std::max(worstCpu, r.worstCpuMs);
    state.SetIterationTime(r.worstMs / 1000.0);
  }
  std::sort(runWorst.begin(), runWorst.end());
  state.counters["worst_ms"] = worst.worstMs;
  // The middle run's worst frame: one slow run on a busy machine does not decide it.
  state.counters["median_run_worst_ms"] = runWorst.empty() ? 0 : runWorst[runWorst.size() / 2];
  state.counters["worst_cpu_ms"] = worstCpu;
  state.counters["blast_worst_ms"] = worst.blastWorstMs;
  state.counters["mean_ms"] = worst.meanMs;
  state.counters["models"] = worst.models;
  state.counters["models_hit"] = worst.modelsHit;
  if (worst.cubesThrown >= 0) state.counters["cubes_thrown"] = double(worst.cubesThrown);
  // Where the worst frame went.
  for (FramePhase p : {FramePhase::Physics, FramePhase::Scripts, FramePhase::Meshing, FramePhase::Render, FramePhase::UI})
    state.counters[std::string("worst_") + FramePhaseName(p) + "_ms"] = worst.worstPhases[p] * 1000.0;
}

void BM_IdleRoomFrames(benchmark::State& s) { BM_Room(s, {false, 1000, true}); }
void BM_NukeOnLivingRoom(benchmark::State& s) { BM_Room(s, {true, 1000, true}); }
// The low preset's 250 loose cubes.
void BM_NukeLowPresetPool(benchmark::State& s) { BM_Room(s, {true, 250, true}); }
// No loose cubes at all: the blast, the damage queries and the mesh rebuilds alone.
void BM_NukeWithoutLooseCubes(benchmark::State& s) { BM_Room(s, {true, 1000, false}); }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (!r.error_occurred) {
        worst[r.benchmark_name()] = r.counters.count("worst_ms") ? double(r.counters.at("worst_ms")) : 0;
        blast[r.benchmark_name()] = r.counters.count("blast_worst_ms") ? double(r.counters.at("blast_worst_ms")) : 0;
        median[r.benchmark_name()] =
            r.counters.count("median_run_worst_ms") ? double(r.counters.at("median_run_worst_ms")) : 0;
        cpu[r.benchmark_name()] = r.counters.count("worst_cpu_ms") ? double(r.counters.at("worst_cpu_ms")) : 0;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> worst, blast, median, cpu;
};

}  // namespace

// The iteration time is the worst frame of that run.
BENCHMARK(BM_IdleRoomFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_NukeOnLivingRoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_NukeLowPresetPool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_NukeWithoutLooseCubes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
  Log::SetStderrLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double idle = reporter.worst["BM_IdleRoomFrames/iterations:5/manual_time"];
  double nuke = reporter.worst["BM_NukeOnLivingRoom/iterations:5/manual_time"];
  double low = reporter.worst["BM_NukeLowPresetPool/iterations:5/manual_time"];
  double bare = reporter.worst["BM_NukeWithoutLooseCubes/iterations:5/manual_time"];
  if (nuke > 0) {
    double b = reporter.blast["BM_NukeOnLivingRoom/iterations:5/manual_time"];
    const std::string key = "BM_NukeOnLivingRoom/iterations:5/manual_time";
    std::printf("\nnuke on the living room: worst frame while the blast runs %.1f ms = %.2f of the 33 ms budget\n", b,
                b / 33.0);
    std::printf("  the middle run's worst frame %.1f ms (%.2f of the budget); worst main-thread CPU time of a frame %.1f ms"
                " (%.2f)\n",
                reporter.median[key], reporter.median[key] / 33.0, reporter.cpu[key], reporter.cpu[key] / 33.0);
    std::printf("worst frame of the 5 s after the launch, debris included: %.1f ms = %.2f of the 33 ms budget", nuke, nuke / 33.0);
    if (idle > 0) std::printf("; idle room worst frame %.1f ms (nuke / idle %.1fx)", idle, nuke / idle);
    std::printf("\n");
    if (low > 0) std::printf("with the low preset's 250 loose cubes: %.1f ms (%.2f of the budget)\n", low, low / 33.0);
    if (bare > 0) std::printf("without loose cubes: %.1f ms (%.2f of the budget; nuke / bare %.1fx)\n", bare, bare / 33.0, nuke / bare);
  }
  benchmark::Shutdown();
  return 0;
}
