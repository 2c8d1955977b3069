// Purchases on the real store with the buyer killed at random moments: the price taken and the
// item owned are one change on disk, so after any kill the coins spent are exactly the prices of
// the items owned, and every purchase the buyer saw saved is there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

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
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Start();
      for (const auto& e : items) {
        if (e->IsUnlocked()) continue;
        e->Purchase();
        if (Prefs::GetStatus().unsavedChanges != 0) continue;
        int owned = Owned().first;
        if (write(fds[1], &owned, sizeof owned) != static_cast<ssize_t>(sizeof owned)) _exit(3);
      }
      _exit(0);
    }
    close(fds[1]);
    int wanted = std::uniform_int_distribution<int>(1, 6)(rng);
    int v = 0;
    for (int i = 0; i < wanted && read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v); ++i) reported = v;
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) reported = v;
    close(fds[0]);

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
