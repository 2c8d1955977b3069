#pragma once
// The ad wrapper as the service manager sees it. MediationAds (over an ad network) is the one
// the game runs; AnsweringAds stands in where tests and scripts answer rewarded ads themselves.
#include <functional>

#include "engine/services/Ads.h"

namespace rb {

struct AdCallbackSet {
  std::function<void()> onAppOpenAd;      // an app-open ad closed
  std::function<void()> onInter;          // an interstitial closed or failed to display
  std::function<void()> onRewardSuccess;  // a rewarded ad paid
  std::function<void()> onRewardFail;     // a rewarded ad ended without paying
  std::function<void(const AdInfo&)> onRevenuePaid;
  std::function<void()> onCompleteInitAd;  // Init is done (it does not wait for the network)
};

class IAd {
 public:
  virtual ~IAd() = default;
  virtual void Init(bool isRemoveAds, AdCallbackSet callbacks) = 0;
  virtual bool IsRewardReady() const = 0;
  virtual bool IsInterReady() const = 0;
  virtual void ShowInter() = 0;
  virtual void ShowBanner() = 0;
  virtual void ShowReward() = 0;
  virtual void ShowAppOpenAds() = 0;
  virtual void HideBanner() = 0;
  virtual bool IsAppOpenAdsReady() const = 0;
  virtual bool IsShowingAds() const = 0;
};

}  // namespace rb
