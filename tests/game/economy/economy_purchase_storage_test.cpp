// Purchases on the real store with the buyer killed at random moments: the price taken and the
// item owned are one change on disk, so after any kill the coins spent are exactly the prices of
// the items owned, and every purchase the buyer saw saved is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "KilledWriter.h"
#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/platform/DataDir.h"
#include "engine/prefs/Prefs.h"
#include "game/common/KeyValueStore.h"
#include "game/common/PrefsStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/economy/ShopItemData.h"

using namespace rb;

namespace {

constexpr int kStartCoins = 1000000;
constexpr int kItems = 1500;

class PurchaseStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = rbtest::ScratchDir("purchase-storage");
    path = dir + "/prefs.sqlite";
    SetDataDir(dir);
    SetKeyValueStore(&prefs);
    PlayerGlobalInfo::Reset();
    auto coin = AssetDatabase::Load<CurrencyItem>("economy/coin.json");
    for (int i = 0; i < kItems; ++i) {
      auto e = std::make_shared<ShopItemData>();
      e->_itemName = "Item " + std::to_string(i);
      e->costAmount = 1 + i % 7;  // prices differ, so a lost half shows in the sum
      e->currency = AssetRef<CurrencyItem>{coin, "economy/coin.json"};
      items.push_back(e);
    }
  }
  void TearDown() override {
    Prefs::Close();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir("");
  }
  void Start() {
    Prefs::Close();
    Prefs::Open(path);
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
  }
  // The number of items owned, and the coins they cost.
  std::pair<int, int> Owned() const {
    int n = 0, cost = 0;
    for (const auto& e : items)
      if (e->IsUnlocked()) {
        ++n;
        cost += e->costAmount;
      }
    return {n, cost};
  }
  PrefsStore prefs;
  std::string dir, path;
  std::vector<std::shared_ptr<ShopItemData>> items;
};

TEST_F(PurchaseStorageTest, KilledBuyerNeverPaysWithoutOwningNorOwnsWithoutPaying) {
  Start();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, kStartCoins);
  Prefs::Close();
  std::mt19937 rng(16);
  int reported = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    rbtest::KilledWriter run = rbtest::RunAndKill(
        rng,
        [&](const std::function<void(int)>& report) {
          Start();
          for (const auto& e : items) {
            if (e->IsUnlocked()) continue;
            e->Purchase();
            if (Prefs::GetStatus().unsavedChanges != 0) continue;
            report(Owned().first);
          }
        },
        reported);
    ASSERT_TRUE(run.waited);

    Start();
    ASSERT_TRUE(Prefs::LastOpenError().empty()) << Prefs::LastOpenError();
    auto [owned, cost] = Owned();
    ASSERT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), kStartCoins - cost)
        << owned << " items owned: the coins and the items disagree";
    ASSERT_GE(owned, reported) << "a purchase reported saved was lost";
    ASSERT_LE(owned, reported + 1);
    reported = owned;
    Prefs::Close();
  }
  EXPECT_GT(reported, 60) << "the buyer got far enough to be killed inside purchases";
}

}  // namespace
