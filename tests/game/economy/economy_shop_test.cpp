// Shop entries and the catalogue: what a purchase takes and stores, how ad prices count across a
// restart, how the stored paid states become locks, and what a damaged record or a broken
// catalogue entry does. Entries are small files of the test's own that sell the game's weapons.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/core/Log.h"
#include "game/common/KeyValueStore.h"
#include "game/common/SignalHub.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/economy/ShopData.h"
#include "game/ui/DialogPopup.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponDefine.h"
#include "tests/TestData.h"

using namespace rb;

namespace {

// Rewarded ads answered from a list: true watched to the end, false closed early; an empty list
// has no ad ready.
struct ListedAds : IRewardedAdProvider {
  std::deque<bool> answers;
  int shown = 0;
  bool ShowReward(std::function<void(bool)> onReward) override {
    if (answers.empty()) return false;
    ++shown;
    bool watched = answers.front();
    answers.pop_front();
    onReward(watched);
    return true;
  }
};

class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = rbtest::ScratchDir(std::string("shop-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    AssetDatabase::SetRoots({dir, RUBBLE_GEN_ASSET_DIR, RUBBLE_ASSET_DIR});
    AssetDatabase::Clear();
    SetKeyValueStore(&store);
    PlayerGlobalInfo::SetRewardedAdProvider(&ads);
    PlayerGlobalInfo::Load();
    purchased = SignalHub::OnPurchaseSuccess.Connect([this](ProductType t) { signals.push_back(t); });
  }
  void TearDown() override {
    purchased.Disconnect();
    PlayerGlobalInfo::SetRewardedAdProvider(nullptr);
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    AssetDatabase::Clear();
    AssetDatabase::SetRoots({RUBBLE_GEN_ASSET_DIR, RUBBLE_ASSET_DIR});
  }
  void Write(const std::string& rel, const std::string& text) {
    auto p = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // An entry selling one of the game's weapons.
  std::shared_ptr<ShopItemData> Entry(const std::string& weapon, const std::string& currency, int cost) {
    std::string rel = "t/" + weapon + "_" + currency + std::to_string(cost) + ".json";
    Write(rel, R"({"type": "ShopItemData", "productType": "Weapon", "_shopProductRef": "weapons/)" + weapon +
                   R"(.json", "currency": "economy/)" + currency + R"(.json", "costAmount": )" + std::to_string(cost) +
                   "}");
    return AssetDatabase::Load<ShopItemData>(rel);
  }
  // A new process on the same store: the wallet and the locks start over from what is stored.
  void Restart() {
    ProductStates::Reset();
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
  }
  static Weapon* WeaponOf(const ShopItemData& e) { return dynamic_cast<Weapon*>(e.ProductRef()); }

  MemoryKeyValueStore store;
  ListedAds ads;
  std::string dir;
  std::vector<ProductType> signals;
  Connection purchased;
};

// One purchase attempt per row: the price, the wallet, the ads' answers, and what must follow.
TEST_F(ShopTest, PurchaseCases) {
  struct Case {
    const char* name;
    const char* currency;
    int cost;
    int coins, gems;
    std::deque<bool> adAnswers;
    bool ownedBefore;
    // Expected.
    bool canPurchase;
    int paidState;
    int coinsAfter, gemsAfter;
    int successCalls, adStepCalls, signalCount;
  };
  const Case cases[] = {
      {"coins, exactly enough", "coin", 300, 300, 0, {}, false, true, -1, 0, 0, 1, 0, 1},
      {"coins, one short", "coin", 300, 299, 0, {}, false, false, 0, 299, 0, 0, 0, 0},
      {"gems, short", "gem", 20, 500, 19, {}, false, false, 0, 500, 19, 0, 0, 0},
      {"gems, enough", "gem", 20, 0, 25, {}, false, true, -1, 0, 5, 1, 0, 1},
      {"ads, one of three watched", "ads", 3, 0, 0, {true}, false, true, 1, 0, 0, 0, 1, 0},
      {"ads, closed early", "ads", 3, 0, 0, {false}, false, true, 0, 0, 0, 0, 0, 0},
      {"ads, none ready", "ads", 3, 0, 0, {}, false, true, 0, 0, 0, 0, 0, 0},
      {"ads, a one-ad price", "ads", 1, 0, 0, {true}, false, true, -1, 0, 0, 1, 1, 1},
      {"owned already", "coin", 300, 1000, 0, {}, true, false, -1, 1000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = MemoryKeyValueStore{};
    signals.clear();
    Restart();
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, c.coins);
    PlayerGlobalInfo::UpdateCurrency(Currency::Gem, c.gems);
    auto entry = Entry("sniper", c.currency, c.cost);
    if (c.ownedBefore) store.SetInt("PaidState_Sniper", -1);
    ads.answers = c.adAnswers;

    EXPECT_EQ(entry->CanPurchase(), c.canPurchase);
    int success = 0, adSteps = 0;
    entry->Purchase([&] { ++success; }, [&] { ++adSteps; });
    EXPECT_EQ(entry->PaidState(), c.paidState);
    EXPECT_EQ(store.GetInt("PaidState_Sniper", 0), c.paidState) << "the stored value";
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), c.coinsAfter);
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), c.gemsAfter);
    EXPECT_EQ(success, c.successCalls);
    EXPECT_EQ(adSteps, c.adStepCalls);
    EXPECT_EQ(signals.size(), static_cast<std::size_t>(c.signalCount));
    if (c.signalCount) {
      EXPECT_EQ(signals[0], ProductType::Weapon);
    }
    if (std::string(c.currency) == "ads" && c.paidState >= 0) {
      EXPECT_EQ(entry->CurrentCostAmount(), c.cost - c.paidState);
    }
    // What the shop tells a player who cannot pay.
    if (!c.canPurchase && !c.ownedBefore) {
      EXPECT_EQ(DialogPopup::NotEnoughMessage(entry->currency->currencyName),
                std::string("Not enough ") + (std::string(c.currency) == "gem" ? "gem" : "coin"));
    }
  }
}

// Two ads in two sessions: the first is remembered by the store, the weapon stays locked after
// the restart, and the second ad owns it.
TEST_F(ShopTest, AdPriceCountsAcrossARestart) {
  auto entry = Entry("nailgun", "ads", 2);
  ShopData shop;
  shop.productData.Add(ProductType::Weapon, {AssetRef<ShopItemData>{entry, entry->assetPath}});
  shop.productData.Rebuild();
  shop.InitState();
  Weapon* gun = WeaponOf(*entry);
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->IsShopUnlocked());

  ads.answers = {true};
  entry->Purchase();
  EXPECT_EQ(store.GetInt("PaidState_Nail Gun", 0), 1);
  EXPECT_EQ(entry->CurrentCostAmount(), 1);
  EXPECT_FALSE(gun->IsShopUnlocked());

  Restart();
  EXPECT_TRUE(gun->IsShopUnlocked()) << "a new game starts unlocked until the catalogue locks";
  shop.InitState();
  EXPECT_FALSE(gun->IsShopUnlocked());
  EXPECT_EQ(entry->PaidState(), 1);
  ads.answers = {true};
  entry->Purchase();
  EXPECT_TRUE(entry->IsUnlocked());
  EXPECT_TRUE(gun->IsShopUnlocked());
  EXPECT_EQ(signals, std::vector<ProductType>{ProductType::Weapon});

  Restart();
  shop.InitState();
  EXPECT_TRUE(gun->IsShopUnlocked()) << "owned stays owned";
  EXPECT_EQ(ads.shown, 2);
}

TEST_F(ShopTest, UnlockImmediatelyOwnsWithoutPaymentOnce) {
  auto entry = Entry("nuke", "gem", 50);
  entry->UnlockImmediately();
  entry->UnlockImmediately();  // a second prize of the same thing changes nothing
  EXPECT_TRUE(entry->IsUnlocked());
  EXPECT_EQ(store.GetInt("PaidState_Nuke", 0), -1);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 0);
  EXPECT_EQ(signals.size(), 1u);
}

// Rooms and ragdolls are their own products: their locks are set members, by index and by path.
TEST_F(ShopTest, RoomAndRagdollEntriesLockTheirValues) {
  Write("t/room.json", R"({"type": "ShopItemDataForIndexer", "productType": "Map", "objectData": 4,
                          "currency": "economy/coin.json", "costAmount": 100})");
  Write("t/doll.json", R"({"type": "ShopItemDataForObject", "productType": "Ragdoll",
                          "objectData": "templates/coin_drop.json", "currency": "economy/gem.json", "costAmount": 5})");
  auto room = AssetDatabase::Load<ShopItemDataForIndexer>("t/room.json");
  auto doll = AssetDatabase::Load<ShopItemDataForObject>("t/doll.json");
  EXPECT_EQ(room->PaidStateKey(), "PaidState_4");
  EXPECT_EQ(doll->PaidStateKey(), "PaidState_templates/coin_drop.json");
  ShopData shop;
  shop.productData.Add(ProductType::Map, {AssetRef<ShopItemData>{room, room->assetPath}});
  shop.productData.Add(ProductType::Ragdoll, {AssetRef<ShopItemData>{doll, doll->assetPath}});
  shop.productData.Rebuild();
  shop.InitState();
  EXPECT_TRUE(ShopItemDataForIndexer::IsLocked(4));
  EXPECT_FALSE(ShopItemDataForIndexer::IsLocked(1));
  EXPECT_TRUE(ShopItemDataForObject::IsLocked(doll->objectData.get()));

  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 100);
  room->Purchase();
  EXPECT_FALSE(ShopItemDataForIndexer::IsLocked(4));
  EXPECT_EQ(signals, std::vector<ProductType>{ProductType::Map});
  EXPECT_TRUE(ShopItemDataForObject::IsLocked(doll->objectData.get()));
}

// Stored values no entry could have written: each is reported once with its key, and read so
// that nothing bought is lost or locked again; the store keeps the value until a purchase.
TEST_F(ShopTest, DamagedPaidStatesNeverRelockAndAreKept) {
  struct Case {
    const char* name;
    std::function<void(IKeyValueStore&)> put;
    const char* currency;
    int cost;
    int reads;
  };
  const Case cases[] = {
      {"text that is no number", [](IKeyValueStore& s) { s.SetString("PaidState_Sniper", "zz"); }, "coin", 300, -1},
      {"owned written as text", [](IKeyValueStore& s) { s.SetString("PaidState_Sniper", "-1"); }, "coin", 300, -1},
      {"owned written as a float", [](IKeyValueStore& s) { s.SetFloat("PaidState_Sniper", -1.f); }, "coin", 300, -1},
      {"below -1", [](IKeyValueStore& s) { s.SetInt("PaidState_Sniper", -7); }, "coin", 300, -1},
      {"more ads than the price", [](IKeyValueStore& s) { s.SetInt("PaidState_Sniper", 9); }, "ads", 3, -1},
      {"ads counted on a coin price", [](IKeyValueStore& s) { s.SetInt("PaidState_Sniper", 2); }, "coin", 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = MemoryKeyValueStore{};
    ShopItemData::ForgetReports();
    c.put(store);
    auto entry = Entry("sniper", c.currency, c.cost);
    int errors = Log::Count(LogLevel::Error);
    EXPECT_EQ(entry->PaidState(), c.reads);
    EXPECT_EQ(entry->PaidState(), c.reads);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1) << "reported once";
    EXPECT_NE(Log::Last().find("PaidState_Sniper"), std::string::npos) << Log::Last();
    ShopData shop;
    shop.productData.Add(ProductType::Weapon, {AssetRef<ShopItemData>{entry, entry->assetPath}});
    shop.productData.Rebuild();
    shop.InitState();
    EXPECT_EQ(WeaponOf(*entry)->IsShopUnlocked(), c.reads == -1);
    EXPECT_TRUE(store.HasKey("PaidState_Sniper")) << "kept as it is";
    ProductStates::Reset();
  }
}

TEST_F(ShopTest, UnknownStoredNamesAreReportedAndKept) {
  auto entry = Entry("sniper", "coin", 300);
  store.SetInt("PaidState_Sniper", -1);
  store.SetInt("PaidState_Old Blaster", -1);
  ShopData shop;
  shop.productData.Add(ProductType::Weapon, {AssetRef<ShopItemData>{entry, entry->assetPath}});
  shop.productData.Rebuild();
  EXPECT_EQ(shop.UnknownStoredNames(), std::vector<std::string>{"Old Blaster"});
  int errors = Log::Count(LogLevel::Error);
  shop.InitState();
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  EXPECT_NE(Log::Last().find("\"PaidState_Old Blaster\""), std::string::npos) << Log::Last();
  EXPECT_EQ(store.GetInt("PaidState_Old Blaster", 0), -1);
}

// A catalogue pointing at a weapon file that is not there, or an entry filed under another kind,
// fails with the file and the place; a room entry beyond the build list is reported at start-up.
TEST_F(ShopTest, BrokenCatalogueEntriesNameFileAndPlace) {
  Write("t/ghost.json", R"({"type": "ShopItemData", "productType": "Weapon", "_shopProductRef": "weapons/ghost.json",
                           "currency": "economy/coin.json", "costAmount": 5})");
  Write("t/room9.json", R"({"type": "ShopItemDataForIndexer", "productType": "Map", "objectData": 9,
                           "currency": "economy/coin.json", "costAmount": 5})");
  Write("t/shop_ghost.json",
        R"({"type": "ShopData", "productData": {"data": [{"Key": "Weapon", "Value": ["t/ghost.json"]}]}})");
  Write("t/shop_kind.json",
        R"({"type": "ShopData", "productData": {"data": [{"Key": "Weapon", "Value": ["t/room9.json"]}]}})");
  auto problems = [](const char* path) {
    try {
      AssetDatabase::Load<ShopData>(path);
    } catch (const AssetError& e) {
      return std::string(e.what());
    }
    return std::string("loaded");
  };
  std::string ghost = problems("t/shop_ghost.json");
  EXPECT_NE(ghost.find("t/ghost.json"), std::string::npos) << ghost;
  EXPECT_NE(ghost.find("/_shopProductRef"), std::string::npos) << ghost;
  EXPECT_NE(ghost.find("weapons/ghost.json"), std::string::npos) << ghost;
  std::string kind = problems("t/shop_kind.json");
  EXPECT_NE(kind.find("/productData/data/0/Value/0"), std::string::npos) << kind;
  EXPECT_NE(kind.find("sells a Map, not a Weapon"), std::string::npos) << kind;

  auto room = AssetDatabase::Load<ShopItemDataForIndexer>("t/room9.json");
  ShopData shop;
  shop.productData.Add(ProductType::Map, {AssetRef<ShopItemData>{room, room->assetPath}});
  shop.productData.Rebuild();
  shop.InitState(2);
  EXPECT_NE(Log::Last().find("t/room9.json: /objectData: no scene with build index 9"), std::string::npos)
      << Log::Last();
}

// The game's catalogue sells every weapon of the weapon catalogue once, and a new player owns
// a few weapons of each group and the first room.
TEST_F(ShopTest, GameCatalogueCoversEveryWeaponAndFreesAStart) {
  auto shop = AssetDatabase::Load<ShopData>("shop/shop_data.json");
  auto weapons = AssetDatabase::Load<WeaponDefine>("weapons/weapon_define.json");
  int free = 0;
  for (int g = 0; g < weapons->GroupCount(); ++g) {
    int freeInGroup = 0;
    for (Weapon* w : weapons->Group(g)) {
      const ShopItemData* e = shop->EntryOf(w);
      ASSERT_NE(e, nullptr) << w->name << " has no shop entry";
      if (e->IsUnlocked()) ++freeInGroup;
    }
    EXPECT_GE(freeInGroup, 1) << "group " << g;
    free += freeInGroup;
  }
  EXPECT_LT(free, static_cast<int>(shop->operator[](ProductType::Weapon).size())) << "something is left to buy";
  ASSERT_FALSE((*shop)[ProductType::Map].empty());
  EXPECT_TRUE((*shop)[ProductType::Map][0]->IsUnlocked());
  EXPECT_TRUE(store.KeysWithPrefix("PaidState_").empty()) << "free items need nothing stored";
  // A weapon that was sold before it became free is owned now, whatever the store says.
  store.SetInt("PaidState_Pistol", 0);
  EXPECT_TRUE(shop->Find("Pistol")->IsUnlocked());
}

}  // namespace
