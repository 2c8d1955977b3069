// The composition root: what it picks from its configuration, and that a new engine is a new game.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/common/QualitySettings.h"
#include "game/common/SignalHub.h"
#include "game/economy/Currency.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"
#include "tests/TestGame.h"
#include "tests/scenario/ScriptSession.h"

using namespace rb;

TEST(ComposeGame, BuildsTheGameFromWhatItIsGiven) {
  struct Case {
    GameConfig::Render render;
    bool cookOnWorkers;
  };
  for (Case c : {Case{GameConfig::Render::None, false}, Case{GameConfig::Render::Null, true}}) {
    SCOPED_TRACE(static_cast<int>(c.render));
    rbtest::TestGame game;
    game.store.SetInt("CoinsFromPlaying", 0);
    Engine engine;
    GameConfig config = game.Config(c.render);
    config.cookOnWorkers = c.cookOnWorkers;
    game.analytics.CheckDependencies({});
    ComposeGame(engine, config);

    EXPECT_EQ(engine.GetModule<NullRenderer>() != nullptr, c.render == GameConfig::Render::Null);
    EXPECT_NE(engine.GetModule<Input>(), nullptr);
    EXPECT_NE(engine.GetModule<ui::UiSystem>(), nullptr);
    EXPECT_NE(engine.GetModule<PhysicsWorld>(), nullptr);
    EXPECT_NE(engine.GetModule<Tweens>(), nullptr);
    EXPECT_NE(engine.GetModule<Audio>(), nullptr);
    EXPECT_EQ(Physics::cookOnCallingThread, !c.cookOnWorkers);
    // The store and the sink are the caller's, and the wallet is read before any scene starts.
    EXPECT_EQ(&KeyValueStore(), &game.store);
    EXPECT_TRUE(PlayerGlobalInfo::IsInitialized());
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 7);
    EXPECT_TRUE(game.store.HasKey(PlayerGlobalInfo::KEY));
    EXPECT_TRUE(ServiceManager::TryLog("composed"));
    EXPECT_EQ(game.analytics.Named("composed").size(), 1u);
  }
}

// One behaviour for the game and its tests: a scripted rewarded ad answers once, at the end of
// the frame after it was asked for.
TEST(ComposeGame, ScriptedRewardedAdAnswersOnceAfterAFrame) {
  for (bool watched : {true, false}) {
    rbtest::TestGame game;
    Engine engine;
    GameConfig config = game.Config();
    config.scriptedRewardedAnswer = watched;
    ComposeGame(engine, config);
    int answers = 0;
    bool got = !watched;
    EXPECT_TRUE(PlayerGlobalInfo::Purchase(Currency::Ads, 0, [&](bool ok) {
      ++answers;
      got = ok;
    }));
    EXPECT_EQ(answers, 0);
    engine.RunFrames(3);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(got, watched);
  }
}

TEST(FreshStart, ANewEngineIsANewGame) {
  rbtest::TestGame first;
  {
    Engine engine;
    first.Compose(engine);
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 40);
    DestructProgress::TotalVoxel = 500;
    DestructProgress::DestroyedVoxel = 20;
    QualitySettings::VoxelPoolSize = 250;
    GameplayScene::MaxFrame = 9;
    SignalHub::OnCurrencyChange.Add([](Currency, int) {});
    ServiceManager::TryLog("first game");
  }
  // Nothing of the first game is left in the statics.
  EXPECT_FALSE(PlayerGlobalInfo::IsInitialized());
  EXPECT_EQ(DestructProgress::TotalVoxel, 0);
  EXPECT_EQ(DestructProgress::DestroyedVoxel, 0);
  EXPECT_EQ(QualitySettings::VoxelPoolSize, 1000);
  EXPECT_EQ(GameplayScene::MaxFrame, 4);
  EXPECT_EQ(SignalHub::OnCurrencyChange.Count(), 0u);
  EXPECT_EQ(ServiceManager::EventsWritten(), 0);
  EXPECT_NE(&KeyValueStore(), &first.store);

  // A second game with a store of its own starts with an empty wallet; the first store keeps
  // what the first game saved.
  rbtest::TestGame second;
  Engine engine;
  second.Compose(engine);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
  EXPECT_TRUE(first.store.HasKey(PlayerGlobalInfo::KEY));
}

TEST(ScriptSessionFixture, LeavesTheRunsDataFolderInPlaceAndNoScratchBehind) {
  const std::string before = DataDir();
  ASSERT_FALSE(before.empty());
  std::string data, out;
  {
    rbtest::ScriptSession s("fixture-folders");
    data = s.data;
    out = s.out;
    EXPECT_EQ(DataDir(), data);
    s.Play({{"seed", 1}, {"commands", {{{"load", 1}}, {{"dump", "state.json"}}}}});
    EXPECT_TRUE(std::filesystem::exists(out + "/state.json"));
  }
  EXPECT_EQ(DataDir(), before) << "never the player's own folder";
  EXPECT_FALSE(std::filesystem::exists(data));
  EXPECT_FALSE(std::filesystem::exists(out));
}
