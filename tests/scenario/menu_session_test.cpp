// The game from its first scene, played by pressing its buttons: the room menu, play, the room
// behind the loading panel, and back to the menu from the room. Presses name buttons by id, and
// a press that cannot land is an error naming the command.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/economy/ShopData.h"
#include "game/economy/ShopItemData.h"
#include "game/gameflow/LevelItem.h"
#include "game/ui/ConfirmPopup.h"
#include "game/ui/DialogPopup.h"
#include "game/ui/UiId.h"
#include "tests/scenario/ScriptSession.h"

using nlohmann::json;

namespace {

class MenuSession : public ::testing::Test {
 protected:
  rbtest::ScriptSession s{"menu-session", /*gameBuildList=*/true};

  std::string FailureOf(const json& commands) {
    try {
      s.Play({{"commands", commands}});
    } catch (const rb::AssetError& e) {
      return e.what();
    }
    return "";
  }
  std::size_t Events(const std::string& name) const { return s.analytics.Named(name).size(); }
};

TEST_F(MenuSession, ThePlayerPicksTheRoomPlaysItAndComesBackToTheMenu) {
  s.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});
  json d = s.Dump();
  EXPECT_EQ(d["scene"], 0);
  // Every room of the build list, in build order; the second is offered first.
  const int rooms = s.engine->scenes().sceneCountInBuildSettings() - 1;
  ASSERT_EQ(d["menu"]["rooms"].size(), static_cast<std::size_t>(rooms));
  for (int i = 0; i < rooms; ++i) EXPECT_EQ(d["menu"]["rooms"][i]["scene"], i + 1);
  EXPECT_EQ(d["menu"]["rooms"][0]["locked"], false);
  EXPECT_EQ(d["menu"]["selected"], rooms > 1 ? 2 : 1);
  EXPECT_EQ(d["loadingPanel"]["shown"], false);

  s.Play({{"commands", {{{"press", "menu/left"}}, {{"press", "menu/play"}}}}});
  EXPECT_EQ(Events("scene_select_1"), 1u);
  d = s.Dump();
  EXPECT_EQ(d["scene"], 0) << "the room loads once the panel covers the menu";
  EXPECT_EQ(d["loadingPanel"]["shown"], true);

  s.Play({{"commands", {{{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["scene"], 1);
  EXPECT_EQ(d["menu"], nullptr);
  EXPECT_GT(d["destructProgress"]["total"].get<int>(), 0);  // the room's models count from zero
  s.Play({{"commands", {{{"wait", 0.6}}}}});
  EXPECT_EQ(s.Dump()["loadingPanel"]["shown"], false) << "the room takes the panel away when it starts";

  s.Play({{"commands", {{{"press", "room/menu"}}, {{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["scene"], 0);
  EXPECT_EQ(Events("out_event"), 1u);
  s.Play({{"commands", {{{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["menu"]["selected"], rooms > 1 ? 2 : 1) << "the selection starts again";
  EXPECT_EQ(d["loadingPanel"]["shown"], false);
}

TEST_F(MenuSession, APressThatCannotLandIsAnErrorNamingTheCommand) {
  s.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});
  // Not on screen: the room's buttons are not in the menu.
  std::string e = FailureOf({{{"wait", 0.1}}, {{"press", "room/menu"}}});
  EXPECT_NE(e.find("/commands/1/press"), std::string::npos) << e;
  EXPECT_NE(e.find("press \"room/menu\": nothing on screen has this id"), std::string::npos) << e;
  EXPECT_NE(e.find("menu/play"), std::string::npos) << "the error lists what could be pressed: " << e;

  // Switched off.
  auto ids = rb::UiId::FindAll("menu/right");
  ASSERT_EQ(ids.size(), 1u);
  auto* right = ids[0]->gameObject().GetComponent<rb::ui::Button>();
  right->interactable = false;
  e = FailureOf({{{"press", "menu/right"}}});
  EXPECT_NE(e.find("/commands/0/press"), std::string::npos) << e;
  EXPECT_NE(e.find("is not interactable"), std::string::npos) << e;
  right->interactable = true;

  // Covered: once play brings the loading panel up, the arrows under it take no tap.
  e = FailureOf({{{"press", "menu/left"}}, {{"press", "menu/play"}}, {{"press", "menu/right"}}});
  EXPECT_NE(e.find("/commands/2/press"), std::string::npos) << e;
  EXPECT_NE(e.find("did not take the tap"), std::string::npos) << e;

  EXPECT_NE(FailureOf({{{"press", 3}}}).find("expected the id of a button"), std::string::npos);
}

}  // namespace

// The menu's shop: two rooms for sale beside the free living room, one priced in coins (the
// player has enough), one in gems (the player has none).

namespace {

class MenuShopSession : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace rb;
    s.engine->scenes().RegisterBuilder("rooms/attic", [](Scene&) {});
    s.engine->scenes().RegisterBuilder("rooms/cellar", [](Scene&) {});
    s.engine->scenes().SetBuildList({"scenes/menu.json", "scenes/living_room.json", "rooms/attic", "rooms/cellar"});
    auto shop = AssetDatabase::Load<ShopData>("shop/shop_data.json");
    // This session's catalogue of rooms: the free living room and the two below (the game's
    // other rooms are not in this build list).
    auto& rooms = shop->productData.At(ProductType::Map);
    std::erase_if(rooms, [](const AssetRef<ShopItemData>& e) {
      auto* room = dynamic_cast<const ShopItemDataForIndexer*>(e.get());
      return room && room->objectData != 1;
    });
    rooms.push_back(Room("Attic", 2, "economy/coin.json", 300));
    rooms.push_back(Room("Cellar", 3, "economy/gem.json", 50));
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 500);
  }
  // The catalogue changed above is this session's only.
  void TearDown() override { rb::AssetDatabase::Clear(); }
  static rb::AssetRef<rb::ShopItemData> Room(const std::string& name, int index, const std::string& currency,
                                             int cost) {
    auto e = std::make_shared<rb::ShopItemDataForIndexer>();
    e->_itemName = name;
    e->productType = rb::ProductType::Map;
    e->objectData = index;
    e->costAmount = cost;
    e->currency.ptr = rb::AssetDatabase::Load<rb::CurrencyItem>(currency);
    e->currency.path = currency;
    rb::AssetRef<rb::ShopItemData> r;
    r.ptr = e;
    return r;
  }
  template <class T>
  T* One() const {
    T* found = nullptr;
    s.engine->ForEachObject([&](rb::GameObject& g) {
      if (!found) found = g.GetComponent<T>();
    });
    return found;
  }
  void Press(const std::string& id, float waitAfter = 0.2f) {
    s.Play({{"commands", {{{"press", id}}, {{"wait", waitAfter}}}}});
  }
  std::size_t Events(const std::string& name) const { return s.analytics.Named(name).size(); }
  int Coins() const { return rb::PlayerGlobalInfo::GetCurrency(rb::Currency::Coin); }
  int Gems() const { return rb::PlayerGlobalInfo::GetCurrency(rb::Currency::Gem); }

  rbtest::ScriptSession s{"menu-shop", /*gameBuildList=*/true};
};

TEST_F(MenuShopSession, ARoomIsBoughtWithCoinsFromItsEntryAndAGemRoomSaysNotEnough) {
  s.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});
  json d = s.Dump();
  ASSERT_EQ(d["menu"]["rooms"].size(), 3u);
  EXPECT_EQ(d["menu"]["rooms"][0]["locked"], false) << "the living room is free from the first start";
  EXPECT_EQ(d["menu"]["rooms"][1]["locked"], true);
  EXPECT_EQ(d["menu"]["rooms"][2]["locked"], true);
  EXPECT_EQ(d["menu"]["selected"], 2);

  // Play on a locked room shakes its buy button and loads nothing; so does a second tap on the
  // chosen entry, which leaves it shown unselected.
  Press("menu/play");
  EXPECT_EQ(Events("scene_select_2"), 0u);
  EXPECT_EQ(s.Dump()["scene"], 0);
  s.Play({{"commands", {{{"wait", 0.6}}, {{"press", "menu/room/2"}}}}});
  auto* attic = rb::UiId::FindAll("menu/room/2")[0]->gameObject().GetComponent<rb::LevelItem>();
  ASSERT_NE(attic, nullptr);
  EXPECT_TRUE(attic->tween.IsActive()) << "the buy button shakes";
  EXPECT_TRUE(attic->grayOverlay->activeSelf());
  EXPECT_FALSE(attic->borderHighlight->activeSelf());
  s.Play({{"commands", {{{"wait", 0.6}}}}});
  EXPECT_EQ(s.Dump()["scene"], 0);
  EXPECT_EQ(Events("scene_select_2"), 0u);

  Press("menu/room/2/buy");
  auto* confirm = One<rb::ConfirmPopup>();
  ASSERT_TRUE(confirm && confirm->IsShowing());
  EXPECT_EQ(confirm->descriptionTxt->text, "Are you sure that you want to buy this item");
  EXPECT_EQ(Coins(), 500) << "nothing is paid before yes";
  Press("confirm/yes");
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(s.store.GetInt("PaidState_Attic", 0), rb::ShopItemData::kOwned);
  auto* dialog = One<rb::DialogPopup>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Message(), "PURCHASE SUCCEEDS");
  EXPECT_EQ(s.Dump()["menu"]["rooms"][1]["locked"], false) << "the lock goes at once, in the open menu";
  Press("dialog/close");

  // The gem room: the player has no gems.
  Press("menu/right");
  EXPECT_EQ(s.Dump()["menu"]["selected"], 3);
  Press("menu/room/3/buy");
  EXPECT_EQ(dialog->Message(), "Not enough gem");
  EXPECT_FALSE(confirm->IsShowing());
  EXPECT_EQ(Gems(), 0);
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(s.store.GetInt("PaidState_Cellar", 0), 0);
  EXPECT_EQ(s.Dump()["menu"]["rooms"][2]["locked"], true);
  Press("dialog/close");

  // The bought room now plays.
  Press("menu/left");
  Press("menu/play", 0.6f);
  EXPECT_EQ(Events("scene_select_2"), 1u);
  EXPECT_EQ(s.Dump()["scene"], 2);
}

TEST_F(MenuShopSession, SayingNoToTheConfirmationBuysNothing) {
  s.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});
  Press("menu/room/2/buy");
  Press("confirm/no");
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(s.store.GetInt("PaidState_Attic", 0), 0);
  EXPECT_EQ(s.Dump()["menu"]["rooms"][1]["locked"], true);
}

}  // namespace

namespace {

// A first start of the game as a player sees it: the privacy form over the menu, the free room
// open, an interstitial when the loading panel comes up, and none again inside 46 s.
TEST(MenuFirstStart, ConsentThenTheFreeRoomBehindThePanelWithItsInterstitialPaced) {
  rbtest::ScriptSession s("menu-first-start", /*gameBuildList=*/true, [](rbtest::TestGame& g) {
    g.ads.autoInit = true;
    g.ads.autoLoad = true;
    g.configure = [](rb::GameConfig& c) { c.askConsent = true; };
  });
  s.Play({{"commands", {{{"load", 0}}, {{"frames", 3}}}}});
  // The form is over the menu: the menu's buttons take no tap until it is answered.
  std::string covered;
  try {
    s.Play({{"commands", {{{"wait", 0.6}}, {{"press", "menu/play"}}}}});
  } catch (const rb::AssetError& e) {
    covered = e.what();
  }
  EXPECT_NE(covered.find("did not take the tap"), std::string::npos) << covered;
  // The app-open ad comes 3 s after the start; closed, it leaves the menu to the player.
  s.Play({{"commands", {{{"consent", "allow"}}, {{"wait", 3.5}}}}});
  json d = s.Dump();
  EXPECT_EQ(d["ads"]["appOpenShown"], 1);
  s.Play({{"commands", {{{"ad", "close"}}, {{"frames", 2}}}}});
  d = s.Dump();
  EXPECT_EQ(d["menu"]["rooms"][0]["locked"], false) << "the living room is free at first start";

  s.Play({{"commands", {{{"press", "menu/left"}}, {{"press", "menu/play"}}, {{"wait", 0.3}}}}});
  d = s.Dump();
  EXPECT_EQ(d["ads"]["interstitialsShown"], 1) << "the loading panel gives an interstitial its chance";
  EXPECT_TRUE(d["ads"]["showing"].get<bool>());
  s.Play({{"commands", {{{"ad", "close"}}, {{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["scene"], 1);
  EXPECT_EQ(s.analytics.Named("scene_select_1").size(), 1u);

  // Back to the menu within 46 s: the panel asks again and the spacing keeps the ad away.
  s.Play({{"commands", {{{"wait", 1.0}}, {{"press", "room/menu"}}, {{"wait", 1.2}}}}});
  d = s.Dump();
  EXPECT_EQ(d["scene"], 0);
  EXPECT_EQ(d["ads"]["interstitialsShown"], 1);
  EXPECT_FALSE(d["ads"]["showing"].get<bool>());
  EXPECT_EQ(d["loadingPanel"]["shown"], false);
}

}  // namespace
