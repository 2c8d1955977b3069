// The screens the services draw: the consent form on first start (its answer stored, respected
// and not asked again) and the house interstitial with its countdown close and the banner strip.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenStack.h"
#include "game/services/HouseAdScreen.h"
#include "game/services/ServiceManager.h"
#include "tests/TestGame.h"

using namespace rb;

namespace {

constexpr float kDt = 0.05f;

class ServiceScreens : public ::testing::Test {
 protected:
  void Compose(std::function<void(GameConfig&)> configure) {
    engine.reset();
    game.configure = std::move(configure);
    game.ads.autoInit = game.ads.autoLoad = true;
    engine = std::make_unique<Engine>();
    game.Compose(*engine);
  }
  GameObject* Canvas() {
    GameObject* g = CreateObject("Services Canvas");
    g->AddComponent<ui::RectTransform>();
    g->AddComponent<ui::Canvas>();
    return g;
  }
  void Step(float seconds) { engine->RunFrames(static_cast<int>(std::ceil(seconds / kDt - 1e-4f)), kDt); }

  rbtest::TestGame game;
  std::unique_ptr<Engine> engine;
};

TEST_F(ServiceScreens, ConsentIsAskedOnceStoredAndRespected) {
  Compose([](GameConfig& c) { c.askConsent = true; });
  auto* form = Canvas()->AddComponent<ConsentForm>();
  Step(0.1f);
  ASSERT_TRUE(form->shown()) << "first start";
  ui::ScreenStack::Current()->Back();
  Step(0.1f);
  EXPECT_TRUE(form->shown()) << "Back does not skip the question";
  form->Answer(true);
  Step(0.1f);
  EXPECT_FALSE(form->shown());
  EXPECT_EQ(game.store.GetInt(LocalConsent::kAnswerKey), 1);
  EXPECT_TRUE(game.ads.personalised());

  // The next start remembers the answer and hands it to the network before any ad.
  Compose([](GameConfig& c) { c.askConsent = true; });
  game.ads.SetPersonalised(false);  // as the network of a new run starts
  auto* again = Canvas()->AddComponent<ConsentForm>();
  Step(0.5f);
  EXPECT_FALSE(again->shown());
  EXPECT_TRUE(game.ads.personalised());
}

TEST_F(ServiceScreens, HouseInterstitialClosesOnlyAfterItsCountdownAndTheBannerFollowsRequests) {
  Compose([](GameConfig& c) {
    c.houseAds = true;
    c.adNetwork = nullptr;
  });
  CreateObject("Services")->AddComponent<ServiceManager>()->Init();
  auto* screen = Canvas()->AddComponent<HouseAdScreen>();
  Step(5.f);  // network up, the formats started 3 s later, loads take a second
  ASSERT_TRUE(ServiceManager::IsInterReady());
  int hidden = 0;
  ServiceManager::ShowInter([&] { ++hidden; });
  Step(0.1f);
  EXPECT_FALSE(screen->headline().empty());
  EXPECT_FALSE(screen->closeShown()) << "the countdown runs first";
  ui::ScreenStack::Current()->Back();
  Step(0.1f);
  EXPECT_FALSE(screen->headline().empty()) << "Back waits for the countdown as the close button does";
  Step(3.f);
  EXPECT_TRUE(screen->closeShown());
  ui::ScreenStack::Current()->Back();
  Step(0.1f);
  EXPECT_TRUE(screen->headline().empty());
  EXPECT_EQ(hidden, 1);

  ServiceManager::ShowBanner();
  Step(0.1f);
  EXPECT_TRUE(screen->bannerShown());
  ServiceManager::HideBanner();
  Step(0.1f);
  EXPECT_FALSE(screen->bannerShown());
}

}  // namespace
