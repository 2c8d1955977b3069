// A room full of settled rubble must cost about what the idle room costs: after a nuke, the loose
// cubes and freed pieces that have come to rest sleep, and sleeping bodies are not simulated.
// Baseline: the idle living room, the same number of frames after loading. Measured: the living
// room after a nuke, once its debris has had `kSettleSeconds` to come to rest. Both time the
// main thread's frames (physics step, scripts, draw lists on the null renderer), unpaced. The
// target is settled / idle <= 1.5. Run it on two cores (taskset -c 0,1). RB_RUBBLE_TRACE=1 prints
// where the cubes are when the measured frames start (in the room or fallen out, and awake).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/common/QualitySettings.h"
#include "game/voxel/VoxelPool.h"
#include "game/weapons/Weapon.h"

using namespace rb;

namespace {

constexpr const char* kRoom = "scenes/living_room.json";
constexpr float kFrame = 1.f / 30.f;
constexpr int kLoadFrames = 15;
constexpr float kSettleSeconds = 12.f;  // the blast, the fall and the rest of the debris
constexpr int kMeasuredFrames = 90;

struct Census {
  int bodies = 0, awake = 0;          // dynamic bodies in the scene (cubes included)
  int cubes = 0, cubesAwake = 0;      // loose cubes in play
};

Census Count(Engine& engine) {
  Census c;
  std::vector<Rigidbody*> bodies;
  for (GameObject* r : engine.activeScene().rootObjects())
    if (r->activeInHierarchy()) r->GetComponentsInChildren<Rigidbody>(bodies);
  for (Rigidbody* b : bodies) {
    if (b->isKinematic() || !b->gameObject().activeInHierarchy()) continue;
    ++c.bodies;
    c.awake += !b->IsSleeping();
  }
  for (const auto& ref : VoxelPool::Queue()) {
    VoxelPooledObject* cube = ref.Get();
    if (!cube || !cube->gameObject().activeInHierarchy()) continue;
    ++c.cubes;
    if (Rigidbody* b = cube->Body()) c.cubesAwake += !b->IsSleeping();
  }
  return c;
}

struct Room {
  Engine engine;
  std::string error;

  explicit Room(bool nuke) {
    QualitySettings::VoxelPoolSize = 1000;  // the high preset's loose cubes
    Random::Seed(5);
    engine.AddModule<PhysicsWorld>();
    engine.AddModule<Tweens>();
    engine.AddModule<Audio>(Audio::Mode::Silent);
    engine.AddModule<NullRenderer>();
    std::shared_ptr<Weapon> weapon;
    try {
      Physics::LoadLayers();
      LoadSceneFile(kRoom, engine.activeScene());
      weapon = AssetDatabase::Load<Weapon>("weapons/nuke.json");
    } catch (const AssetError& e) {
      error = e.what();
      return;
    }
    engine.RunFrames(kLoadFrames, kFrame);
    if (nuke) {
      // From where the player stands, at the middle of the room's floor (as the explosives
      // benchmark launches it).
      Camera* cam = Camera::main();
      const glm::vec3 eye = cam ? cam->transform().position() : glm::vec3(0.f, 26.f, -44.f);
      weapon->Shoot(Ray{eye, glm::normalize(glm::vec3(0.f, 0.f, 4.f) - eye)});
      if (!engine.Find("Nuke")) {
        error = "the nuke was not launched";
        return;
      }
    }
    engine.RunFrames(int(kSettleSeconds / kFrame), kFrame);
  }
};

// The same question without the room: a floor, and the pool's 1000 cubes thrown onto it as a
// blast throws them (one burst: they pass through each other), against the bare floor.
struct Pile {
  Engine engine;
  std::string error;

  explicit Pile(bool cubes) {
    QualitySettings::VoxelPoolSize = 1000;
    Random::Seed(1);
    engine.AddModule<PhysicsWorld>();
    engine.AddModule<NullRenderer>();
    try {
      GameObject* floor = CreateObject("floor");
      floor->transform().SetPosition({0, -0.5f, 0});
      floor->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
      Instantiate("templates/voxel_pool.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    } catch (const AssetError& e) {
      error = e.what();
      return;
    }
    engine.RunFrames(1, kFrame);
    if (cubes)
      for (int i = 0; i < 1000; ++i) {
        VoxelPooledObject* c = VoxelPool::Get();
        glm::vec3 p(Random::Range(-6.f, 6.f), Random::Range(0.5f, 8.f), Random::Range(-6.f, 6.f));
        c->Throw(p, 0.25f, Random::InsideUnitSphere() * 4.f, nullptr, 1);
      }
    for (int i = 0; i < int(kSettleSeconds / kFrame); ++i) {
      VoxelPool::UpdateGravity();
      engine.RunFrames(1, kFrame);
    }
  }
};

std::map<std::string, double> gFrameMs;  // mean main-thread CPU time per frame

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <class Scene>
void Frames(benchmark::State& state, bool rubble, const char* key) {
  Log::SetStderrLevel(LogLevel::Warning);
  Scene room(rubble);
  if (!room.error.empty()) {
    state.SkipWithError(room.error.c_str());
    return;
  }
  Census before = Count(room.engine);
  if (getenv("RB_RUBBLE_TRACE")) {
    int below = 0, inside = 0, insideAwake = 0;
    float maxSpeed = 0;
    for (const auto& ref : VoxelPool::Queue()) {
      VoxelPooledObject* cube = ref.Get();
      if (!cube || !cube->gameObject().activeInHierarchy()) continue;
      glm::vec3 p = cube->transform().position();
      if (p.y < -2) { ++below; continue; }
      ++inside;
      Rigidbody* b = cube->Body();
      if (!b->IsSleeping()) {
        ++insideAwake;
        maxSpeed = std::max(maxSpeed, glm::length(b->velocity()));
      }
    }
    std::fprintf(stderr, "cubes below the floor %d, above it %d (awake %d, fastest %.3f)\n", below, inside, insideAwake,
                 maxSpeed);
    std::vector<Rigidbody*> bodies;
    for (GameObject* r : room.engine.activeScene().rootObjects())
      if (r->activeInHierarchy()) r->GetComponentsInChildren<Rigidbody>(bodies);
    for (Rigidbody* b : bodies)
      if (!b->isKinematic() && !b->IsSleeping() && !b->GetComponent<VoxelPooledObject>()) {
        glm::vec3 p = b->transform().position(), v = b->velocity();
        std::fprintf(stderr, "awake body %s at %.2f %.2f %.2f v %.3f %.3f %.3f\n", b->gameObject().name.c_str(), p.x, p.y,
                     p.z, v.x, v.y, v.z);
      }
    int k = 0;
    for (const auto& ref : VoxelPool::Queue()) {
      VoxelPooledObject* cube = ref.Get();
      if (!cube || !cube->gameObject().activeInHierarchy() || k++ > 12) continue;
      Rigidbody* b = cube->Body();
      glm::vec3 p = cube->transform().position(), v = b->velocity(), w = b->angularVelocity();
      std::fprintf(stderr, "cube at %.2f %.2f %.2f scale %.3f v %.3f %.3f %.3f w %.3f %.3f %.3f sleeping %d\n", p.x, p.y, p.z,
                   cube->transform().localScale().x, v.x, v.y, v.z, w.x, w.y, w.z, b->IsSleeping());
    }
  }
  double total = 0;
  int frames = 0;
  for (auto _ : state) {
    // The main thread's CPU time: on a shared machine the wall clock also counts the time other
    // programs take the core (the wall clock is in the Time column, the CPU time in CPU).
    const double c0 = ThreadCpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    room.engine.RunFrames(1, kFrame);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    total += ThreadCpuSeconds() - c0;
    ++frames;
  }
  Census after = Count(room.engine);
  state.counters["bodies"] = after.bodies;
  state.counters["awake"] = after.awake;
  state.counters["cubes"] = after.cubes;
  state.counters["cubes_awake"] = after.cubesAwake;
  state.counters["awake_at_start"] = before.awake;
  gFrameMs[key] = frames ? total * 1e3 / frames : 0;
}

void BM_IdleRoomFrame(benchmark::State& s) { Frames<Room>(s, false, "idle"); }
void BM_SettledRubbleFrame(benchmark::State& s) { Frames<Room>(s, true, "settled"); }
void BM_EmptyFloorFrame(benchmark::State& s) { Frames<Pile>(s, false, "floor"); }
void BM_SettledPileFrame(benchmark::State& s) { Frames<Pile>(s, true, "pile"); }

}  // namespace

BENCHMARK(BM_IdleRoomFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);
BENCHMARK(BM_SettledRubbleFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);
BENCHMARK(BM_EmptyFloorFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);
BENCHMARK(BM_SettledPileFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  double idle = gFrameMs["idle"], settled = gFrameMs["settled"];
  std::printf("\nmain-thread CPU time per frame:\n");
  if (idle > 0 && settled > 0)
    std::printf("settled rubble frame / idle room frame: %.2fx (%.2f ms / %.2f ms; target <= 1.5x)\n", settled / idle,
                settled, idle);
  double floor = gFrameMs["floor"], pile = gFrameMs["pile"];
  if (floor > 0 && pile > 0)
    std::printf("1000 settled cubes on a floor / the bare floor: %.2fx (%.3f ms / %.3f ms)\n", pile / floor, pile, floor);
  benchmark::Shutdown();
  return 0;
}
