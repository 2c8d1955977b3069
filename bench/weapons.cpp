// Weapon costs in the weapon range room: one reference shot (sphere cast, target lookup, tracer
// from the pool) against the bare sphere cast it starts with and a thin ray, and a frame of a
// held full-auto barrage (shots, tracers, voxel hits, loose cubes, mesh rebuilds) against an idle
// frame of the same room.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "engine/assets/AssetDatabase.h"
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
#include "game/gameflow/RoomHooks.h"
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
    rb::SetKeyValueStore(&store);
    rb::ServiceManager::Reset();
    analytics.CheckDependencies({});
    rb::ServiceManager::SetAnalytics(&analytics);
    rb::PlayerGlobalInfo::Reset();
    rb::PlayerGlobalInfo::Load();
    rb::DestructProgress::ClearCounters();
    rb::ConnectRoomHooks();
    rb::Random::Seed(5);
    engine = std::make_unique<rb::Engine>();
    engine->AddModule<rb::Input>();
    engine->AddModule<rb::ui::UiSystem>();
    engine->AddModule<rb::PhysicsWorld>();
    engine->AddModule<rb::Tweens>();
    rb::Physics::LoadLayers();
    engine->scenes().SetBuildList({"scenes/menu.json", "scenes/weapon_range.json"});
    engine->scenes().LoadScene(1);
    engine->RunFrames(3, kDt);
    engine->activeScene().ForEach([&](rb::GameObject& g) {
      if (!control) control = g.GetComponent<rb::WeaponControl>();
    });
  }
  ~Range() {
    engine.reset();
    rb::Input::Reset();
    rb::ServiceManager::Reset();
    rb::PlayerGlobalInfo::Reset();
    rb::SetKeyValueStore(nullptr);
  }
  // The screen point of the middle of a model's collider.
  glm::vec2 PixelOf(const char* name) const {
    rb::GameObject* g = engine->Find(name);
    glm::vec3 at = g->transform().position();
    if (auto* c = g->GetComponentInChildren<rb::Collider>()) at = c->bounds().center;
    glm::vec3 p = rb::Camera::main()->WorldToScreenPoint(at);
    return {p.x, p.y};
  }
  rb::Ray ShotRayAt(const char* name) const {
    rb::Ray r;
    control->ShotRay(PixelOf(name), r);
    return r;
  }
};

void BM_SphereCastOnly(benchmark::State& state) {
  Range r;
  rb::Ray ray = r.ShotRayAt("Sofa");
  int mask = rb::weapon_layers::Destruct();
  rb::RaycastHit hit;
  for (auto _ : state) benchmark::DoNotOptimize(rb::Physics::SphereCast(ray.origin, 0.1f, ray.direction, 999.f, hit, mask));
}
BENCHMARK(BM_SphereCastOnly);

// A shot into the open: the whole 999 units are swept.
void BM_SphereCastMiss(benchmark::State& state) {
  Range r;
  int mask = rb::weapon_layers::Destruct();
  rb::RaycastHit hit;
  glm::vec3 from = rb::Camera::main()->transform().position();
  for (auto _ : state)
    benchmark::DoNotOptimize(rb::Physics::SphereCast(from, 0.1f, glm::vec3(0, 0.3f, -1), 999.f, hit, mask));
}
BENCHMARK(BM_SphereCastMiss);

void BM_ReferenceShot(benchmark::State& state) {
  Range r;
  rb::Ray ray = r.ShotRayAt("Sofa");
  rb::LooksLikeRealGun gun;
  for (auto _ : state) gun.Shoot(ray);  // the hits land later, on tracer arrival (not run here)
}
BENCHMARK(BM_ReferenceShot);

void BM_IdleFrame(benchmark::State& state) {
  Range r;
  for (auto _ : state) r.engine->RunFrames(1, kDt);
}
BENCHMARK(BM_IdleFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

// Ten seconds of a held SMG on the sofa: a shot every third frame, each hit landing a frame
// plus the tracer's flight later and rebuilding the sofa's mesh and collider.
void BM_FullAutoBarrageFrame(benchmark::State& state) {
  Range r;
  auto* def = rb::AssetDatabase::Load<rb::WeaponDefine>("weapons/weapon_define.json").get();
  r.control->SetWeapon(def->Find("SMG"));
  rb::InputEvent e;
  e.type = rb::InputEvent::Type::TouchDown;
  e.id = 1;
  e.position = r.PixelOf("Sofa");
  rb::Input::QueueEvent(e);
  for (auto _ : state) r.engine->RunFrames(1, kDt);
  state.counters["destroyedVoxels"] = rb::DestructProgress::DestroyedVoxel;
  if (auto* v = r.engine->Find("Sofa")->GetComponent<rb::VoxelObject>()) {
    state.counters["sofaLeft"] = v->GetVoxelCount();
    state.counters["sofaInitial"] = v->initialVoxelCount;
  }

}
BENCHMARK(BM_FullAutoBarrageFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace


namespace {
void BM_RaycastOnly(benchmark::State& state) {
  Range r;
  rb::Ray ray = r.ShotRayAt("Sofa");
  int mask = rb::weapon_layers::Destruct();
  rb::RaycastHit hit;
  for (auto _ : state) benchmark::DoNotOptimize(rb::Physics::Raycast(ray.origin, ray.direction, 999.f, hit, mask));

}
BENCHMARK(BM_RaycastOnly);
}
BENCHMARK_MAIN();
