// The voxel demo scene: every model builds, is rebuilt once through the mesh job, and the
// scripted shot, blast and melt take voxels out of their targets.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/voxel/VoxelObject.h"

using namespace rb;

// Counts the cubes a hit knocks out instead of throwing them.
struct CubeCounter : CubeThrower {
  long cubes = 0;
  void ThrowCube(VoxelObject&, const ThrownCube&) override { ++cubes; }
};

TEST(VoxelDemoScene, ModelsBuildRebuildAndTakeTheScriptedHits) {
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  CubeCounter counter;
  const long& cubes = counter.cubes;
  CubeThrower::Install(&counter);
  engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  engine.scenes().LoadScene("voxel-demo");
  engine.RunFrames(20, 1.f / 30.f);
  CubeThrower::Install(nullptr);

  auto model = [&](const char* name) -> VoxelObject* {
    GameObject* g = engine.Find(name);
    return g ? g->GetComponent<VoxelObject>() : nullptr;
  };
  for (const char* name : {"Sofa", "Car", "Crate", "Barrel", "Window"}) {
    SCOPED_TRACE(name);
    VoxelObject* vo = model(name);
    ASSERT_NE(vo, nullptr);
    EXPECT_GT(vo->initialVoxelCount, 0);
    EXPECT_GE(vo->rebuildCount, 2);  // the baked mesh, then the job
    EXPECT_NE(vo->currentMesh, nullptr);
    EXPECT_FALSE(vo->voxelBakedData);  // after the first build the job meshes the grid
  }
  EXPECT_GT(model("Crate")->destroyCount, 0);
  EXPECT_GT(model("Barrel")->destroyCount, 0);
  EXPECT_GT(model("Sofa")->destroyCount, 0);
  EXPECT_GT(cubes, 0);
}
