// The authored room HUD wires the controller, the counters, the bar, the offer and view mode together.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/CurrencyStream.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/ChangeRoomPanel.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"

using namespace rb;

namespace {


// Loads the real room HUD template into an engine and drives it through DestructProgress and the
// button events, so a broken link between the authored objects shows up as a failed check. The
// fixture points the static data folder, key-value store and analytics at test copies before the
// engine exists, and TearDown drops the engine first, while those are still set. Two more tests
// read authored JSON directly: one walks the build list to find a room controller in each room the
// offer can draw, the other checks that a bad field value is reported with its file and name.
class AuthoredRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataDir(rbtest::ScratchDir("authored-room"));
    SetKeyValueStore(&store);
    ServiceManager::Reset();
    ServiceManager::SetAnalytics(&analytics);
    // MemoryAnalytics fails events until this check has run, so without it the out_event count
    // below would stay at zero.
    analytics.CheckDependencies({});
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
    DestructProgress::ClearCounters();
    engine = std::make_unique<Engine>();
    engine->AddModule<Tweens>();
  }
  void TearDown() override {
    engine.reset();
    DestructProgress::ClearCounters();
    ServiceManager::Reset();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir(rbtest::RunDataDir());  // the run's folder, never the player's
  }
  MemoryKeyValueStore store;
  MemoryAnalytics analytics;
  std::unique_ptr<Engine> engine;
};

TEST_F(AuthoredRoomTest, RoomHudTemplateWiresTheRoomTogether) {
  // The menu takes index 0, which leaves index 1 as the only room the offer can pick.
  engine->scenes().SetBuildList({"menu", "room1"});
  // An empty builder lets room1 load without a scene file.
  engine->scenes().RegisterBuilder("room1", [](Scene&) {});
  GameObject* hud = Instantiate("templates/room_hud.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  ASSERT_NE(hud, nullptr);
  auto find = [&](const char* path) -> GameObject& {
    Transform* t = hud->transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->gameObject();
  };
  engine->RunFrames(2, 0.02f);

  auto* gs = GameplayScene::Instance();
  ASSERT_NE(gs, nullptr);
  EXPECT_NE(gs->sfxSource.Get(), nullptr);
  EXPECT_EQ(gs->voxelSFX.size(), 4u);
  EXPECT_EQ(gs->voxelSFXBig.size(), 3u);
  EXPECT_TRUE(gs->coinModel && gs->gemModel);
  ASSERT_NE(gs->coinImage.Get(), nullptr);
  // Despite its name the function gives a screen position, the centre of the coin icon, which is
  // where drops fly to.
  EXPECT_EQ(gs->GetCoinTextWorldPosition(), gs->coinImage->ScreenRect().center());
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, 3);
  // 70 frames are 1.4 s, and the counter text is read only after that time.
  engine->RunFrames(70, 0.02f);
  auto* gemText = find("HUD Canvas/Controls/Gem Counter/Gem Text").GetComponent<ui::Text>();
  EXPECT_EQ(gemText->text, "3");

  // The bar appears with the first destruction and the offer at a quarter.
  DestructProgress::TotalVoxel = 100;
  // 30 of 100 voxels is 0.3, past the quarter, and the offer must be active before another frame
  // runs.
  DestructProgress::Destruct(30);
  auto& offer = find("HUD Canvas/Offer");
  EXPECT_TRUE(offer.activeSelf());
  // 0.6 s lets the 0.5 s fade and fill finish, so the exact end values can be compared.
  engine->RunFrames(30, 0.02f);
  EXPECT_EQ(find("HUD Canvas/Controls/Progress/Label").GetComponent<ui::Text>()->text, "30.0%");
  EXPECT_FLOAT_EQ(find("HUD Canvas/Controls/Progress").GetComponent<ui::CanvasGroup>()->alpha, 0.85f);
  EXPECT_FLOAT_EQ(find("HUD Canvas/Controls/Progress/Fill").GetComponent<ui::Image>()->fillAmount, 0.3f);

  // The eye button toggles view mode: the controls hide, the drag area appears.
  auto* eye = find("HUD Canvas/View Button").GetComponent<ui::Button>();
  // Raise calls the listeners directly, so the result is checked without running a frame.
  eye->onClick.Raise();
  EXPECT_TRUE(gs->isViewMode);
  EXPECT_FALSE(find("HUD Canvas/Controls").activeSelf());
  EXPECT_TRUE(find("HUD Canvas/View Mode").activeSelf());
  eye->onClick.Raise();
  EXPECT_FALSE(gs->isViewMode);
  EXPECT_TRUE(find("HUD Canvas/Controls").activeSelf());

  // Accepting only requests the load; the next frame carries it out and makes index 1 the active
  // scene.
  find("HUD Canvas/Offer/Yes").GetComponent<ui::Button>()->onClick.Raise();
  engine->RunFrames(1, 0.02f);
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
  EXPECT_EQ(analytics.Named("out_event").size(), 1u) << "the room left reports once";
}

// The room offer draws from build indices 1 to 6: every one of them the game's build list holds
// is a room (it has the room's controller), never a renderer demo or the menu.
TEST(BuildList, EveryIndexTheRoomOfferCanDrawIsARoom) {
  SceneManager scenes;
  scenes.LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  // The offer cannot go past the end of the build list: with kLastRoom at 6 and five scenes, the
  // last index drawn is 4.
  int last = std::min(ChangeRoomPanel::kLastRoom, scenes.sceneCountInBuildSettings() - 1);
  // Without at least one room in range the loop below would check nothing and still pass.
  ASSERT_GE(last, ChangeRoomPanel::kFirstRoom);
  // The search calls itself, which a lambda held in an auto variable cannot do through its own
  // name, hence std::function captured by reference.
  std::function<bool(const nlohmann::json&)> hasController = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      if (j.value("type", "") == "GameplayScene") return true;
      // A scene may get its controller through a template, so the reference is followed into that
      // file. A template that cannot be opened counts as no match and the search goes on.
      if (j.contains("template") && j["template"].is_string()) {
        std::ifstream in(AssetDatabase::Resolve(j["template"].get<std::string>()));
        if (in && hasController(nlohmann::json::parse(in))) return true;
      }
    }
    // The type check also ends the recursion: iterating a plain JSON value such as a string yields
    // that same value again, without end.
    if (j.is_object() || j.is_array())
      for (const auto& v : j)
        if (hasController(v)) return true;
    return false;
  };
  for (int i = ChangeRoomPanel::kFirstRoom; i <= last; ++i) {
    std::ifstream in(AssetDatabase::Resolve(scenes.PathOf(i)));
    // Stops here on a missing scene file, because parsing an empty stream would throw and hide
    // which path was wrong.
    ASSERT_TRUE(in) << scenes.PathOf(i);
    EXPECT_TRUE(hasController(nlohmann::json::parse(in))) << "build index " << i << ": " << scenes.PathOf(i);
  }
}

TEST_F(AuthoredRoomTest, AWrongFieldNamesTheFileAndPlace) {
  // lastDropTime is a number, so the string "soon" must be refused.
  const char* bad = R"({"name": "C", "components": [{"type": "GameplayScene", "lastDropTime": "soon"}]})";
  try {
    // The JSON comes from the string; the path is only the name that the error message has to
    // repeat.
    BuildObjectFromJson(bad, "scenes/bad-room.json", nullptr);
    ADD_FAILURE() << "expected an error";
  } catch (const AssetError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("scenes/bad-room.json"), std::string::npos) << what;
    EXPECT_NE(what.find("lastDropTime"), std::string::npos) << what;
  }
}

}  // namespace
