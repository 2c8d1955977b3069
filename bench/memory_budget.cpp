// The memory budget of a room, per part, through nukes and reloads: the bytes held by the voxel
// grids, the shown meshes, the collision meshes, the loose cubes and the loaded sounds, next to
// the process's resident memory at each step. The room target: peak resident memory under 300 MB.
// The renderer is the null one here, so textures (glyph atlas, sprites, shadow map, render
// targets) are not held at all: they live in the GL renderer, whose share is the difference to a
// headless game's resident memory through the same room (`rubble --headless --script`, measured
// with /usr/bin/time), which also carries the software rasterizer's own memory.
//
//   taskset -c 0,1 build/release/bench/bench_memory_budget      (run from the repository root)
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Allocator.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/common/QualitySettings.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"
#include "game/weapons/Weapon.h"

using namespace rb;

namespace {

double Mib(double bytes) { return bytes / (1024.0 * 1024.0); }

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return Mib(double(resident) * double(sysconf(_SC_PAGESIZE)));
}
double PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

template <class V>
double Bytes(const V& v) {
  return double(v.capacity() * sizeof(typename V::value_type));
}

double MeshBytes(const Mesh& m) {
  return Bytes(m.positions) + Bytes(m.normals) + Bytes(m.uvs) + Bytes(m.colors32) + Bytes(m.colors) + Bytes(m.indices);
}

struct Budget {
  double grids = 0, meshes = 0, colliders = 0, cubes = 0, audio = 0;
  int models = 0, liveCubes = 0, pooledCubes = 0;
};

Budget Measure(Engine& engine) {
  Budget b;
  std::vector<VoxelObject*> models;
  for (GameObject* r : engine.activeScene().rootObjects()) r->GetComponentsInChildren<VoxelObject>(models, true);
  for (VoxelObject* v : models) {
    ++b.models;
    b.grids += Bytes(v->data.Blocks);
    if (v->currentMesh) b.meshes += MeshBytes(*v->currentMesh);
    for (MeshCollider* c : {v->mainCollider, v->subCollider})
      if (c && c->mesh()) b.colliders += Bytes(c->mesh()->positions) + Bytes(c->mesh()->indices);
  }
  // A loose cube is an object with a transform, a body, a box collider and its Bullet body and
  // shape: counted at a flat 2 KiB each, which the resident figures below bear out.
  for (const auto& ref : VoxelPool::Queue()) {
    VoxelPooledObject* c = ref.Get();
    if (!c) continue;
    ++b.pooledCubes;
    b.liveCubes += c->gameObject().activeInHierarchy();
  }
  b.cubes = double(b.pooledCubes) * 2048.0;
  for (const std::string& path : AssetDatabase::LoadedPaths())
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0)
      if (auto clip = AssetDatabase::Load<AudioClip>(path)) b.audio += Bytes(clip->samples());
  return b;
}

void Print(const char* step, const Budget& b) {
  std::printf("%-26s %8.1f %8.1f %8.1f %8.1f %8.1f %10.1f %9.1f  (%d models, %d of %d cubes live)\n", step,
              Mib(b.grids), Mib(b.meshes), Mib(b.colliders), Mib(b.cubes), Mib(b.audio), ResidentMiB(),
              PeakResidentMiB(), b.models, b.liveCubes, b.pooledCubes);
}

}  // namespace

int main() {
  TuneAllocator();  // as the game does at start
  Log::SetStderrLevel(LogLevel::Error);
  QualitySettings::VoxelPoolSize = 1000;  // the high preset's loose cubes
  Random::Seed(5);
  std::printf("MiB per part (textures: none with the null renderer, see the top of this file)\n");
  std::printf("%-26s %8s %8s %8s %8s %8s %10s %9s\n", "step", "grids", "meshes", "collide", "cubes", "audio", "resident",
              "peak");
  std::printf("%-26s %8s %8s %8s %8s %8s %10.1f %9.1f\n", "before the engine", "", "", "", "", "", ResidentMiB(),
              PeakResidentMiB());
  auto engine = std::make_unique<Engine>();
  engine->AddModule<PhysicsWorld>();
  engine->AddModule<Tweens>();
  engine->AddModule<Audio>(Audio::Mode::Silent);
  engine->AddModule<NullRenderer>();
  std::shared_ptr<Weapon> nuke;
  auto load = [&] {
    LoadSceneFile("scenes/living_room.json", engine->activeScene());
    engine->RunFrames(15, 1.f / 30.f);
  };
  try {
    Physics::LoadLayers();
    load();
    nuke = AssetDatabase::Load<Weapon>("weapons/nuke.json");
  } catch (const AssetError& e) {
    std::fprintf(stderr, "memory budget: %s\n", e.what());
    return 1;
  }
  Print("living room loaded", Measure(*engine));
  for (int round = 0; round < 3; ++round) {
    // From where the player stands, at the middle of the room's floor.
    Camera* cam = Camera::main();
    const glm::vec3 eye = cam ? cam->transform().position() : glm::vec3(0.f, 26.f, -44.f);
    nuke->Shoot(Ray{eye, glm::normalize(glm::vec3(0.f, 0.f, 4.f) - eye)});
    engine->RunFrames(150, 1.f / 30.f);
    Print(("after nuke " + std::to_string(round + 1)).c_str(), Measure(*engine));
    engine = std::make_unique<Engine>();
    engine->AddModule<PhysicsWorld>();
    engine->AddModule<Tweens>();
    engine->AddModule<Audio>(Audio::Mode::Silent);
    engine->AddModule<NullRenderer>();
    try {
      load();
    } catch (const AssetError& e) {
      std::fprintf(stderr, "memory budget: %s\n", e.what());
      return 1;
    }
    Print(("reloaded " + std::to_string(round + 1)).c_str(), Measure(*engine));
  }
  const double peak = PeakResidentMiB();
  std::printf("\npeak resident memory %.1f MiB = %.2f of the 300 MB budget\n", peak, peak * 1024 * 1024 / 300e6);
  return 0;
}
