#pragma once
// The ad wrapper over an ad network (the house network in the game, a scripted one in tests):
// starts the network with the configured key, initialises the ad formats in the order the game
// wants them, keeps one ad of each format loaded (retrying failed loads with an exponential
// back-off: 2, 4, 8, 16, 32, 64 s, then 64 s for ever) and turns the network's events into the
// service manager's callbacks.
//
// Once the network reports it is up: with ads removed only rewarded ads are initialised;
// otherwise app-open ads at once and, 3 s later, banner, interstitial and rewarded, in that order.
#include <functional>
#include <memory>
#include <string>

#include "engine/services/Ads.h"
#include "game/services/IAd.h"

namespace rb {

class AdConfig;

class MediationAds : public IAd {
 public:
  // Runs an action after a delay in seconds of real time (the service manager's DelayMethod).
  // Unset: the action runs at once.
  static inline std::function<void(std::function<void()>, float)> DelayExecuteMethod;

  // The network is not owned; null means no ads (nothing is ever ready).
  explicit MediationAds(IAdNetwork* network, std::shared_ptr<const AdConfig> config = nullptr);

  void Init(bool isRemoveAds, AdCallbackSet callbacks) override;
  bool IsRewardReady() const override;
  bool IsInterReady() const override;
  void ShowInter() override;
  void ShowBanner() override;
  void ShowReward() override;
  void ShowAppOpenAds() override;
  void HideBanner() override;
  bool IsAppOpenAdsReady() const override;
  bool IsShowingAds() const override { return isShowingAds; }

  // Seconds before the next load after `attempt` failed loads in a row: 2^min(6, attempt).
  static float RetryDelay(int attempt);

  // Public for the dump and the tests, as the wrapper keeps them.
  std::string sdkKey, bannerAdUnitId, interstitialAdUnitId, rewardedAdUnitId, appOpenAdUnitId;
  bool isShowingAds = false;
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  int appopenRetryAttempt = 0;
  bool isRewardReceived = false;

 private:
  void OnSdkInitialized();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeAppOpenAds();
  void InitializeBannerAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadAppOpen();
  static void Delay(std::function<void()> action, float seconds);

  IAdNetwork* network_;
  std::shared_ptr<const AdConfig> config_;
  bool isRemoveAds_ = false;
  AdCallbackSet cb_;
  // Guards the delayed actions: they do nothing once this wrapper is gone.
  std::shared_ptr<MediationAds*> alive_;
};

}  // namespace rb
