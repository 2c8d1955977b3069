// A room authored as JSON wires the controller, the counters, the bar and the offer together.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestData.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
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

// Components refer to each other by the "id" of the object that holds them, and one id can serve
// several fields: "bar" fills progressBar and canvasGroup and is also listed in hideWhenViewMode.
// The offer starts inactive and is a sibling of the bar, not its child, so hiding the bar leaves
// the offer's own state alone.
const char* kRoom = R"({
  "name": "Room",
  "children": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Coins", "id": "coins", "components": [
        {"type": "RectTransform", "anchoredPosition": [-300, 200]}, {"type": "Text"},
        {"type": "CurrencyStream", "currency": "Coin", "text": "coins"}]},
      {"name": "Bar", "id": "bar", "components": [
        {"type": "RectTransform"}, {"type": "CanvasGroup"}, {"type": "Image"},
        {"type": "DestructProgress", "progressBar": "bar", "canvasGroup": "bar", "text": "label",
         "ChangeRoomPanel": "offer"}],
       "children": [{"name": "Label", "id": "label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
      {"name": "Offer", "id": "offer", "active": false, "components": [
        {"type": "RectTransform"},
        {"type": "ChangeRoomPanel", "yesButton": "yes", "noButton": "no", "mapImage": "picture",
         "mapIcons": ["🛋", "🍳", "🛏", "🚿", "🏢", "🎈"]}],
       "children": [
        {"name": "Yes", "id": "yes", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "No", "id": "no", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Picture", "id": "picture", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
    ]},
    {"name": "Controller", "id": "controller", "components": [
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "GameplayScene", "sfxSource": "controller", "coinImage": "coins", "gemImage": "coins",
       "hideWhenViewMode": ["bar"]}]}
  ]
})";

// Gives each test its own in-memory store and analytics, and puts the process-wide state back
// around it. The tests build their objects from JSON themselves.
class AuthoredRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataDir(rbtest::ScratchDir("authored-room"));
    // The store has to be in place before PlayerGlobalInfo::Load below, so the player's data comes
    // from this empty store and not from one an earlier test used.
    SetKeyValueStore(&store);
    ServiceManager::Reset();
    ServiceManager::SetAnalytics(&analytics);
    analytics.CheckDependencies({});
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
    DestructProgress::ClearCounters();
    engine = std::make_unique<Engine>();
    engine->AddModule<Tweens>();
  }
  void TearDown() override {
    // The engine goes first, so whatever the room's objects do while being destroyed still finds
    // the services and the store. Only then are the global pointers to this fixture's members
    // dropped.
    engine.reset();
    DestructProgress::ClearCounters();
    ServiceManager::Reset();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir("");
  }
  // ServiceManager and the key-value store setting are given the addresses of these members. Being
  // declared before engine, they are also destroyed after it.
  MemoryKeyValueStore store;
  MemoryAnalytics analytics;
  std::unique_ptr<Engine> engine;
};

TEST_F(AuthoredRoomTest, RoomPiecesFindEachOther) {
  // The position in this list is the build index, so "room1" is 1. Its builder makes an empty
  // scene, which is enough to see that the change happened.
  engine->scenes().SetBuildList({"menu", "room1"});
  engine->scenes().RegisterBuilder("room1", [](Scene&) {});
  GameObject* room = BuildObjectFromJson(kRoom, "scenes/test-room.json", nullptr);
  ASSERT_NE(room, nullptr);
  engine->RunFrames(2, 0.02f);

  auto* gs = GameplayScene::Instance();
  ASSERT_NE(gs, nullptr);
  EXPECT_NE(gs->sfxSource.Get(), nullptr);
  ASSERT_NE(gs->coinImage.Get(), nullptr);
  EXPECT_EQ(gs->GetCoinTextWorldPosition(), gs->coinImage->ScreenRect().center());
  auto* coins = room->GetComponentInChildren<CurrencyStream>();
  EXPECT_EQ(coins->shown(), "0");

  // The room has no voxel objects, so the total is set by hand. Destroying 30 of 100 gives the
  // 30.0% that the label is checked for below.
  DestructProgress::TotalVoxel = 100;
  DestructProgress::Destruct(30);
  auto* offer = room->GetComponentInChildren<ChangeRoomPanel>(true);
  ASSERT_NE(offer, nullptr);
  // The offer was authored inactive and no frame has run since Destruct, so the Destruct call
  // itself must have opened it.
  EXPECT_TRUE(offer->gameObject().activeSelf());
  // This is the first of the six mapIcons, while the yes button below leads to build index 1, the
  // first scene after the menu.
  EXPECT_EQ(offer->mapImage->emoji, "🛋");
  // Thirty frames of 0.02 s give the label 0.6 s to reach its value before it is read.
  engine->RunFrames(30, 0.02f);
  auto* label = room->transform().Find("Canvas/Bar/Label")->gameObject().GetComponent<ui::Text>();
  EXPECT_EQ(label->text, "30.0%");

  gs->ViewModeChange(true);
  EXPECT_FALSE(room->transform().Find("Canvas/Bar")->gameObject().activeSelf());
  gs->ViewModeChange(false);

  // Raising onClick directly skips pointer input and hit testing, so this checks only what the
  // button was wired to. The scene change is looked for after one more frame.
  offer->yesButton->onClick.Raise();
  engine->RunFrames(1, 0.02f);
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
  // After the scene change only the engine and the analytics are read. The pointers taken above
  // (room, gs, offer, label) belong to the room that was left and must not be used here.
  EXPECT_EQ(analytics.Named("out_event").size(), 1u) << "the room left reports once";
}

TEST_F(AuthoredRoomTest, AWrongFieldNamesTheFileAndPlace) {
  // The JSON itself is well formed; only the value is wrong, a string for lastDropTime. The error
  // must therefore come from reading the field, not from parsing the text.
  const char* bad = R"({"name": "C", "components": [{"type": "GameplayScene", "lastDropTime": "soon"}]})";
  try {
    BuildObjectFromJson(bad, "scenes/bad-room.json", nullptr);
    // Reached only if the build did not throw. Without it the test would pass with no error raised
    // at all.
    ADD_FAILURE() << "expected an error";
  } catch (const AssetError& e) {
    std::string what = e.what();
    // The path is the one passed as the second argument to BuildObjectFromJson, which serves as a
    // label here since the text comes from memory.
    EXPECT_NE(what.find("scenes/bad-room.json"), std::string::npos) << what;
    EXPECT_NE(what.find("lastDropTime"), std::string::npos) << what;
  }
}

}  // namespace
