// Every room of the build list, measured the same way, with the living room as the baseline of
// the same run: its voxel count, a cold load (scene, templates and models read from disk, then
// the two frames in which the models take their meshes and colliders), its idle frames, and the
// worst frame of the five seconds after a nuke dropped from where the player stands onto the
// middle of the floor (the high preset's loose cubes). Frames are paced at 30 per second as the
// game's frame cap paces them, so work handed to worker threads lands when it would in play.
// Run it on two cores (taskset -c 0,1): every room loads in under a second and keeps its worst
// frame under the 33 ms frame budget. RB_BENCH_TRACE=1 prints every frame over 20 ms with where
// its time went.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchGame.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/GlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/common/QualitySettings.h"
#include "game/root/ComposeGame.h"
#include "game/voxel/VoxelObject.h"
#include "game/weapons/Weapon.h"

using namespace rb;

namespace {

struct RoomFile {
  const char* name;
  const char* scene;
};
const RoomFile kRooms[] = {{"living_room", "scenes/living_room.json"},
                           {"kitchen", "scenes/kitchen.json"},
                           {"bedroom", "scenes/bedroom.json"},
                           {"bathroom", "scenes/bathroom.json"},
                           {"office", "scenes/office.json"}};

constexpr float kFrame = 1.f / 30.f;
constexpr int kSettleFrames = 15;
constexpr int kIdleFrames = 90;
constexpr int kBlastFrames = 150;  // 5 s: the fall, the blast and the rebuilds after it

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct FrameTime {
  double wallMs = 0, cpuMs = 0;
};

// One frame, then the rest of its 1/30 s asleep.
FrameTime PacedFrame(Engine& engine) {
  auto t0 = std::chrono::steady_clock::now();
  double c0 = ThreadCpuMs();
  engine.RunFrames(1, kFrame);
  FrameTime f{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
              ThreadCpuMs() - c0};
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(kFrame));
  return f;
}

// A fresh game on the game's build list, as the game runs (collider cooks on workers), drawing
// nothing or drawing with GL.
// The game with the build list loaded, so rooms are found by name and index.
struct Game : BenchGame {
  explicit Game(GameConfig::Render render = GameConfig::Render::Null) : BenchGame(render) {
    engine->scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  }
};

struct Figures {
  long voxels = 0, destructible = 0;
  double loadMs = 0;
  double drawnMs = 0, triangles = 0;  // a frame drawn by the GL renderer at 1280 x 720, shadows on
  double idleMeanMs = 0, idleWorstMs = 0;
  double nukeWorstMs = 0, nukeMedianRunMs = 0, nukeWorstCpuMs = 0;
  double destroyedShare = 0;  // of the room's destructible voxels, 5 s after the launch
};
std::map<std::string, Figures>& Table() {
  static std::map<std::string, Figures> t;
  return t;
}

void CountVoxels(Engine& engine, long& all, long& destructible) {
  all = destructible = 0;
  std::vector<VoxelObject*> models;
  for (GameObject* r : engine.activeScene().rootObjects()) r->GetComponentsInChildren<VoxelObject>(models);
  for (VoxelObject* v : models) {
    all += v->initialVoxelCount;
    if (v->destructible) destructible += v->initialVoxelCount;
  }
}
long ActiveDestructible(Engine& engine) {
  long n = 0;
  std::vector<VoxelObject*> models;
  for (GameObject* r : engine.activeScene().rootObjects()) r->GetComponentsInChildren<VoxelObject>(models);
  for (VoxelObject* v : models)
    if (v->destructible && !v->IsDestroying() && !v->isDestroyed) n += v->GetVoxelCount();
  return n;
}

void BM_Load(benchmark::State& state, RoomFile room) {
  Figures& f = Table()[room.name];
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    AssetDatabase::Clear();
    Game game;
    auto t0 = std::chrono::steady_clock::now();
    try {
      LoadSceneFile(room.scene, game.engine->activeScene());
    } catch (const AssetError& e) {
      state.SkipWithError(e.what());
      return;
    }
    game.engine->RunFrames(2);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    CountVoxels(*game.engine, f.voxels, f.destructible);
  }
  f.loadMs = runs ? total / runs : 0;
  state.counters["voxels"] = double(f.voxels);
  state.counters["load_ms"] = f.loadMs;
}

// The idle room, then (when `nuke`) the same room with a nuke launched after the settle frames.
void BM_Frames(benchmark::State& state, RoomFile room, bool nuke) {
  Figures& f = Table()[room.name];
  std::vector<double> runWorst;
  double worst = 0, worstCpu = 0, meanSum = 0, share = 0;
  int runs = 0;
  for (auto _ : state) {
    QualitySettings::VoxelPoolSize = 1000;  // the high preset's loose cubes
    Random::Seed(5);
    Game game;
    Engine& engine = *game.engine;
    std::shared_ptr<Weapon> weapon;
    try {
      LoadSceneFile(room.scene, engine.activeScene());
      if (nuke) weapon = AssetDatabase::Load<Weapon>("weapons/nuke.json");
    } catch (const AssetError& e) {
      state.SkipWithError(e.what());
      return;
    }
    for (int i = 0; i < kSettleFrames; ++i) PacedFrame(engine);
    long all = 0, destructible = 0;
    CountVoxels(engine, all, destructible);
    if (weapon) {
      Camera* cam = Camera::main();
      const glm::vec3 eye = cam ? cam->transform().position() : glm::vec3(0.f, 26.f, -44.f);
      weapon->Shoot(Ray{eye, glm::normalize(glm::vec3(0.f, 0.f, 4.f) - eye)});
      if (!engine.Find("Nuke")) {
        state.SkipWithError("the nuke was not launched");
        return;
      }
    }
    const int frames = nuke ? kBlastFrames : kIdleFrames;
    double runMax = 0, sum = 0;
    for (int i = 0; i < frames; ++i) {
      FrameTime t = PacedFrame(engine);
      if (std::getenv("RB_BENCH_TRACE") && t.wallMs > 20)  // where a slow frame's time went
      {
        PhysicsWorld* w = PhysicsWorld::Current();
        std::fprintf(stderr, "%s frame %d: %.1f ms (cpu %.1f), %d physics objects, %d contact pairs: %s\n", room.name,
                     i, t.wallMs, t.cpuMs, w ? w->objectCount() : 0, w ? w->contactPairCount() : 0,
                     engine.lastFrameTimes().Describe().c_str());
      }
      runMax = std::max(runMax, t.wallMs);
      worstCpu = std::max(worstCpu, t.cpuMs);
      sum += t.wallMs;
    }
    if (destructible > 0) share = 1.0 - double(ActiveDestructible(engine)) / double(destructible);
    worst = std::max(worst, runMax);
    runWorst.push_back(runMax);
    meanSum += sum / frames;
    ++runs;
    state.SetIterationTime(runMax / 1000.0);
  }
  std::sort(runWorst.begin(), runWorst.end());
  const double median = runWorst.empty() ? 0 : runWorst[runWorst.size() / 2];
  if (nuke) {
    f.nukeWorstMs = worst;
    f.nukeMedianRunMs = median;
    f.nukeWorstCpuMs = worstCpu;
    f.destroyedShare = share;
  } else {
    f.idleWorstMs = worst;
    f.idleMeanMs = runs ? meanSum / runs : 0;
  }
  state.counters["worst_ms"] = worst;
  state.counters["median_run_worst_ms"] = median;
  state.counters["worst_cpu_ms"] = worstCpu;
  state.counters["mean_ms"] = runs ? meanSum / runs : 0;
}

// Frames of the loaded room drawn with GL on a headless context (the software renderer here).
void BM_Drawn(benchmark::State& state, RoomFile room) {
  std::string err;
  std::unique_ptr<GlContext> gl = CreateHeadlessGl(&err);
  if (!gl) {
    state.SkipWithError(("no headless GL: " + err).c_str());
    return;
  }
  Screen::width = 1280;
  Screen::height = 720;
  Figures& f = Table()[room.name];
  {
    Game game(GameConfig::Render::Gl);
    try {
      LoadSceneFile(room.scene, game.engine->activeScene());
    } catch (const AssetError& e) {
      state.SkipWithError(e.what());
      return;
    }
    game.engine->RunFrames(10);  // meshes, colliders and uploads settle
    game.renderer->Finish();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      game.engine->RunFrames(1);
      game.renderer->Finish();
      f.triangles = double(game.renderer->stats().triangles);
    }
    f.drawnMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) f.drawnMs /= double(state.iterations());
  }
  state.counters["triangles"] = f.triangles;
  state.counters["ms_per_frame"] = f.drawnMs;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  Log::SetStderrLevel(LogLevel::Warning);
  for (const RoomFile& r : kRooms)
    benchmark::RegisterBenchmark((std::string("BM_Load/") + r.name).c_str(), BM_Load, r)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
  for (const RoomFile& r : kRooms)
    benchmark::RegisterBenchmark((std::string("BM_Drawn/") + r.name).c_str(), BM_Drawn, r)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
  for (const RoomFile& r : kRooms)
    benchmark::RegisterBenchmark((std::string("BM_Idle/") + r.name).c_str(), BM_Frames, r, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  for (const RoomFile& r : kRooms)
    benchmark::RegisterBenchmark((std::string("BM_Nuke/") + r.name).c_str(), BM_Frames, r, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  // One load of every room first, discarded: the first load of the process pays for the files
  // the system has not cached yet and for one-time set-up, which would fall on whichever room
  // comes first. Every measured load still starts from an empty asset cache.
  for (const RoomFile& r : kRooms) {
    Game game;
    try {
      LoadSceneFile(r.scene, game.engine->activeScene());
      game.engine->RunFrames(2);
    } catch (const AssetError&) {
      // reported by the benchmark itself
    }
  }
  AssetDatabase::Clear();
  benchmark::RunSpecifiedBenchmarks();

  const Figures base = Table().count("living_room") ? Table()["living_room"] : Figures{};
  std::printf("\n%-12s %8s %8s %7s %10s %8s %8s %8s %10s %10s %7s %9s %6s\n", "room", "voxels", "load ms", "x room",
              "triangles", "drawn ms", "x room", "idle ms", "idle worst", "nuke worst", "x room", "of 33 ms", "nuked");
  for (const RoomFile& r : kRooms) {
    if (!Table().count(r.name)) continue;
    const Figures& f = Table()[r.name];
    std::printf("%-12s %8ld %8.0f %7.2f %10.0f %8.0f %8.2f %8.1f %10.1f %10.1f %7.2f %9.2f %5.0f%%\n", r.name, f.voxels,
                f.loadMs, Ratio(f.loadMs, base.loadMs), f.triangles, f.drawnMs, Ratio(f.drawnMs, base.drawnMs),
                f.idleMeanMs, f.idleWorstMs, f.nukeWorstMs, Ratio(f.nukeWorstMs, base.nukeWorstMs),
                f.nukeWorstMs / 33.0, f.destroyedShare * 100.0);
  }
  std::printf(
      "(load: the mean of 5 cold loads, 1000 ms budget; drawn: a GL frame at 1280 x 720 with shadows,\n"
      " triangles of both passes; idle: mean and worst frame of 3 x %d paced frames drawing nothing; nuke\n"
      " worst: the worst frame of 3 runs of %d frames after the launch, 33 ms budget; the middle run's worst frame\n"
      " and the main thread's worst CPU time are in the benchmark counters)\n",
      kIdleFrames, kBlastFrames);
  benchmark::Shutdown();
  return 0;
}
