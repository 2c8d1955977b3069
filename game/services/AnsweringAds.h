#pragma once
// An ad wrapper whose rewarded ads answer as they are told, for unit tests and for sessions
// composed with a fixed rewarded answer (GameConfig::scriptedRewardedAnswer): with an answer set,
// a rewarded ad is always ready, shows, and at the next Deliver reports watched (paid) or closed
// early (not paid). Without one no rewarded ad is ready. It never has an interstitial, app-open
// ad or banner. It goes through the service manager's own callbacks, so ShowReward's bookkeeping
// (the caller slot, "ad_reward", the counters) is the game's.
#include <optional>

#include "game/services/IAd.h"

namespace rb {

class AnsweringAds : public IAd {
 public:
  std::optional<bool> answer;

  void Init(bool, AdCallbackSet callbacks) override { cb_ = std::move(callbacks); }
  bool IsRewardReady() const override { return answer.has_value() && !showing_; }
  bool IsInterReady() const override { return false; }
  void ShowInter() override {
    if (cb_.onInter) cb_.onInter();
  }
  void ShowBanner() override {}
  void ShowReward() override { showing_ = true; }
  void ShowAppOpenAds() override {
    if (cb_.onAppOpenAd) cb_.onAppOpenAd();
  }
  void HideBanner() override {}
  bool IsAppOpenAdsReady() const override { return false; }
  bool IsShowingAds() const override { return showing_; }

  // Ends the rewarded ad that is up with the set answer.
  void Deliver() {
    if (!showing_) return;
    showing_ = false;
    if (answer.value_or(false)) {
      if (cb_.onRewardSuccess) cb_.onRewardSuccess();
    } else if (cb_.onRewardFail) {
      cb_.onRewardFail();
    }
  }

 private:
  AdCallbackSet cb_;
  bool showing_ = false;
};

}  // namespace rb
