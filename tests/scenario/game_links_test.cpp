// In the composed game, voxel models report to the room's destruction progress.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/economy/ShopItemData.h"
#include "game/gameflow/DestructProgress.h"
#include "game/mechanics/ObjectLocks.h"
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

// The scene pieces see the shop's locks on templates (a ragdoll not bought), and stop seeing
// them when the game goes.
TEST(GameLinks, TemplatesTheShopLocksAreLockedForTheSpawners) {
  auto ragdoll = AssetDatabase::Load<Template>("templates/furniture/on_floor/potted_plant.json");
  auto other = AssetDatabase::Load<Template>("templates/furniture/on_floor/cardboard_box.json");
  {
    Engine engine;
    rbtest::TestGame game;
    game.Compose(engine);
    ShopItemDataForObject entry;  // the shop's entry that sells the ragdoll
    entry.objectData = AssetRef<Template>{ragdoll, ragdoll->assetPath};
    entry.costAmount = 100;
    entry.ProductRef()->LockByStore();
    EXPECT_TRUE(ObjectLocks::Current().IsLocked(*ragdoll));
    EXPECT_FALSE(ObjectLocks::Current().IsLocked(*other));
    entry.UnlockImmediately();  // owned
    EXPECT_FALSE(ObjectLocks::Current().IsLocked(*ragdoll));
    entry.ProductRef()->LockByStore();
  }
  EXPECT_FALSE(ObjectLocks::Current().IsLocked(*ragdoll)) << "a new game starts with nothing locked";
}
