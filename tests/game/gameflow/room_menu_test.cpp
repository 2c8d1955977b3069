// The room menu as the game composes it: entries from the build list, the first selection,
// arrows and play, the loading panel over the scene change, and what play reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestGame.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/SignalHub.h"
#include "game/economy/ShopData.h"
#include "game/economy/ShopItemData.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/LevelItem.h"
#include "game/gameflow/LevelSelectScene.h"
#include "game/gameflow/LoadingPanel.h"

using namespace rb;

namespace {

constexpr float kDt = 1.f / 30.f;

class RoomMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::width = 1280;
    Screen::height = 720;
    engine = std::make_unique<Engine>();
    // A player who owns every room the shop sells: these tests are about choosing and playing.
    for (const ShopItemData* e : AssetDatabase::Load<ShopData>("shop/shop_data.json")->Entries())
      if (e->productType == ProductType::Map) game.store.SetInt(e->PaidStateKey(), ShopItemData::kOwned);
    game.Compose(*engine);
    // The menu and three rooms that are empty scenes (what the menu shows does not depend on them).
    for (const char* room : {"rooms/first", "rooms/cellar", "rooms/garden_shed"})
      engine->scenes().RegisterBuilder(room, [](Scene&) {});
    engine->scenes().SetBuildList({"scenes/menu.json", "rooms/first", "rooms/cellar", "rooms/garden_shed"});
    loads = SignalHub::OnGameLoad.Connect([this] { ++gameLoads; });
    engine->scenes().LoadScene(0);
    engine->RunFrames(2, kDt);
    menu = LevelSelectScene::Instance();
    ASSERT_NE(menu, nullptr);
  }
  void TearDown() override {
    loads.Disconnect();
    engine.reset();
  }
  void Seconds(float s) { engine->RunFrames(static_cast<int>(s / kDt + 0.5f), kDt); }
  LevelItem* Entry(std::size_t i) { return menu->levelItems.at(i).Get(); }
  int ActiveScene() { return engine->activeScene().buildIndex; }
  // What the menu reported (start-up reports of the global data aside).
  std::vector<std::string> EventNames() const {
    std::vector<std::string> out;
    for (const auto& e : game.analytics.events)
      if (e.name.rfind("scene_select", 0) == 0 || e.name.rfind("loading_panel", 0) == 0) out.push_back(e.name);
    return out;
  }
  bool Logged(const std::string& name) const { return !game.analytics.Named(name).empty(); }

  rbtest::TestGame game;
  std::unique_ptr<Engine> engine;
  LevelSelectScene* menu = nullptr;
  Connection loads;
  int gameLoads = 0;
};

TEST_F(RoomMenuTest, EveryRoomOfTheBuildListGetsAnEntryInOrderWithItsName) {
  ASSERT_EQ(menu->levelItems.size(), 3u);
  // The shop's name for a room it sells, else the name of the scene's file.
  const char* fileNames[] = {"First", "Cellar", "Garden Shed"};
  for (std::size_t i = 0; i < 3; ++i) {
    LevelItem* item = Entry(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->sceneIndex, static_cast<int>(i) + 1);
    ASSERT_TRUE(item->levelName);
    AssetRef<ShopItemData> entry = LevelItem::ShopEntryOf(item->sceneIndex);
    EXPECT_EQ(item->shopItemData.get(), entry.get());
    EXPECT_EQ(item->levelName->text, entry ? entry->ItemName() : std::string(fileNames[i]));
    EXPECT_FALSE(item->IsLocking());
  }
  EXPECT_EQ(Entry(0)->levelName->text, "Living Room");
}

TEST_F(RoomMenuTest, TheSecondEntryIsSelectedHalfASecondAfterTheMenuOpens) {
  Seconds(0.4f);
  EXPECT_EQ(menu->selecting(), nullptr);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(Entry(i)->grayOverlay->activeSelf()) << i;
  Seconds(0.2f);
  ASSERT_EQ(menu->selecting(), Entry(1));
  EXPECT_TRUE(Entry(1)->borderHighlight->activeSelf());
  EXPECT_FALSE(Entry(1)->grayOverlay->activeSelf());
  EXPECT_FALSE(Entry(1)->borderNormal->activeSelf());
  EXPECT_TRUE(Entry(0)->grayOverlay->activeSelf());
  EXPECT_FALSE(Entry(0)->borderHighlight->activeSelf());
  // The row slides so the selected room sits in the middle of the screen.
  Seconds(0.5f);
  auto* rect = Entry(1)->rectTransform.Get();
  EXPECT_NEAR(rect->ScreenRect().center().x, Screen::width / 2.f, 1.f);
}

TEST_F(RoomMenuTest, ArrowsMoveTheSelectionAndPastAnEndPlayThatRoom) {
  Seconds(0.6f);
  menu->MoveSelect(1);
  EXPECT_EQ(menu->selecting(), Entry(2));
  EXPECT_FALSE(Entry(1)->borderHighlight->activeSelf());
  EXPECT_FALSE(Logged("scene_select_3"));
  // Right again at the last entry selects it again, which plays it.
  menu->MoveSelect(1);
  EXPECT_TRUE(Logged("scene_select_3"));
  EXPECT_TRUE(menu->loading());
  Seconds(0.6f);
  EXPECT_EQ(ActiveScene(), 3);
  EXPECT_EQ(gameLoads, 1);
}

TEST_F(RoomMenuTest, TappingTheSelectedEntryPlaysItBehindTheLoadingPanel) {
  Seconds(0.6f);
  LoadingPanel* panel = LoadingPanel::Instance();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->IsShown());
  DestructProgress::TotalVoxel = 500;
  DestructProgress::DestroyedVoxel = 120;
  // A real tap on the entry's middle, through the UI.
  glm::vec2 at = Entry(1)->rectTransform->ScreenRect().center();
  InputEvent e;
  e.id = 1;
  e.position = at;
  e.type = InputEvent::Type::TouchDown;
  Input::QueueEvent(e);
  engine->RunFrames(1, kDt);
  e.type = InputEvent::Type::TouchUp;
  Input::QueueEvent(e);
  engine->RunFrames(1, kDt);
  EXPECT_EQ(EventNames(), std::vector<std::string>{"scene_select_2"});
  EXPECT_TRUE(panel->IsShown());
  EXPECT_EQ(DestructProgress::TotalVoxel, 0);  // the next room counts from zero
  EXPECT_EQ(DestructProgress::DestroyedVoxel, 0);
  // Nothing loads until the panel covers the screen.
  Seconds(0.4f);
  EXPECT_EQ(ActiveScene(), 0);
  EXPECT_LT(panel->opacity(), 1.f);
  menu->Play();  // a second press while the panel comes up changes nothing
  Seconds(0.2f);
  EXPECT_EQ(ActiveScene(), 2);
  EXPECT_EQ(gameLoads, 1);
  EXPECT_EQ(game.analytics.Named("scene_select_2").size(), 1u);
  // The panel outlives the menu; the room takes it away (as every room controller does).
  ASSERT_EQ(LoadingPanel::Instance(), panel);
  EXPECT_TRUE(panel->IsCovering());
  GameplayScene::Presenter().HideLoadingPanel();
  Seconds(0.6f);
  EXPECT_FALSE(panel->IsShown());
  EXPECT_FLOAT_EQ(panel->barFill(), 1.f);
}

TEST_F(RoomMenuTest, PlayWithoutASelectionOrWithoutAPanelReportsAndLoadsNothing) {
  menu->Play();  // before the first selection
  EXPECT_EQ(EventNames(), std::vector<std::string>{"scene_select_null"});
  Seconds(0.6f);
  Destroy(&LoadingPanel::Instance()->gameObject());
  engine->RunFrames(1, kDt);
  ASSERT_EQ(LoadingPanel::Instance(), nullptr);
  menu->Play();
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"scene_select_null", "scene_select_2", "loading_panel_null"}));
  Seconds(1.f);
  EXPECT_EQ(ActiveScene(), 0);
  EXPECT_EQ(gameLoads, 0);
}

TEST_F(RoomMenuTest, BackInTheMenuTheOnePanelFadesOutAndTheSelectionStartsAgain) {
  Seconds(0.6f);
  menu->MoveSelect(-1);
  menu->Play();
  Seconds(0.6f);
  ASSERT_EQ(ActiveScene(), 1);
  LoadingPanel* panel = LoadingPanel::Instance();
  // A room going back to the menu goes behind the same panel.
  bool covered = false;
  GameplayScene::Presenter().ShowLoadingPanel([&] {
    covered = true;
    engine->scenes().LoadScene(0);
  });
  Seconds(0.6f);
  ASSERT_TRUE(covered);
  ASSERT_EQ(ActiveScene(), 0);
  EXPECT_EQ(LoadingPanel::Instance(), panel);  // the menu's own copy gave way to it
  int panels = 0;
  engine->ForEachObject([&](GameObject& g) { panels += g.GetComponent<LoadingPanel>() && !g.IsDestroying(); });
  EXPECT_EQ(panels, 1);
  menu = LevelSelectScene::Instance();
  EXPECT_EQ(menu->selecting(), nullptr);
  EXPECT_FALSE(menu->loading());
  Seconds(0.6f);
  EXPECT_FALSE(panel->IsShown());
  EXPECT_EQ(menu->selecting(), Entry(1));
}

TEST_F(RoomMenuTest, AShakeCutShortPutsTheBuyButtonBackAndASecondShakeWaits) {
  LevelItem* item = Entry(0);
  Seconds(0.1f);
  auto* buy = item->purchaseBtn->gameObject().GetComponent<ui::RectTransform>();
  const glm::vec2 rest = buy->GetAnchoredPosition();
  item->TryToBreakLock();
  Seconds(0.2f);
  EXPECT_NE(buy->GetAnchoredPosition(), rest);
  item->TryToBreakLock();  // ignored: the first shake still plays
  Seconds(0.35f);
  EXPECT_EQ(buy->GetAnchoredPosition(), rest);
  EXPECT_FALSE(item->tween.IsActive());
  item->TryToBreakLock();
  Seconds(0.2f);
  item->SetState(true);  // a selection stops the shake where the button belongs
  EXPECT_FALSE(item->tween.IsActive());
  EXPECT_EQ(buy->GetAnchoredPosition(), rest);
}

}  // namespace

namespace {

TEST_F(RoomMenuTest, TheLoadingBarOnlyMovesForwardAndStartsAgainWithEveryShow) {
  LoadingPanel* panel = LoadingPanel::Instance();
  panel->Show();
  Seconds(0.4f);
  // The bar jumps part of the way on its own while the next scene gets ready.
  const float jumped = panel->barFill();
  EXPECT_GE(jumped, 0.1f);
  EXPECT_LE(jumped, 0.8f);
  struct Step {
    float p, shown;
  } steps[] = {{0.9f, 0.9f}, {0.5f, 0.9f}, {0.95f, 0.95f}, {0.2f, 0.95f}};
  for (const Step& s : steps) {
    panel->SetProgress(s.p);
    Seconds(0.3f);
    EXPECT_NEAR(panel->barFill(), s.shown, 1e-4f) << "after SetProgress(" << s.p << ")";
  }
  panel->Show();
  EXPECT_FLOAT_EQ(panel->currentProgress, 0.f);
  EXPECT_FLOAT_EQ(panel->barFill(), 0.f);
  panel->SetProgress(0.3f);  // lower than before the second Show, and still taken
  Seconds(0.3f);
  EXPECT_NEAR(panel->barFill(), 0.3f, 1e-4f);
}

}  // namespace
