// Weapon costs in the weapon range room: one reference shot (sphere cast, target lookup, tracer
// from the pool) against the bare sphere cast it starts with and a thin ray, and a frame of a
// held full-auto barrage (shots, tracers, voxel hits, loose cubes, mesh rebuilds) against an idle
// frame of the same room.
//
// The room is set up as the game has it after loading: the models' collision shapes are cooked on
// worker threads, so the setup waits for them before aiming (aimed at a model whose shape has not
// landed, the shot goes past it). The barrage and its idle baseline pace frames at 30 per second,
// as the game's frame cap does, so that the rebuilt shapes land between shots as they do in play;
// only each frame's own time is counted. Every case checks that it did the work it is named for
// (the casts hit the sofa, the barrage knocked voxels out) and reports an error instead of a
// figure when it did not. Main prints the ratios: shot / sphere cast, barrage / idle frame.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/root/ComposeGame.h"
#include "game/services/ServiceManager.h"
#include "game/voxel/VoxelObject.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponDefine.h"
#include "game/weapons/WeaponLayers.h"
#include "game/weapons/guns/RayGuns.h"

namespace {

constexpr float kDt = 1.f / 30.f;

struct Range {
  rb::MemoryKeyValueStore store;
  rb::MemoryAnalytics analytics;
  std::unique_ptr<rb::Engine> engine;
  rb::WeaponControl* control = nullptr;

  Range() {
    rb::Screen::width = 1280;
    rb::Screen::height = 720;
    auto dir = std::filesystem::temp_directory_path() / "rubble-bench-weapons";
    std::filesystem::create_directories(dir);
    rb::SetDataDir(dir.string());
    // Weapons are shared assets with run-time state (the next shot's ready time): a fresh engine
    // starts its clock at zero, so a weapon left over from an earlier case would not fire.
    rb::AssetDatabase::Clear();
    analytics.CheckDependencies({});
    rb::Random::Seed(5);
    engine = std::make_unique<rb::Engine>();
    rb::GameConfig config;  // the game as it runs, cooking on the workers
    config.store = &store;
    config.analytics = &analytics;
    rb::ComposeGame(*engine, config);
    engine->scenes().SetBuildList({"scenes/menu.json", "scenes/weapon_range.json"});
    engine->scenes().LoadScene(1);
    engine->RunFrames(3, kDt);
    // The models' collision shapes are still cooking on the workers; until they land, casts
    // pass through the models and a collider's bounds are only its position.
    engine->GetModule<rb::PhysicsWorld>()->CompletePendingCooks();
    engine->activeScene().ForEach([&](rb::GameObject& g) {
      if (!control) control = g.GetComponent<rb::WeaponControl>();
    });
  }
  ~Range() { engine.reset(); }  // the engine takes its game's state with it
  // The screen point of the middle of a model's collider.
  glm::vec2 PixelOf(const char* name) const {
    rb::GameObject* g = engine->Find(name);
    glm::vec3 at = g->transform().position();
    if (auto* c = g->GetComponentInChildren<rb::Collider>()) at = c->bounds().center;
    glm::vec3 p = rb::Camera::main()->WorldToScreenPoint(at);
    return {p.x, p.y};
  }
  // Whether a hit is on the named model (its collider sits on a child of it).
  bool IsOn(const rb::RaycastHit& hit, const char* name) const {
    rb::GameObject* g = engine->Find(name);
    return g && hit.gameObject && hit.gameObject->transform().IsChildOf(&g->transform());
  }
  rb::Ray ShotRayAt(const char* name) const {
    rb::Ray r;
    control->ShotRay(PixelOf(name), r);
    return r;
  }
};

// One frame, then the rest of its 1/30 s asleep; returns the frame's own time in seconds.
double PacedFrame(rb::Engine& engine) {
  auto t0 = std::chrono::steady_clock::now();
  engine.RunFrames(1, kDt);
  auto t1 = std::chrono::steady_clock::now();
  std::this_thread::sleep_until(t0 + std::chrono::duration<double>(kDt));
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_SphereCastOnly(benchmark::State& state) {
  Range r;
  rb::Ray ray = r.ShotRayAt("Sofa");
  int mask = rb::weapon_layers::Destruct();
  rb::RaycastHit hit;
  if (!rb::Physics::SphereCast(ray.origin, 0.1f, ray.direction, 999.f, hit, mask) || !r.IsOn(hit, "Sofa")) {
    state.SkipWithError("the sphere cast misses the sofa");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rb::Physics::SphereCast(ray.origin, 0.1f, ray.direction, 999.f, hit, mask));
}
BENCHMARK(BM_SphereCastOnly);

// A shot into the open: the whole 999 units are swept.
void BM_SphereCastMiss(benchmark::State& state) {
  Range r;
  int mask = rb::weapon_layers::Destruct();
  rb::RaycastHit hit;
  glm::vec3 from = rb::Camera::main()->transform().position();
  if (rb::Physics::SphereCast(from, 0.1f, glm::vec3(0, 0.3f, -1), 999.f, hit, mask)) {
    state.SkipWithError("the shot into the open hits something");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(rb::Physics::SphereCast(from, 0.1f, glm::vec3(0, 0.3f, -1), 999.f, hit, mask));
}
BENCHMARK(BM_SphereCastMiss);

void BM_ReferenceShot(benchmark::State& state) {
  Range r;
  rb::Ray ray = r.ShotRayAt("Sofa");
  rb::RaycastHit hit;
  if (!rb::Physics::SphereCast(ray.origin, 0.1f, ray.direction, 999.f, hit, rb::weapon_layers::Destruct()) ||
      !r.IsOn(hit, "Sofa")) {
    state.SkipWithError("the shot misses the sofa");
    return;
  }
  rb::LooksLikeRealGun gun;
  for (auto _ : state) gun.Shoot(ray);  // the hits land later, on tracer arrival (not run here)
}
BENCHMARK(BM_ReferenceShot);

void BM_IdleFrame(benchmark::State& state) {
  Range r;
  for (auto _ : state) state.SetIterationTime(PacedFrame(*r.engine));
}
BENCHMARK(BM_IdleFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten seconds of a held SMG dragged slowly across the sofa: a shot every third frame, each hit
// landing a frame plus the tracer's flight later and rebuilding the sofa's mesh and collider.
// The finger moves as a player's does: a gun held on one spot digs a hole a few voxels wide
// and then only grazes its rim, knocking nothing more out.
void BM_FullAutoBarrageFrame(benchmark::State& state) {
  Range r;
  auto* def = rb::AssetDatabase::Load<rb::WeaponDefine>("weapons/weapon_define.json").get();
  r.control->SetWeapon(def->Find("SMG"));
  if (!rb::WeaponControl::CurrentWeapon() || rb::WeaponControl::CurrentWeapon()->name != "SMG") {
    state.SkipWithError("the SMG could not be equipped");
    return;
  }
  rb::GameObject* sofaObject = r.engine->Find("Sofa");
  rb::Ref<rb::VoxelObject> sofaRef(sofaObject->GetComponent<rb::VoxelObject>());
  auto* collider = sofaObject->GetComponentInChildren<rb::Collider>();
  if (!sofaRef || !collider) {
    state.SkipWithError("the range has no sofa model");
    return;
  }
  // Across the middle of the sofa, left to right over the ten seconds.
  const rb::Bounds box = collider->bounds();
  const glm::vec3 from = box.center - glm::vec3(box.extents.x * 0.6f, 0.f, 0.f);
  const glm::vec3 to = box.center + glm::vec3(box.extents.x * 0.6f, 0.f, 0.f);
  auto pixelAt = [&](float t) {
    glm::vec3 p = rb::Camera::main()->WorldToScreenPoint(glm::mix(from, to, t));
    return glm::vec2(p.x, p.y);
  };
  rb::InputEvent e;
  e.type = rb::InputEvent::Type::TouchDown;
  e.id = 1;
  e.position = pixelAt(0.f);
  rb::Input::QueueEvent(e);
  e.type = rb::InputEvent::Type::TouchMove;
  const auto frames = static_cast<float>(state.max_iterations);
  int frame = 0;
  for (auto _ : state) {
    state.SetIterationTime(PacedFrame(*r.engine));
    e.position = pixelAt(static_cast<float>(++frame) / frames);
    rb::Input::QueueEvent(e);
  }
  state.counters["destroyedVoxels"] = rb::DestructProgress::DestroyedVoxel;
  rb::VoxelObject* sofa = sofaRef.Get();
  if (!sofa) {  // knocked below its last voxels and gone: plainly destroyed
    if (rb::DestructProgress::DestroyedVoxel <= 0) state.SkipWithError("the sofa vanished without a hit");
    return;
  }
  state.counters["sofaLeft"] = sofa->GetVoxelCount();
  state.counters["sofaInitial"] = sofa->initialVoxelCount;
  state.counters["sofaRebuilds"] = sofa->rebuildCount;
  state.counters["cubesThrown"] = sofa->cubesThrown;
  // A barrage that knocked nothing out timed shots into thin air: no figure rather than a wrong one.
  if (rb::DestructProgress::DestroyedVoxel <= 0 || sofa->GetVoxelCount() >= sofa->initialVoxelCount)
    state.SkipWithError("the barrage destroyed no voxels of the sofa");
}
BENCHMARK(BM_FullAutoBarrageFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RaycastOnly(benchmark::State& state) {
  Range r;
  rb::Ray ray = r.ShotRayAt("Sofa");
  int mask = rb::weapon_layers::Destruct();
  rb::RaycastHit hit;
  if (!rb::Physics::Raycast(ray.origin, ray.direction, 999.f, hit, mask) || !r.IsOn(hit, "Sofa")) {
    state.SkipWithError("the ray misses the sofa");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(rb::Physics::Raycast(ray.origin, ray.direction, 999.f, hit, mask));
}
BENCHMARK(BM_RaycastOnly);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* what, const char* base) {
    auto a = reporter.times.find(what), b = reporter.times.find(base);
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
      std::printf("%s / %s = %.2f\n", what, base, a->second / b->second);
  };
  ratio("BM_ReferenceShot", "BM_SphereCastOnly");
  ratio("BM_RaycastOnly", "BM_SphereCastOnly");
  ratio("BM_FullAutoBarrageFrame/iterations:300/manual_time", "BM_IdleFrame/iterations:300/manual_time");
  benchmark::Shutdown();
}
