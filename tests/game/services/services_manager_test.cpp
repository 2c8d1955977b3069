// The service manager over a scripted ad network, composed as the game composes itself: the ways
// a rewarded ad can go, interstitial spacing, callbacks that run exactly once, the order the ad
// formats start in, load retries, revenue, and analytics events queued until the check answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "game/services/AdConfig.h"
#include "tests/TestData.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/common/SignalHub.h"
#include "game/economy/Currency.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/services/AppOpenAdController.h"
#include "game/services/MediationAds.h"
#include "game/services/ServiceManager.h"
#include "tests/TestGame.h"

using namespace rb;

namespace {

// Length of each simulated frame in seconds; Step turns longer times into a number of these
// frames.
constexpr float kDt = 0.05f;

class Services : public ::testing::Test {
 protected:
  // With checkAnalytics the dependency check is requested up front, so the tests that count events
  // do not have to deal with the queue. The tests about queueing pass false and let Start make the
  // request.
  void Compose(bool checkAnalytics = true) {
    game().ads.autoLoad = true;
    if (checkAnalytics) game().analytics.CheckDependencies({});
    engine = std::make_unique<Engine>();
    ComposeGame(*engine, game().Config());
  }
  // isStaging has to be written between AddComponent and Init, because Init is the point where the
  // manager starts.
  ServiceManager* Start(bool staging = false) {
    auto* m = CreateObject("Services")->AddComponent<ServiceManager>();
    m->isStaging = staging;
    m->Init();
    return m;
  }
  // The network comes up and every format has an ad loaded (the last ones 3 s after start).
  void AllLoaded() {
    // The scripted network stays down until FinishInit is called. After that, 3.1 s is 62 frames,
    // just past the 3 s delay of the later formats.
    game().ads.FinishInit();
    Step(3.1f);
  }
  // Rounds up to whole frames. The small subtraction absorbs float error: 3.1 / 0.05 may come out
  // a hair above 62, and a bare ceil would then run a 63rd frame.
  void Step(float seconds) { engine->RunFrames(static_cast<int>(std::ceil(seconds / kDt - 1e-4f)), kDt); }
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start of the string, so this is a starts-with
    // test. A short prefix such as "Show" therefore collects the calls of every format, in call
    // order.
    for (const auto& c : game().ads.calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  // The engine goes before the game it was composed with.
  std::unique_ptr<rbtest::TestGame> game_ = std::make_unique<rbtest::TestGame>();
  // Looks through game_ on each call instead of keeping a reference, so it still finds the right
  // object after RewardedAdPaths has replaced the game.
  rbtest::TestGame& game() const { return *game_; }
  std::unique_ptr<Engine> engine;
};

// Each row gets a fresh game, engine and manager state, then goes through the same script; only
// the flags and the network's answer differ.
TEST_F(Services, RewardedAdPaths) {
  enum class Answer { None, Watch, Close, Fail };
  struct Case {
    const char* name;
    bool removedAds, staging, ready;
    Answer answer;
    bool returns;
    std::vector<bool> calls;  // what onReward received, in order
    bool callsAtOnce;         // before any frame runs
    int failedToShow;         // OnAdsFailedToShown raised
    int adRewardEvents;
  };
  const Case cases[] = {
      {"ads removed: pays at once", true, false, true, Answer::None, true, {true}, true, 0, 0},
      {"staging: pays after a second", false, true, true, Answer::None, true, {true}, false, 0, 0},
      {"nothing ready: false, never called", false, false, false, Answer::None, false, {}, false, 1, 0},
      {"watched to the end", false, false, true, Answer::Watch, true, {true}, false, 0, 1},
      {"closed before the reward", false, false, true, Answer::Close, true, {false}, false, 0, 1},
      {"failed to display", false, false, true, Answer::Fail, true, {false}, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine was composed with the old game, so it is destroyed before that game is replaced
    // on the next line.
    engine.reset();
    game_ = std::make_unique<rbtest::TestGame>();
    ServiceManager::Reset();
    // The ads-removed row is reached through the development build switch. It is static, so it is
    // written for every row, false included, and no row depends on what the one before it left.
    ServiceManager::developmentBuild = c.removedAds;
    Compose();
    Start(c.staging);
    game().ads.FinishInit();
    // Rewarded ads start loading only 3 s after the network is up, so switching the fill off here
    // still comes before their first load.
    if (!c.ready) game().ads.fill[static_cast<int>(AdFormat::Rewarded)] = false;
    Step(3.1f);
    int failed = 0;
    Connection h = SignalHub::OnAdsFailedToShown.Connect([&] { ++failed; });
    std::vector<bool> got;
    // The callback appends to a list instead of setting a flag, so a second call would show up as
    // an extra element and a missing call as an empty list.
    const bool returned = ServiceManager::ShowReward([&](bool ok) { got.push_back(ok); });
    EXPECT_EQ(returned, c.returns);
    // No frame has run since ShowReward, which is what separates the immediate payment for removed
    // ads from the staging payment that comes a second later.
    EXPECT_EQ(!got.empty(), c.callsAtOnce);
    if (c.answer == Answer::Watch) game().ads.FinishShow(true);
    if (c.answer == Answer::Close) game().ads.FinishShow(false);
    if (c.answer == Answer::Fail) game().ads.FailShow();
    // 22 frames, enough to pass the one-second staging delay.
    Step(1.1f);
    game().ads.FinishShow(true);  // a stray late event changes nothing
    EXPECT_EQ(got, c.calls);
    EXPECT_EQ(failed, c.failedToShow);
    // The event counts ads that were put up, not rewards paid: the closed and the failed rows
    // expect one as well.
    EXPECT_EQ(game().analytics.Named("ad_reward").size(), static_cast<std::size_t>(c.adRewardEvents));
    EXPECT_EQ(Calls("Show REWARDED").size(), c.answer == Answer::None ? 0u : 1u) << "removed and staging show nothing";
  }
}

// Walks one timeline in which hidden counts callbacks and the "Show INTER" calls count ads. A
// suppressed request raises only the first number, so the two together tell a shown ad from a
// skipped one.
TEST_F(Services, InterstitialsKeepTheirSpacingAndEveryCallbackRunsOnce) {
  Compose();
  Start();
  AllLoaded();
  int hidden = 0;
  ServiceManager::ShowInter([&] { ++hidden; });
  EXPECT_EQ(hidden, 0) << "shown: the caller waits for the close";
  game().ads.FinishShow();
  game().ads.FinishShow();  // a second hidden event must not call again
  EXPECT_EQ(hidden, 1);

  Step(10.f);
  ServiceManager::ShowInter([&] { ++hidden; });
  EXPECT_EQ(hidden, 2) << "10 s later: suppressed, the caller carries on at once";
  EXPECT_EQ(Calls("Show INTER").size(), 1u);

  // 10 + 36.5 = 46.5 s since the first ad, just over the 46 s spacing. The suppressed request in
  // between did not restart the wait.
  Step(36.5f);  // 46.5 s after the first
  ServiceManager::ShowInter([&] { ++hidden; });
  EXPECT_EQ(Calls("Show INTER").size(), 2u);
  game().ads.FailShow();  // fails to display: the caller still hears once
  game().ads.FailShow();
  EXPECT_EQ(hidden, 3);

  // Accepting an offer (or unlocking with a rewarded ad) pushes the next one 46 s away.
  Step(47.f);
  // The 47 s before this call already allow another ad, so the refusal 45 s later can only come
  // from this reset. The 1.5 s after that bring the wait to 46.5 s.
  ServiceManager::SetCounterInter();
  Step(45.f);
  ServiceManager::ShowInter([&] { ++hidden; });
  EXPECT_EQ(hidden, 4);
  EXPECT_EQ(Calls("Show INTER").size(), 2u);
  Step(1.5f);
  ServiceManager::ShowInter();  // no callback given
  EXPECT_EQ(Calls("Show INTER").size(), 3u);
  // Three ads were asked of the network, including the one that failed to display. The two
  // suppressed requests add neither an event nor a count.
  EXPECT_EQ(game().analytics.Named("ad_inter").size(), 3u);
  EXPECT_EQ(ServiceManager::counters().interstitialsShown, 3);
}

TEST_F(Services, FormatsStartInOrderAndFailedLoadsBackOff) {
  Compose();
  Start();
  EXPECT_EQ(game().ads.calls().front(), "Initialize house-sdk");
  // Set before the network comes up, so that the very first interstitial load fails and the
  // recorded gaps start at the shortest wait.
  game().ads.fill[static_cast<int>(AdFormat::Interstitial)] = false;
  game().ads.FinishInit();
  EXPECT_EQ(game().ads.calls().back(), "Load APPOPEN house-android-appopen") << "app-open ads start at once";
  Step(2.9f);
  EXPECT_TRUE(Calls("Load BANNER").empty());

  // Every interstitial load fails: the next try waits 2, 4, 8, 16, 32, 64 s, then 64 s for ever.
  std::vector<float> at;
  std::size_t seen = 0;
  // Nine loads give eight gaps, which add up to 2 + 4 + 8 + 16 + 32 + 3 x 64 = 254 s, or 5080
  // frames. The cap of 6000 frames ends the loop if retries stop coming.
  for (int frame = 0; frame < 6000 && at.size() < 9; ++frame) {
    // One frame at a time, so each load is stamped with the frame in which it appeared.
    engine->RunFrames(1, kDt);
    if (Calls("Load INTER").size() != seen) {
      seen = Calls("Load INTER").size();
      at.push_back(Time::unscaledTime);
    }
  }
  // Keeps the first four loads, before retries repeat a format. The search for a space starts at
  // index 5, after "Load ", so "Load APPOPEN house-android-appopen" is cut to "Load APPOPEN".
  std::vector<std::string> loads;
  for (const auto& c : game().ads.calls())
    if (c.rfind("Load", 0) == 0 && loads.size() < 4) loads.push_back(c.substr(0, c.find(' ', 5)));
  EXPECT_EQ(loads, (std::vector<std::string>{"Load APPOPEN", "Load BANNER", "Load INTER", "Load REWARDED"}));
  ASSERT_EQ(at.size(), 9u);
  const float expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  // The tolerance is a little over two frames, since both the failure and the retry are noticed
  // only on frame boundaries.
  for (std::size_t i = 0; i + 1 < at.size(); ++i) EXPECT_NEAR(at[i + 1] - at[i], expected[i], 0.11f) << "retry " << i;

  // A load that fills starts the count again.
  game().ads.fill[static_cast<int>(AdFormat::Interstitial)] = true;
  // The loop stopped at the ninth failed load, whose retry is due 64 s later. This step runs just
  // past it, so that retry is the load that fills.
  Step(64.1f);
  ASSERT_NE(dynamic_cast<MediationAds*>(ServiceManager::ads()), nullptr);
  EXPECT_EQ(dynamic_cast<MediationAds*>(ServiceManager::ads())->interstitialRetryAttempt, 0);
  EXPECT_TRUE(ServiceManager::IsInterReady());
}

// The development build stands for removed ads here and also grants a starting credit in both
// currencies.
TEST_F(Services, RemovedAdsStartOnlyRewardedAdsAndShowNone) {
  ServiceManager::developmentBuild = true;
  Compose();
  Start();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), ServiceManager::kDevelopmentCredit);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), ServiceManager::kDevelopmentCredit);
  AllLoaded();
  std::vector<std::string> loads;
  for (const auto& c : game().ads.calls())
    if (c.rfind("Load", 0) == 0) loads.push_back(c);
  EXPECT_EQ(loads, (std::vector<std::string>{"Load REWARDED house-android-rewarded"}));
  int hidden = 0;
  ServiceManager::ShowInter([&] { ++hidden; });
  // Although no ad is shown, the callback still runs at once, so a caller that waits for it to
  // continue is not left hanging.
  EXPECT_EQ(hidden, 1);
  EXPECT_TRUE(Calls("Show").empty());

  // A second start of a development build tops up, never past the credit (no wrap-around).
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -5);
  ServiceManager::Reset();
  ServiceManager::developmentBuild = true;
  CreateObject("Again")->AddComponent<ServiceManager>()->Init();
  // Coin stood 5 below the credit and receives one whole credit more, which gives 2 x credit - 5.
  // Gem stood exactly at the credit and receives nothing.
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 2 * ServiceManager::kDevelopmentCredit - 5);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), ServiceManager::kDevelopmentCredit);
}

TEST_F(Services, PaidImpressionsBecomeAnEventAndAnAttributionReport) {
  Compose();
  Start();
  AllLoaded();
  // The ad is not closed in this test: both reports are expected as soon as it is shown.
  ServiceManager::ShowInter();
  auto sent = game().analytics.Named("ad_impression");
  ASSERT_EQ(sent.size(), 1u);
  // Compares the whole list, so a parameter that is missing, added, renamed or moved fails the
  // test.
  EXPECT_EQ(sent[0].params, (std::vector<AnalyticsParam>{{"ad_platform", ServiceManager::kAdPlatform},
                                                         {"ad_source", "Scripted"},
                                                         {"ad_unit_name", "house-android-inter"},
                                                         {"ad_format", "INTER"},
                                                         {"value", 0.01},
                                                         {"currency", "USD"},
                                                         {"test_data", 1}}));
  // The same impression must reach attribution once, with the same amount, network and ad unit as
  // the event, and marked as test data.
  ASSERT_EQ(game().attribution.revenue.size(), 1u);
  const AdRevenueReport& r = game().attribution.revenue[0];
  EXPECT_EQ(r.source, ServiceManager::kAdPlatform);
  EXPECT_DOUBLE_EQ(r.revenue, 0.01);
  EXPECT_EQ(r.currency, "USD");
  EXPECT_EQ(r.network, "Scripted");
  EXPECT_EQ(r.adUnit, "house-android-inter");
  EXPECT_TRUE(r.isTestData);
}

TEST_F(Services, EventsWaitInOrderUntilTheCheckAnswersOnTheMainThread) {
  game().analytics.deferCheck = true;
  Compose(false);
  // Logged before any ServiceManager component exists. The queue is static, so the event is kept
  // through Start and stays ahead of the later ones.
  ServiceManager::TryLog("first");
  Start();  // asks for the check; the answer has not come
  ServiceManager::TryLog("second", "n", 2);
  ServiceManager::TryLog("third", "map", "room");
  Step(0.5f);
  EXPECT_TRUE(game().analytics.events.empty());
  EXPECT_EQ(ServiceManager::QueuedEvents(), 3u);

  // The answer comes from a worker thread; it is applied on the main thread, in the next frame.
  std::thread worker([&] { game().analytics.FinishCheck(); });
  // Joining first means FinishCheck has fully returned, so the unchanged count below shows that
  // the answer is waiting for a frame and not that the thread is slow.
  worker.join();
  EXPECT_EQ(ServiceManager::QueuedEvents(), 3u) << "the worker thread does not touch the queue";
  engine->RunFrames(1, kDt);
  std::vector<std::string> names;
  for (const auto& e : game().analytics.events) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(ServiceManager::QueuedEvents(), 0u);
  // TryLog also returns true for an event that is merely queued, so the next check looks at the
  // event list itself.
  EXPECT_TRUE(ServiceManager::TryLog("fourth"));
  EXPECT_EQ(game().analytics.events.back().name, "fourth") << "sent at once once ready";
}

TEST_F(Services, AFailedCheckDropsEveryEvent) {
  game().analytics.deferCheck = true;
  // The check will answer, but with a failure. Both switches are set before Start asks for it.
  game().analytics.dependenciesOk = false;
  Compose(false);
  Start();
  // True means accepted into the queue, not delivered; this event is lost once the answer arrives.
  EXPECT_TRUE(ServiceManager::TryLog("waiting"));
  game().analytics.FinishCheck();
  engine->RunFrames(1, kDt);
  EXPECT_TRUE(ServiceManager::FailedInitAnalytics());
  EXPECT_FALSE(ServiceManager::TryLog("later"));
  EXPECT_EQ(ServiceManager::QueuedEvents(), 0u);
  EXPECT_TRUE(game().analytics.events.empty());
  // One is "waiting", thrown out of the queue by the failed check; the other is "later", refused
  // on arrival.
  EXPECT_EQ(ServiceManager::counters().eventsDropped, 2);
}

TEST_F(Services, AppOpenAdAfterThreeSecondsOnResumeAndOnTheBackQuoteKey) {
  Compose();
  Start();
  auto* c = CreateObject("AppOpen")->AddComponent<AppOpenAdController>();
  c->isShowAoA = true;
  game().ads.FinishInit();
  // 2.9 s and then 0.2 s put the two checks on either side of the 3 s mark.
  Step(2.9f);
  EXPECT_TRUE(Calls("Show APPOPEN").empty());
  Step(0.2f);
  ASSERT_EQ(Calls("Show APPOPEN").size(), 1u);
  EXPECT_FALSE(ServiceManager::ads()->IsAppOpenAdsReady()) << "not while one is showing";
  // The showing ad has to be finished before another can be shown, so each step of this test ends
  // with this call.
  game().ads.FinishShow();

  // No frame runs between the resume and the check, so the controller has to react to the pause
  // change itself.
  engine->SetPaused(true);
  engine->SetPaused(false);
  EXPECT_EQ(Calls("Show APPOPEN").size(), 2u) << "back from the background";
  game().ads.FinishShow();

  InputEvent key;
  key.type = InputEvent::Type::KeyDown;
  key.key = Key::BackQuote;
  Input::QueueEvent(key);
  engine->RunFrames(1, kDt);
  EXPECT_EQ(Calls("Show APPOPEN").size(), 3u) << "the back-quote key";
  game().ads.FinishShow();

  // The flag is cleared on a running controller, so it has to be read at each resume and not just
  // once at start.
  c->isShowAoA = false;
  engine->SetPaused(true);
  engine->SetPaused(false);
  EXPECT_EQ(Calls("Show APPOPEN").size(), 3u) << "switched off";
}

}  // namespace

namespace {

// A broken ad configuration is named with its place; ads start on the built-in values.
TEST(AdConfigTest, ABrokenFileIsNamedAndTheDefaultsStand) {
  const auto roots = AssetDatabase::Roots();
  const std::string dir = rbtest::ScratchDir("ad-config");
  std::filesystem::create_directories(dir + "/services");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is loaded. The rewarded fill rate holds a string where a number belongs.
  std::ofstream(dir + "/services/ad_config.json")
      << R"({"type": "AdConfig", "house": {"fillRate": {"rewarded": "full"}}})";
  // The scratch folder goes first so that its file is found ahead of the real one, while the real
  // roots stay available for everything else.
  std::vector<std::string> with{dir};
  with.insert(with.end(), roots.begin(), roots.end());
  AssetDatabase::SetRoots(with);
  // Drops a configuration cached by earlier code, which would otherwise be returned without
  // reading the broken file. It is forgotten again below so that later tests load the real one.
  AssetDatabase::Forget(AdConfig::kPath);
  std::string logged;
  Log::SetListener([&](LogLevel level, const std::string& m) {
    if (level == LogLevel::Error) logged = m;
  });
  auto config = AdConfig::Load();
  // The listener writes to a local string and the roots are process-wide, so both are put back
  // before the first ASSERT, which could leave the test early.
  Log::SetListener(nullptr);
  AssetDatabase::SetRoots(roots);
  AssetDatabase::Forget(AdConfig::kPath);
  ASSERT_NE(config, nullptr);
  EXPECT_FLOAT_EQ(config->house.fillRate.rewarded, 1.f);
  EXPECT_NE(logged.find("services/ad_config.json"), std::string::npos) << logged;
  EXPECT_NE(logged.find("/house/fillRate/rewarded"), std::string::npos) << logged;
}

}  // namespace
