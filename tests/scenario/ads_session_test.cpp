// A first start played as a script: the consent form, the app-open ad, interstitials on weapon
// changes with their 46 s spacing, and a locked weapon paid for with a rewarded ad that is first
// closed early and then watched. The ads are scripted; the rest is the game.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/Consent.h"
#include "tests/scenario/ScriptSession.h"

namespace {

TEST(AdsSession, FirstStartConsentInterstitialSpacingAndARewardedUnlock) {
  rbtest::ScriptSession s("ads-session", false, [](rbtest::TestGame& g) {
    g.ads.autoInit = true;
    g.ads.autoLoad = true;
    g.configure = [](rb::GameConfig& c) { c.askConsent = true; };
  });
  s.Play({{"seed", 1},
          {"commands",
           {{{"load", 0}},
            {{"frames", 3}},
            {{"consent", "decline"}},
            {{"wait", 3.5}},  // the app-open ad, 3 s after start
            {{"dump", "start.json"}},
            {{"ad", "close"}},
            {{"load", 1}},
            {{"weapon", "Pistol"}},
            {{"weapon", "Shotgun"}},  // leaving the pistol asks for an interstitial
            {{"ad", "watch"}},
            {{"wait", 10.0}},
            {{"weapon", "Pistol"}},   // 10 s later: suppressed
            {{"own", {"Piercer"}}},   // owned, yet it asks for an ad each time it is picked
            {{"weapon", "Piercer"}},  // a rewarded ad
            {{"ad", "close"}},        // closed early: stays locked
            {{"weapon", "Piercer"}},
            {{"ad", "watch"}},
            {{"dump", "end.json"}}}}});
  auto start = nlohmann::json::parse(std::ifstream(s.out + "/start.json"));
  EXPECT_EQ(start["ads"]["appOpenShown"], 1);
  EXPECT_TRUE(start["ads"]["showing"].get<bool>());
  EXPECT_EQ(s.store.GetInt(rb::LocalConsent::kStatusKey), static_cast<int>(rb::ConsentStatus::Obtained));
  EXPECT_EQ(s.store.GetInt(rb::LocalConsent::kAnswerKey, -1), 0);
  EXPECT_FALSE(s.game.ads.personalised()) << "the answer is respected";

  auto end = s.Dump();
  EXPECT_EQ(end["currentWeapon"], "Piercer");
  EXPECT_EQ(end["ads"]["interstitialsShown"], 1);
  EXPECT_GE(end["ads"]["interstitialsSkipped"], 1);
  EXPECT_EQ(end["ads"]["rewardedShown"], 2);
  EXPECT_EQ(end["ads"]["rewardsPaid"], 1);
  EXPECT_EQ(end["ads"]["rewardsNotPaid"], 1);
  EXPECT_EQ(end["analytics"]["queuedEvents"], 0);
  EXPECT_EQ(s.analytics.Named("ad_inter").size(), 1u);
  EXPECT_EQ(s.analytics.Named("ad_reward").size(), 2u);
  // App-open, interstitial and two rewarded impressions (the banner shows in rooms too).
  EXPECT_GE(s.analytics.Named("ad_impression").size(), 4u);
  EXPECT_EQ(s.analytics.Named("ad_impression").size(), s.game.attribution.revenue.size());

  // An answer with nothing up is an error naming the command.
  try {
    s.Play({{"commands", {{{"ad", "watch"}}}}});
    ADD_FAILURE() << "expected an error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("/commands/0/ad"), std::string::npos) << e.what();
  }
}

}  // namespace
