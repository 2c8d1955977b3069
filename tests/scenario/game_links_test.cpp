// In the composed game, voxel models report to the room's destruction progress.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/gameflow/DestructProgress.h"
#include "game/voxel/VoxelObject.h"
#include "tests/TestGame.h"

using namespace rb;

TEST(GameLinks, ModelsCountIntoTheRoomTotalAndTheirHitsIntoProgress) {
  Engine engine;
  rbtest::TestGame game;
  game.Compose(engine);
  engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  engine.scenes().LoadScene("voxel-demo");  // its demo control shoots, blasts and melts at frame 8
  engine.RunFrames(20, 1.f / 30.f);

  int total = 0, destroyed = 0;
  engine.ForEachObject([&](GameObject& g) {
    if (auto* vo = g.GetComponent<VoxelObject>()) {
      total += vo->initialVoxelCount;
      destroyed += vo->destroyCount;
    }
  });
  EXPECT_GT(total, 0);
  EXPECT_EQ(DestructProgress::TotalVoxel, total);
  EXPECT_GT(destroyed, 0);
  EXPECT_GT(DestructProgress::DestroyedVoxel, 0);
  EXPECT_LE(DestructProgress::DestroyedVoxel, total);
  DestructProgress::ClearCounters();
}
