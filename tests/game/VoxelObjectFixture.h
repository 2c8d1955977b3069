#pragma once
// A headless engine with physics and helpers that build voxel objects from grids made in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/voxel/VoxelObject.h"

namespace rbtest {

inline std::shared_ptr<rb::VoxelBakedData> BakedBox(glm::ivec3 size, bool (*keep)(int, int, int) = nullptr,
                                                    glm::vec4 color255 = {180, 120, 60, 255}) {
  rb::VoxelData d;
  d.Size = size;
  d.Blocks.resize(std::size_t(size.x) * size.y * size.z);
  for (int z = 0; z < size.z; ++z)
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x)
        d.Blocks[std::size_t(rb::VoxelIndex::To1D(x, y, z, size))] = rb::Voxel(color255, !keep || keep(x, y, z));
  return std::make_shared<rb::VoxelBakedData>(rb::BakeVoxelData(d));
}

// World point of a grid cell of an object at the origin with scale 1 and the Standard pivot.
inline glm::vec3 CellWorld(int x, int y, int z) { return {x - 0.5f, z + 0.5f, -y + 0.5f}; }

// Stands in for the game around the models: records the cubes they throw, their analytics
// events, the progress total, broken and destroyed voxels.
struct RecordingVoxelGame : rb::VoxelGameLink, rb::CubeThrower {
  std::vector<rb::ThrownCube> cubes;
  std::vector<std::string> analytics;
  int broken = 0;
  int progress = 0;
  int total = 0;
  void AddTotalVoxel(int n) override { total += n; }
  void ThrowCube(rb::VoxelObject&, const rb::ThrownCube& c) override { cubes.push_back(c); }
  void Analytics(const std::string& n, const std::string&) override { analytics.push_back(n); }
  void OnVoxelBreak(int n) override { broken += n; }
  void AddDestroyedVoxel(int n) override { progress += n; }
};

class VoxelObjectTest : public ::testing::Test {
 protected:
  rb::Engine engine;
  rb::PhysicsWorld* world = engine.AddModule<rb::PhysicsWorld>();
  RecordingVoxelGame game;
  std::vector<rb::ThrownCube>& cubes = game.cubes;
  std::vector<std::string>& analytics = game.analytics;
  int& broken = game.broken;
  int& progress = game.progress;

  void SetUp() override {
    rb::Random::Seed(7);
    rb::VoxelGameLink::Install(&game);
    rb::CubeThrower::Install(&game);
  }
  void TearDown() override { ResetLinks(); }
  // The models on their own, as a fresh run of the program has them.
  static void ResetLinks() {
    rb::VoxelGameLink::Install(nullptr);
    rb::CubeThrower::Install(nullptr);
  }

  // A voxel object that has run its start (settings applied by `setup` before it starts).
  template <class F = void (*)(rb::VoxelObject&)>
  rb::VoxelObject* Make(std::shared_ptr<rb::VoxelBakedData> baked, F setup = [](rb::VoxelObject&) {}) {
    rb::GameObject* g = rb::CreateObject("model");
    auto* vo = g->AddComponent<rb::VoxelObject>();
    vo->voxelBakedData.ptr = std::move(baked);
    setup(*vo);
    engine.RunFrames(1, 0.02f);  // start, then the first mesh at the end of the frame
    world->CompletePendingCooks();  // and its collision shape, which would wait for the next step
    return vo;
  }
  void Frames(int n) { engine.RunFrames(n, 0.02f); }
};

}  // namespace rbtest
