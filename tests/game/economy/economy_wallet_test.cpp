// The wallet: scrambled balances, the stored record across restarts, unreadable records,
// purchases in coins, gems and ads, the rolling counters and the currency assets.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/prefs/Prefs.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
#include "game/common/ByteEncoder.h"
#include "game/common/KeyValueStore.h"
#include "game/common/PrefsStore.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/CurrencyStream.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/common/SignalHub.h"
#include "game/services/ServiceManager.h"
#include "game/settings/GlobalData.h"

using namespace rb;

namespace {

// These tests drive the process-wide wallet through load, change, save and reload, and check what
// is in the store after each step. A change updates the balance in memory, raises OnCurrencyChange
// and then saves the encoded record, so a test restarts by dropping the wallet and loading it
// again from the same store. The wallet must be loaded before use. Because wallet, store pointer,
// ad provider and signals are global, the fixture resets them around each test, and handlers a
// test adds are removed by that test. The later tests cover ad payments, start-up and the rolling
// counters, which need engine frames to advance.
class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataDir(rbtest::ScratchDir("wallet"));
    SetKeyValueStore(&store);
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::SetRewardedAdProvider(nullptr);
  }
  void TearDown() override {
    PlayerGlobalInfo::Reset();
    // A test may register a provider that lives in its own body, so the pointer is dropped here
    // before another test can call it.
    PlayerGlobalInfo::SetRewardedAdProvider(nullptr);
    ServiceManager::Reset();
    // The store is a member of the fixture and dies with it, so the global pointer has to be
    // cleared first.
    SetKeyValueStore(nullptr);
    SetDataDir(rbtest::RunDataDir());  // the run's folder, never the player's
  }
  // Gives an empty string while no record has been saved, which the check during the first raise
  // relies on.
  std::string Stored() { return store.GetString(PlayerGlobalInfo::KEY); }
  // A process restart: the wallet is read again from the same store.
  void Restart() {
    // Reset drops only what is in memory. The store member is left alone and plays the part of the
    // disk, so whatever Load shows afterwards must have been saved.
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
  }
  MemoryKeyValueStore store;
};

TEST(ScrambledIntTest, EveryValueRoundTripsAndTheZeroFormReadsZero) {
  for (std::int32_t v : {0, 1, -1, 150, 99999999, INT_MAX, INT_MIN}) {
    ScrambledInt a = ScrambledInt::Encode(v), b = ScrambledInt::Encode(v);
    EXPECT_EQ(a.Decode(), v);
    EXPECT_NE(a, b) << "re-keyed on every change";
    for (std::int32_t w : a.v) EXPECT_NE(w, v) << "the plain balance shows in the scrambled form";
    ScrambledInt damaged = a;
    // One flipped bit in one word must make Decode return no value at all, rather than a slightly
    // different balance.
    damaged.v[2] ^= 1;
    EXPECT_FALSE(damaged.Decode().has_value());
  }
  // A default-constructed value was never encoded, yet it must read as 0 and not as damaged.
  EXPECT_EQ(ScrambledInt{}.Decode(), 0);
}

TEST_F(WalletTest, FirstStartIsAnEmptyUnsavedWalletWithAGeneratedName) {
  EXPECT_FALSE(PlayerGlobalInfo::IsInitialized());
  PlayerGlobalInfo::Load();
  EXPECT_TRUE(PlayerGlobalInfo::IsInitialized());
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 0);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Ads), 0);
  // regex_match has to match the whole name: "Player" followed by at least nine digits and nothing
  // else.
  EXPECT_TRUE(std::regex_match(PlayerGlobalInfo::PlayerName(), std::regex("Player[0-9]{9,}")))
      << PlayerGlobalInfo::PlayerName();
  // Loading alone writes nothing, so a player who never changes anything leaves no record behind.
  EXPECT_FALSE(store.HasKey(PlayerGlobalInfo::KEY));
}

TEST_F(WalletTest, BalancesAndNameSurviveARestart) {
  PlayerGlobalInfo::Load();
  // (currency, delta, the balance the wallet reports during the raise)
  std::vector<std::tuple<Currency, int, int>> seen;
  // A marker is needed because an empty string is itself a meaningful result here: it says no
  // record existed yet when the signal was raised.
  std::string storedDuringRaise = "unset";
  // The handler reads the wallet from inside the raise, which fixes the order: the balance is
  // already new, but the record is not yet written.
  auto h = SignalHub::OnCurrencyChange.Add([&](Currency c, int d) {
    seen.push_back({c, d, PlayerGlobalInfo::GetCurrency(c)});
    if (storedDuringRaise == "unset") storedDuringRaise = Stored();  // the first change is not saved yet
  });
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 150);
  EXPECT_EQ(storedDuringRaise, "");
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, 7);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -30);
  PlayerGlobalInfo::SetPlayerName("Ann");
  // The handler holds references to locals of this test, and the hub outlives them, so it is
  // removed before the test ends.
  SignalHub::OnCurrencyChange.Remove(h);
  EXPECT_EQ(seen, (std::vector<std::tuple<Currency, int, int>>{
                      {Currency::Coin, 150, 150}, {Currency::Gem, 7, 7}, {Currency::Coin, -30, 120}}));

  // The record is device-encoded text, decodable here only.
  std::string text = Stored();
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(ByteEncoder::Decrypt(text));

  Restart();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 120);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 7);
  EXPECT_EQ(PlayerGlobalInfo::PlayerName(), "Ann");
  EXPECT_FALSE(PlayerGlobalInfo::RecordUnreadable());

  // Past the 32-bit range a balance wraps, and the wrapped value is what is stored.
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, INT_MAX);
  Restart();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), INT_MIN + 6);
}

TEST_F(WalletTest, UnreadableRecordGivesAUsableWalletAndIsKeptUntilTheNextChange) {
  // A good record of this device, to damage in several ways.
  PlayerGlobalInfo::Load();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 500);
  std::string good = Stored();
  // The decoded payload lets the last two cases be damaged inside and then encoded again for this
  // device. They decode well and must be refused for their length, not for their encoding.
  Bytes payload = *ByteEncoder::Decrypt(good).bytes;
  Bytes cut(payload.begin(), payload.end() - 3);
  Bytes extra = payload;
  extra.push_back(0);

  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"not base64", "this is not base64!"},
      {"shorter than its pad", Base64Encode({9, 1, 2})},
      {"another device", ByteEncoder::Encrypt(payload, "some-other-device")},
      {"cut short", ByteEncoder::Encrypt(cut)},
      {"trailing bytes", ByteEncoder::Encrypt(extra)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy left by the previous case is removed, so that the check below for no copy before a
    // change means something.
    store.DeleteKey("PlayerGlobalInfo_Unreadable");
    store.SetString(PlayerGlobalInfo::KEY, c.text);
    // Taken just before the restart, so the count shows that one load logs exactly one error.
    int errors = Log::Count(LogLevel::Error);
    Restart();
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    EXPECT_NE(Log::Last().find("PlayerGlobalInfo"), std::string::npos) << Log::Last();
    EXPECT_TRUE(PlayerGlobalInfo::IsInitialized());
    EXPECT_TRUE(PlayerGlobalInfo::RecordUnreadable());
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 0);
    EXPECT_FALSE(PlayerGlobalInfo::PlayerName().empty());
    // Reading and a failed purchase are not changes: the record stays as it was.
    EXPECT_FALSE(PlayerGlobalInfo::Purchase(Currency::Coin, 10, nullptr));
    EXPECT_EQ(Stored(), c.text);
    EXPECT_FALSE(store.HasKey("PlayerGlobalInfo_Unreadable"));

    // The next change saves a good record and moves the unreadable text aside.
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 5);
    EXPECT_EQ(store.GetString("PlayerGlobalInfo_Unreadable"), c.text);
    Restart();
    EXPECT_FALSE(PlayerGlobalInfo::RecordUnreadable());
    // The balance is 5 and not 505: the new record starts from the empty wallet, and the old coins
    // survive only in the text set aside.
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 5);
  }
}

TEST_F(WalletTest, EveryUnreadableRecordAndAWrongTypedKeyIsKeptUnderItsOwnKey) {
  // Three unreadable wallets in a row (the device id changed twice, then the key was written as a
  // number by something else): each kept copy survives the next one.
  struct Step {
    const char* what;
    std::function<void()> damage;
    std::string kept;  // what the copy must hold
  } steps[] = {
      {"another device", [&] { store.SetString(PlayerGlobalInfo::KEY, "dGhpcyBpcyBub3QgYSB3YWxsZXQ="); },
       "dGhpcyBpcyBub3QgYSB3YWxsZXQ="},
      {"yet another device", [&] { store.SetString(PlayerGlobalInfo::KEY, "b3RoZXIgZGV2aWNlIGFnYWlu"); },
       "b3RoZXIgZGV2aWNlIGFnYWlu"},
      {"an int", [&] { store.SetInt(PlayerGlobalInfo::KEY, 12345); }, "int:12345"},
      {"a float", [&] { store.SetFloat(PlayerGlobalInfo::KEY, 2.5f); }, "float:2.5"},
  };
  std::vector<std::string> keys;
  // The store is not cleared between steps, so the copies pile up and each new one has to find a
  // key that is still free.
  for (Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.damage();
    int errors = Log::Count(LogLevel::Error);
    Restart();
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    EXPECT_TRUE(PlayerGlobalInfo::RecordUnreadable());
    EXPECT_FALSE(PlayerGlobalInfo::UnreadableReason().empty());
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
    // The copy is made by this change and not by the load, so KeptUnder is asked only afterwards.
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 3);
    keys.push_back(PlayerGlobalInfo::KeptUnder());
    EXPECT_EQ(store.GetString(keys.back()), st.kept);
    Restart();
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 3);
  }
  EXPECT_EQ(keys[0], "PlayerGlobalInfo_Unreadable");
  EXPECT_EQ(keys[1], "PlayerGlobalInfo_Unreadable_2");
  // Read again after the last step, since a later copy could have overwritten an earlier one that
  // was right when first checked.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store.GetString(keys[i]), steps[i].kept) << keys[i];

  // The same unreadable text met again is not copied a second time.
  store.SetString(PlayerGlobalInfo::KEY, steps[0].kept);
  Restart();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
  EXPECT_EQ(PlayerGlobalInfo::KeptUnder(), keys[0]);
  // Four copies exist by now, so a needless fifth would be expected under the suffix _5.
  EXPECT_FALSE(store.HasKey("PlayerGlobalInfo_Unreadable_5"));
}

TEST_F(WalletTest, UseBeforeLoadIsAnErrorAndNeverReplacesTheStoredWallet) {
  PlayerGlobalInfo::Load();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 70);
  std::string saved = Stored();
  PlayerGlobalInfo::Reset();

  int errors = Log::Count(LogLevel::Error);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 10);
  PlayerGlobalInfo::SetPlayerName("Early");
  PlayerGlobalInfo::Save();
  // One error for each of the four calls above: the read, the change, the rename and the save.
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 4);
  EXPECT_EQ(Stored(), saved);
  PlayerGlobalInfo::Load();
  // The stored 70 comes back without the 10 added before loading, because that early change was
  // refused and not queued.
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 70);
}

TEST(WalletOnDiskTest, TheWalletSurvivesClosingAndReopeningTheStore) {
  std::string dir = rbtest::ScratchDir("wallet-disk");
  SetDataDir(dir);
  ASSERT_TRUE(Prefs::Open(dir + "/prefs.sqlite"));
  BindPrefsStore();
  PlayerGlobalInfo::Reset();
  PlayerGlobalInfo::Load();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 321);
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, 4);
  PlayerGlobalInfo::SetPlayerName("Disk");
  // Closing the store and then resetting the wallet leaves the file as the only source for the
  // values checked below.
  Prefs::Close();

  ASSERT_TRUE(Prefs::Open(dir + "/prefs.sqlite"));
  PlayerGlobalInfo::Reset();
  PlayerGlobalInfo::Load();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 321);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 4);
  EXPECT_EQ(PlayerGlobalInfo::PlayerName(), "Disk");
  // Asked of Prefs directly, which shows that the bound store really wrote the wallet there.
  EXPECT_TRUE(Prefs::HasKey(PlayerGlobalInfo::KEY));
  Prefs::Close();
  PlayerGlobalInfo::Reset();
  SetKeyValueStore(nullptr);
  SetDataDir(rbtest::RunDataDir());  // the run's folder, never the player's
}

// Keeps the callback instead of answering at once, so the test decides when the ad closes. While
// not ready it returns false and drops the callback.
struct FakeRewarded : IRewardedAdProvider {
  bool ready = false;
  std::function<void(bool)> pending;
  bool ShowReward(std::function<void(bool)> onReward) override {
    if (!ready) return false;
    pending = std::move(onReward);
    return true;
  }
};

TEST_F(WalletTest, PurchaseInCoinsAndGems) {
  PlayerGlobalInfo::Load();
  std::vector<std::string> order;
  auto h = SignalHub::OnPaymentProcess.Add([&] { order.push_back("payment"); });
  auto callback = [&](bool ok) { order.push_back(ok ? "callback(true)" : "callback(false)"); };

  struct Case {
    Currency currency;
    int balance, cost;
    bool paid;
    int left;
  } cases[] = {
      {Currency::Coin, 100, 100, true, 0},
      {Currency::Coin, 99, 100, false, 99},
      {Currency::Gem, 5, 3, true, 2},
      {Currency::Gem, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CurrencyName(c.currency)) + " " + std::to_string(c.balance) + " for " + std::to_string(c.cost));
    // The wallet takes only differences, so the wanted balance is reached by adding what is
    // missing. In the second case the coins stand at 0 and 99 is added; in the last the gems stand
    // at 2 and -2 is added.
    PlayerGlobalInfo::UpdateCurrency(c.currency, c.balance - PlayerGlobalInfo::GetCurrency(c.currency));
    std::string before = Stored();
    order.clear();
    EXPECT_EQ(PlayerGlobalInfo::Purchase(c.currency, c.cost, callback), c.paid);
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(c.currency), c.left);
    if (c.paid) {
      // The buyer's callback runs before the payment event, so listeners to the event see what the
      // callback has already done.
      EXPECT_EQ(order, (std::vector<std::string>{"callback(true)", "payment"}));
      Restart();  // the payment is stored at once
      EXPECT_EQ(PlayerGlobalInfo::GetCurrency(c.currency), c.left);
    } else {
      EXPECT_TRUE(order.empty());
      // A refused purchase must not save, not even the same balance, as a new save would change
      // the scrambled record.
      EXPECT_EQ(Stored(), before);
    }
  }
  SignalHub::OnPaymentProcess.Remove(h);
}

TEST_F(WalletTest, PurchaseWithAnAdNeverTouchesABalance) {
  PlayerGlobalInfo::Load();
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 40);
  FakeRewarded ads;
  PlayerGlobalInfo::SetRewardedAdProvider(&ads);
  std::vector<std::string> order;
  auto h = SignalHub::OnPaymentProcess.Add([&] { order.push_back("payment"); });
  auto callback = [&](bool ok) { order.push_back(ok ? "watched" : "skipped"); };

  // No ad ready: false, and neither the callback nor the payment event follows.
  EXPECT_FALSE(PlayerGlobalInfo::Purchase(Currency::Ads, 1000, callback));
  EXPECT_TRUE(order.empty());

  for (bool watched : {true, false}) {
    ads.ready = true;
    order.clear();
    // The price of 1000 is not held against any balance. True means only that an ad was shown, not
    // that it was watched to the end.
    EXPECT_TRUE(PlayerGlobalInfo::Purchase(Currency::Ads, 1000, callback));
    EXPECT_TRUE(order.empty()) << "the answer comes when the ad closes";
    ads.pending(watched);
    // The payment event follows the answer in both cases, so on its own it does not tell whether a
    // reward was earned.
    EXPECT_EQ(order, (std::vector<std::string>{watched ? "watched" : "skipped", "payment"}));
  }
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 40);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Ads), 0);
  SignalHub::OnPaymentProcess.Remove(h);
}

TEST_F(WalletTest, ServiceStandInAnswersNoAdUnlessScripted) {
  ServiceManager::Install();
  PlayerGlobalInfo::Load();
  int failed = 0;
  auto h = SignalHub::OnAdsFailedToShown.Add([&] { ++failed; });
  int calls = 0;
  // With no answer scripted the purchase fails at once: the failure signal is raised and the
  // callback is never run.
  EXPECT_FALSE(PlayerGlobalInfo::Purchase(Currency::Ads, 0, [&](bool) { ++calls; }));
  EXPECT_EQ(failed, 1);
  Engine e;
  e.AddModule<ServiceManagerModule>();
  ServiceManager::SetRewardedAnswer(true);
  bool got = false;
  EXPECT_TRUE(PlayerGlobalInfo::Purchase(Currency::Ads, 0, [&](bool w) { got = w, ++calls; }));
  // The scripted answer is delivered by the module during a frame, not inside Purchase. The zero
  // also shows that the refused purchase above left no callback waiting.
  EXPECT_EQ(calls, 0);
  e.RunFrames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(got);
  e.RunFrames(1);
  EXPECT_EQ(calls, 1) << "answered once";
  SignalHub::OnAdsFailedToShown.Remove(h);
}

TEST_F(WalletTest, StartUpLoadsTheWalletInstallsAdsAndReportsLastSessionCoins) {
  // The analytics and the startup object are declared before the engine, so they are destroyed
  // after it and outlive whatever its objects do while closing.
  MemoryAnalytics analytics;
  analytics.CheckDependencies({});
  ServiceManager::SetAnalytics(&analytics);
  store.SetInt("CoinsFromPlaying", 12);
  ServiceStartup startup;
  GlobalData::SetStartup(&startup);
  Engine e;  // alive while we look: the game's state goes with its engine
  CreateObject("global")->AddComponent<GlobalData>();
  e.RunFrames(1);
  EXPECT_TRUE(PlayerGlobalInfo::IsInitialized());
  auto sent = analytics.Named("coinsFromPlaying");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params, (std::vector<AnalyticsParam>{AnalyticsParam("coins", 12)}));
  // The count is cleared once sent, otherwise the next start would report the same coins again.
  EXPECT_EQ(store.GetInt("CoinsFromPlaying"), 0);
  // The wallet now asks the service manager for rewarded ads (none is ready yet).
  int failed = 0;
  auto h = SignalHub::OnAdsFailedToShown.Add([&] { ++failed; });
  EXPECT_FALSE(PlayerGlobalInfo::Purchase(Currency::Ads, 0, nullptr));
  SignalHub::OnAdsFailedToShown.Remove(h);
  EXPECT_EQ(failed, 1);
}

TEST_F(WalletTest, CounterWaitsForTheWalletThenRollsToEachNewBalance) {
  Engine e;
  e.AddModule<Tweens>();
  auto* coins = CreateObject("coins")->AddComponent<CurrencyStream>();
  auto* gems = CreateObject("gems")->AddComponent<CurrencyStream>();
  // The other counter is left at its default currency, which is Coin.
  gems->currency = Currency::Gem;
  e.RunFrames(3, 0.02f);
  EXPECT_EQ(coins->shown(), "") << "nothing to show before the wallet is loaded";

  PlayerGlobalInfo::Load();
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, 3);
  e.RunFrames(2, 0.02f);
  EXPECT_EQ(coins->shown(), "0");

  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 100);  // rises over 1.2 s
  // 30 frames of 0.02 s are 0.6 s, half the rise. An out-quadratic curve is then at 1 - 0.5 * 0.5
  // = 0.75, so about 75 is showing.
  e.RunFrames(30, 0.02f);
  int mid = std::stoi(coins->shown());
  EXPECT_GT(mid, 50);  // out-quadratic: well past half at half time
  EXPECT_LT(mid, 100);
  // Together with the first 30 frames this makes 1.22 s, just past the end of the rise.
  e.RunFrames(31, 0.02f);
  EXPECT_EQ(coins->shown(), "100");

  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -40);  // falls over 0.5 s
  EXPECT_EQ(coins->shown(), "100");
  // 26 frames are 0.52 s, just past the 0.5 s fall; a fall as slow as the rise would still be
  // under way.
  e.RunFrames(26, 0.02f);
  EXPECT_EQ(coins->shown(), "60");
  EXPECT_EQ(gems->shown(), "3");

  // A disabled counter no longer listens.
  coins->SetEnabled(false);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 1);
  // 1.4 s is longer than a whole rise, so a counter still listening would have reached 61 by now.
  e.RunFrames(70, 0.02f);
  EXPECT_EQ(coins->shown(), "60");
}

TEST(CurrencyItemTest, CoinAndGemAssetsLoad) {
  auto coin = AssetDatabase::Load<CurrencyItem>("economy/coin.json");
  auto gem = AssetDatabase::Load<CurrencyItem>("economy/gem.json");
  EXPECT_EQ(coin->currencyType, Currency::Coin);
  EXPECT_EQ(coin->currencyName, "Coin");
  EXPECT_EQ(gem->currencyType, Currency::Gem);
  EXPECT_EQ(gem->currencyName, "Gem");  // the chest and quest rows compare with "Gem"
  EXPECT_FALSE(gem->currencyIcon.empty());
}

}  // namespace
