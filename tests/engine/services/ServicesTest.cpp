/*
 * Checks the analytics, attribution, ad and consent services without any network access. The file
 * sinks are tested by reading their JSON lines back. The ad networks are driven by hand, through
 * Tick with a fixed time step or through explicit Finish calls, while AdLog turns their callbacks
 * into strings that are compared in order. Consent answers are kept in a scratch Prefs database,
 * so a second object can stand for the next run.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "engine/prefs/Prefs.h"
#include "engine/services/Analytics.h"
#include "engine/services/Attribution.h"
#include "engine/services/Consent.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/services/ScriptedAdNetwork.h"

using namespace rb;
using nlohmann::ordered_json;

namespace {

// A broken or half-written line throws and fails the calling test. The ordered JSON type keeps the
// keys as written, which the comparison of dumped text depends on.
std::vector<ordered_json> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<ordered_json> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(ordered_json::parse(line));  // throws on a bad line
  return out;
}

TEST(AnalyticsFileSink, WritesOneExactJsonLinePerEventAndAppends) {
  // The test does not create the "sub" folder, so the sink has to do it.
  std::string path = rbtest::ScratchDir("analytics") + "/sub/analytics.jsonl";
  {
    // The inner scope destroys this sink before a second one opens the same path, as two runs of a
    // program would.
    AnalyticsFileSink sink(path);
    EXPECT_FALSE(sink.LogEvent("early"));  // not before the dependency check
    bool ok = false;
    sink.CheckDependencies([&](bool good, const std::string&) { ok = good; });
    // The callback has to run within the call, because the result is used right away.
    ASSERT_TRUE(ok);
    EXPECT_TRUE(sink.LogEvent("ad_impression", {{"ad_platform", "House"},
                                                {"value", 0.0125},
                                                {"ad_format", "INTER"},
                                                {"count", 3},
                                                {"currency", "USD"}}));
    // The quotes and the newline have to be escaped. A raw newline would split the event over two
    // lines and ReadLines would throw.
    EXPECT_TRUE(sink.LogEvent("no \"params\"\n"));
    // The bytes ff and fe cannot occur in UTF-8, and the JSON library by default throws when it
    // writes such text. The event must still be logged, and only the part before them is compared
    // later.
    EXPECT_TRUE(sink.LogEvent("bad utf8", {{"text", std::string("ok \xff\xfe end")}}));
    // Each line is on disk before the next call (a crash loses nothing logged).
    EXPECT_EQ(ReadLines(path).size(), 3u);
  }
  {
    AnalyticsFileSink again(path);
    // The check is needed even when nobody wants the result, so a null callback has to be
    // accepted.
    again.CheckDependencies(nullptr);
    // 2 to the power of 40 does not fit in 32 bits, so it would come back changed if the value
    // were narrowed on the way.
    EXPECT_TRUE(again.LogEvent("second_run", {{"coins", std::int64_t{1} << 40}}));
  }
  auto lines = ReadLines(path);
  // Three lines from the first sink and one from the second: the refused "early" event left
  // nothing, and reopening did not truncate the file.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["event"], "ad_impression");
  // Parameters keep their order and their types.
  EXPECT_EQ(lines[0]["params"].dump(),
            R"({"ad_platform":"House","value":0.0125,"ad_format":"INTER","count":3,"currency":"USD"})");
  EXPECT_TRUE(lines[0]["time"].is_number());
  EXPECT_EQ(lines[1]["event"], "no \"params\"\n");
  EXPECT_TRUE(lines[1]["params"].empty());
  EXPECT_EQ(lines[2]["params"]["text"].get<std::string>().substr(0, 3), "ok ");
  EXPECT_EQ(lines[3]["params"]["coins"].get<std::int64_t>(), std::int64_t{1} << 40);
}

TEST(AnalyticsFileSink, UnwritableFileFailsTheCheck) {
  std::string dir = rbtest::ScratchDir("analytics-bad");
  AnalyticsFileSink sink(dir);  // a directory cannot be appended to
  // Two flags tell a check that reported failure from one that never called back.
  bool called = false, ok = true;
  sink.CheckDependencies([&](bool good, const std::string& status) {
    called = true;
    ok = good;
    EXPECT_NE(status.find(dir), std::string::npos);
  });
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(sink.LogEvent("x"));
}

TEST(AttributionFileSink, WritesRevenueReports) {
  std::string path = rbtest::ScratchDir("attribution") + "/attribution.jsonl";
  {
    AttributionFileSink sink(path);
    // No dependency check comes first here. The fields are, in order, source, revenue, currency,
    // network, ad unit and placement, as the checks below read them.
    EXPECT_TRUE(sink.ReportAdRevenue({"house_platform", 0.02, "USD", "House", "rewarded-unit", "spin"}));
    EXPECT_TRUE(sink.TrackEvent("first_open"));
  }
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["kind"], "ad_revenue");
  EXPECT_EQ(lines[0]["source"], "house_platform");
  EXPECT_DOUBLE_EQ(lines[0]["revenue"].get<double>(), 0.02);
  EXPECT_EQ(lines[0]["currency"], "USD");
  EXPECT_EQ(lines[0]["network"], "House");
  EXPECT_EQ(lines[0]["adUnit"], "rewarded-unit");
  EXPECT_EQ(lines[0]["placement"], "spin");
  EXPECT_EQ(lines[1]["event"], "first_open");
}

// Records the events a network raises, in order.
struct AdLog {
  std::vector<std::string> events;
  // The callbacks keep a pointer to this log, so it must stay at the same address for as long as
  // the network may call them. The format's name is copied into each one.
  AdCallbacks For(AdFormat f) {
    std::string n = AdFormatName(f);
    AdCallbacks c;
    c.onLoaded = [this, n](const AdInfo&) { events.push_back(n + " loaded"); };
    c.onLoadFailed = [this, n](const std::string&, const AdError& e) {
      events.push_back(n + " loadFailed " + std::to_string(e.code));
    };
    c.onDisplayed = [this, n](const AdInfo&) { events.push_back(n + " displayed"); };
    c.onDisplayFailed = [this, n](const AdInfo&, const AdError&) { events.push_back(n + " displayFailed"); };
    c.onHidden = [this, n](const AdInfo&) { events.push_back(n + " hidden"); };
    c.onReceivedReward = [this, n](const AdInfo&) { events.push_back(n + " reward"); };
    c.onRevenuePaid = [this, n](const AdInfo& i) {
      // The word "test" is added only if the ad is marked as test data and its revenue is above 0,
      // so one expected string covers both.
      events.push_back(n + " revenue" + (i.isTestData && i.revenue > 0 ? " test" : ""));
    };
    return c;
  }
  // Returns the events and empties the list, so each comparison sees only what happened since the
  // last one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

// The tests change cfg before Start, which passes it to the network. Later changes go through
// net->config(). Events raised by Show or Close are read after another Tick, which is why many
// tests call net->Tick(0.f) before they look at the log.
class HouseAds : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg.seed = 42;
    cfg.initLatency = 0.5f;
    // The per-format arrays follow the order banner, interstitial, rewarded, app open, so only the
    // banner loads in 0.5 s.
    cfg.loadLatency = {0.5f, 1.f, 1.f, 1.f};
    cfg.interstitialCloseDelay = 2.f;
    cfg.rewardedWatchSeconds = 3.f;
  }
  // Replaces any earlier network and ticks for exactly initLatency, so the network is ready when
  // this returns.
  void Start() {
    net = std::make_unique<HouseAdNetwork>(cfg);
    for (int i = 0; i < kAdFormatCount; ++i) net->SetCallbacks(AdFormat(i), log.For(AdFormat(i)));
    net->Initialize("key", [this] { initialized = true; });
    Tick(0.5f);
  }
  void Tick(float seconds, float step = 0.25f) {
    // The small margin prevents an extra step when rounding leaves t just below the target: 0.75 s
    // in steps of 0.25 s makes 3 calls.
    for (float t = 0; t < seconds - 1e-4f; t += step) net->Tick(step);
  }
  HouseAdConfig cfg;
  std::unique_ptr<HouseAdNetwork> net;
  AdLog log;
  bool initialized = false;
};

TEST_F(HouseAds, LoadsAfterTheirLatencyAndLoadsBeforeInitFail) {
  net = std::make_unique<HouseAdNetwork>(cfg);
  net->SetCallbacks(AdFormat::Interstitial, log.For(AdFormat::Interstitial));
  net->Load(AdFormat::Interstitial, "inter");
  // A tick of no length passes on the waiting failure without moving the time.
  net->Tick(0.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER loadFailed " + std::to_string(kAdErrorNotInitialized)}));

  Start();
  EXPECT_TRUE(initialized);
  net->Load(AdFormat::Interstitial, "inter");
  net->Load(AdFormat::Interstitial, "inter");  // a second load while loading changes nothing
  // 0.75 s is short of the 1 s latency, and the next 0.25 s completes it. A single "loaded" event
  // then shows that the second Load started nothing of its own.
  Tick(0.75f);
  EXPECT_FALSE(net->IsReady(AdFormat::Interstitial));
  EXPECT_TRUE(log.Take().empty());
  Tick(0.25f);
  EXPECT_TRUE(net->IsReady(AdFormat::Interstitial));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER loaded"}));
}

TEST_F(HouseAds, FillRateDecidesLoads) {
  // Interstitials never fill and rewarded ads fill half of the time.
  cfg.fillRate = {1.f, 0.f, 0.5f, 1.f};
  Start();
  net->Load(AdFormat::Interstitial, "inter");
  Tick(1.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER loadFailed " + std::to_string(kAdErrorNoFill)}));
  EXPECT_FALSE(net->IsReady(AdFormat::Interstitial));

  int filled = 0;
  const int tries = 400;
  for (int i = 0; i < tries; ++i) {
    net->Load(AdFormat::Rewarded, "rw");
    // A single step of 1 s covers the whole load latency, which keeps 400 rounds short.
    Tick(1.f, 1.f);
    if (net->IsReady(AdFormat::Rewarded)) {
      ++filled;
      net->Show(AdFormat::Rewarded);
      net->Close();  // use it up so the next load starts
      net->Tick(0.f);
    }
  }
  // The expected count is 200 and the bounds are 160 and 240, four standard deviations away. The
  // fixed seed in the fixture makes the result the same on each run.
  EXPECT_GT(filled, tries * 4 / 10);
  EXPECT_LT(filled, tries * 6 / 10);
}

TEST_F(HouseAds, InterstitialCloseButtonWaitsThenHides) {
  Start();
  // Nothing is loaded yet, so the request ends in a display failure and does not wait for an ad.
  net->Show(AdFormat::Interstitial);
  net->Tick(0.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER displayFailed"}));

  net->Load(AdFormat::Interstitial, "inter");
  Tick(1.f);
  log.Take();
  net->Show(AdFormat::Interstitial, "room_change");
  EXPECT_TRUE(net->IsShowing());
  EXPECT_FALSE(net->showing().canClose);
  net->Tick(0.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER displayed", "INTER revenue test"}));
  Tick(1.f);
  // The close delay of 2 s minus the 1 s that has passed leaves 1 s.
  EXPECT_FLOAT_EQ(net->showing().timeLeft, 1.f);
  net->Close();  // too early: no close button yet
  EXPECT_TRUE(net->IsShowing());
  Tick(1.f);
  EXPECT_TRUE(net->showing().canClose);
  net->Close();
  EXPECT_FALSE(net->IsShowing());
  EXPECT_FALSE(net->IsReady(AdFormat::Interstitial));  // used up
  net->Tick(0.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER hidden"}));
}

TEST_F(HouseAds, RewardOnlyAfterWatchingAndAutoCloseForHeadlessRuns) {
  Start();
  net->Load(AdFormat::Rewarded, "rw");
  Tick(1.f);
  net->Show(AdFormat::Rewarded);
  Tick(1.f);
  // Only 1 of the 3 seconds was watched. Unlike an interstitial, a rewarded ad can be closed
  // early, at the price of the reward.
  net->Close();  // left early
  net->Tick(0.f);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"REWARDED loaded", "REWARDED displayed", "REWARDED revenue test", "REWARDED hidden"}));

  // Changed on the running network. The ad must be watched for 3 s and closes by itself at 4 s, so
  // the checks in between can see the reward earned while the ad is still up.
  net->config().autoCloseAfter = 4.f;
  net->Load(AdFormat::Rewarded, "rw");
  Tick(1.f);
  net->Show(AdFormat::Rewarded);
  Tick(3.f);
  EXPECT_TRUE(net->showing().rewardEarned);
  EXPECT_TRUE(net->IsShowing());
  Tick(1.f);
  EXPECT_FALSE(net->IsShowing());
  net->Tick(0.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"REWARDED loaded", "REWARDED displayed", "REWARDED revenue test",
                                                  "REWARDED reward", "REWARDED hidden"}));
}

TEST_F(HouseAds, BannerAskedForBeforeItLoadsAppearsWhenLoaded) {
  Start();
  // The request to show is remembered, so no second Show is needed once the load is done.
  net->Show(AdFormat::Banner);
  net->Load(AdFormat::Banner, "banner");
  EXPECT_FALSE(net->bannerVisible());
  Tick(0.5f);
  EXPECT_TRUE(net->bannerVisible());
  net->Tick(0.f);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"BANNER loaded", "BANNER displayed", "BANNER revenue test"}));
  net->Hide(AdFormat::Banner);
  EXPECT_FALSE(net->bannerVisible());
  EXPECT_FALSE(net->IsShowing());  // a banner is not a full-screen ad
}

// Each Finish call lets one waiting step complete, and its callbacks arrive without a Tick.
TEST(ScriptedServices, DoNothingUntilTheTestSaysSo) {
  ScriptedAdNetwork net;
  AdLog log;
  net.SetCallbacks(AdFormat::Rewarded, log.For(AdFormat::Rewarded));
  bool init = false;
  net.Initialize("k", [&] { init = true; });
  EXPECT_FALSE(init);
  net.FinishInit();
  EXPECT_TRUE(init);
  net.Load(AdFormat::Rewarded, "rw");
  EXPECT_TRUE(net.IsLoading(AdFormat::Rewarded));
  net.FinishLoad(AdFormat::Rewarded, false);
  net.Load(AdFormat::Rewarded, "rw");
  net.FinishLoad(AdFormat::Rewarded, true);
  net.Show(AdFormat::Rewarded, "spin");
  // The request is recorded in calls() although it fails, and its failure comes before the events
  // that FinishShow raises for the first ad.
  net.Show(AdFormat::Rewarded, "again");  // one full-screen ad at a time
  net.FinishShow(true);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"REWARDED loadFailed 204", "REWARDED loaded", "REWARDED displayed",
                                                  "REWARDED revenue test", "REWARDED displayFailed",
                                                  "REWARDED reward", "REWARDED hidden"}));
  EXPECT_EQ(net.calls(), (std::vector<std::string>{"Initialize k", "Load REWARDED rw", "Load REWARDED rw",
                                                   "Show REWARDED spin", "Show REWARDED again"}));

  MemoryAnalytics analytics;
  // The result is held back until FinishCheck, so the test can try to log while the check is still
  // open.
  analytics.deferCheck = true;
  analytics.dependenciesOk = false;
  std::string status;
  analytics.CheckDependencies([&](bool, const std::string& s) { status = s; });
  EXPECT_FALSE(analytics.LogEvent("queued?"));
  analytics.FinishCheck();
  EXPECT_EQ(status, "UnavailableMissing");
  EXPECT_FALSE(analytics.IsReady());
  analytics.dependenciesOk = true;
  analytics.deferCheck = false;
  analytics.CheckDependencies(nullptr);
  EXPECT_TRUE(analytics.LogEvent("weaponTime", {{"name", "Pistol"}, {"time", 12}}));
  ASSERT_EQ(analytics.Named("weaponTime").size(), 1u);
  // The weapon event is the first in the list, so the refused one was dropped and not kept for
  // later.
  EXPECT_EQ(analytics.events[0].params[1], AnalyticsParam("time", 12));
}

TEST(LocalConsent, AnswerIsStoredAndRemembered) {
  // LocalConsent keeps its answer in Prefs, so the database has to be open before the first object
  // is used. A scratch folder keeps real settings out of it.
  Prefs::Open(rbtest::ScratchDir("consent") + "/prefs.sqlite");
  {
    LocalConsent c;
    EXPECT_EQ(c.Status(), ConsentStatus::Unknown);
    std::string err = "unset";
    c.LoadForm([&](const std::string& e) { err = e; });
    EXPECT_FALSE(err.empty());  // not before the information update
    c.RequestInfoUpdate({DebugGeography::EEA, {"test-device"}, false}, [&](const std::string& e) { err = e; });
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(c.Status(), ConsentStatus::Required);
    ASSERT_TRUE(c.IsFormAvailable());
    c.LoadForm(nullptr);
    bool dismissed = false;
    c.ShowForm([&](const std::string& e) { dismissed = e.empty(); });
    EXPECT_TRUE(c.formShowing());
    // A refusal is an answer too: it closes the form and calls the dismissal callback.
    c.Answer(false);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(c.formShowing());
    EXPECT_FALSE(c.PersonalisedAdsAllowed());
  }
  LocalConsent next;  // the next run
  next.RequestInfoUpdate({DebugGeography::EEA, {}, false}, nullptr);
  // Obtained means that the question was answered, not that the user agreed, so personalised ads
  // stay off after the refusal.
  EXPECT_EQ(next.Status(), ConsentStatus::Obtained);
  EXPECT_FALSE(next.PersonalisedAdsAllowed());
  // With the stored answer gone, the region alone decides: outside the EEA no consent is needed
  // and personalised ads are allowed.
  next.Reset();
  next.RequestInfoUpdate({DebugGeography::NotEEA, {}, false}, nullptr);
  EXPECT_EQ(next.Status(), ConsentStatus::NotRequired);
  EXPECT_TRUE(next.PersonalisedAdsAllowed());
  Prefs::Close();
}

}  // namespace

namespace {

TEST_F(HouseAds, ConfiguredFailuresAndScriptAnswersReachEveryPath) {
  // The second entry makes the first two interstitial loads fail and the third one fill. The last
  // entry of failDisplay hits app open ads.
  cfg.failFirstLoads = {0, 2, 0, 0};
  cfg.failDisplay = {false, false, false, true};
  Start();
  net->Load(AdFormat::Interstitial, "inter");
  net->Load(AdFormat::AppOpen, "aoa");
  Tick(1.f);
  net->Load(AdFormat::Interstitial, "inter");
  Tick(1.f);
  net->Load(AdFormat::Interstitial, "inter");
  Tick(1.f);
  EXPECT_TRUE(net->IsReady(AdFormat::Interstitial)) << "fills after the two configured failures";
  net->Show(AdFormat::AppOpen);
  Tick(0.25f);
  EXPECT_FALSE(net->IsShowing());
  EXPECT_FALSE(net->IsReady(AdFormat::AppOpen)) << "a failed display uses the ad up";
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"INTER loadFailed 204", "APPOPEN loaded", "INTER loadFailed 204",
                                                  "INTER loaded", "APPOPEN displayFailed"}));

  // A script closes an interstitial before its countdown; a rewarded ad watched pays first.
  EXPECT_FALSE(net->Answer(AdAnswer::Close)) << "nothing is up";
  net->Show(AdFormat::Interstitial);
  // A scripted answer skips the 2 s countdown that makes Close do nothing this early.
  EXPECT_TRUE(net->Answer(AdAnswer::Close));
  net->Load(AdFormat::Rewarded, "rw");
  Tick(1.f);
  net->Show(AdFormat::Rewarded);
  // Watching to the end is simulated at once, so the reward must come before the ad is hidden
  // without 3 s of ticks.
  EXPECT_TRUE(net->Answer(AdAnswer::Watch));
  Tick(1.f);
  net->Load(AdFormat::Rewarded, "rw");
  Tick(1.f);
  net->Show(AdFormat::Rewarded);
  // The failure comes while the ad is already up, so "displayed" and the revenue are logged first,
  // and displayFailed takes the place of "hidden".
  EXPECT_TRUE(net->Answer(AdAnswer::Fail));
  Tick(0.25f);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"INTER displayed", "INTER revenue test", "INTER hidden", "REWARDED loaded",
                                      "REWARDED displayed", "REWARDED revenue test", "REWARDED reward",
                                      "REWARDED hidden", "REWARDED loaded", "REWARDED displayed",
                                      "REWARDED revenue test", "REWARDED displayFailed"}));
}

TEST(JsonLinesFile, AFullDiskKeepsLinesAndLogsOnce) {
  // On Linux this device can be opened but has no room for data, so the failure shows up in the
  // writing and not in the opening.
  AttributionFileSink sink("/dev/full");  // every write fails with "no space left"
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(sink.TrackEvent("kept " + std::to_string(i)));
  std::string path = rbtest::ScratchDir("jsonl") + "/lines.jsonl";
  JsonLinesFile file(path, "Test");
  EXPECT_TRUE(file.Write("{\"a\":1}\n"));
  EXPECT_EQ(file.unwritten(), 0u);
  // The line is read back while the file object is still alive, so Write must have flushed it.
  EXPECT_EQ(ReadLines(path).size(), 1u);
  JsonLinesFile full("/dev/full", "Test");
  // Buffered output fails only when it is flushed, so each Write has to flush to be able to return
  // false here.
  EXPECT_FALSE(full.Write("{\"b\":1}\n"));
  EXPECT_FALSE(full.Write("{\"b\":2}\n"));
  EXPECT_EQ(full.unwritten(), 2u) << "nothing is thrown away while it waits for space";
}

TEST(AnalyticsFileSink, DependencyCheckSwitchedOffByConfiguration) {
  AnalyticsFileSink sink(rbtest::ScratchDir("analytics-off") + "/analytics.jsonl");
  // The path itself could be written to, so the failure has to come from this flag.
  sink.failDependencyCheck = true;
  // Starts as true, so a false value below shows that the callback ran.
  bool ok = true;
  sink.CheckDependencies([&](bool good, const std::string&) { ok = good; });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(sink.IsReady());
  EXPECT_FALSE(sink.LogEvent("x"));
}

}  // namespace
