/*
 * Turns the events of one ad network into the callbacks given to Init, and keeps ads loaded in
 * between. Init starts the network; once that reports in, each Initialize method registers
 * handlers for its format and requests a first load. From then on the handlers drive the cycle: a
 * failed load schedules another, and a closed or failed ad clears isShowingAds, informs the caller
 * and loads the next. Every handler and delayed action holds a weak reference to alive_, so events
 * that come after destruction are dropped.
 */
#include "game/services/MediationAds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "game/services/AdConfig.h"

namespace rb {

// alive_ is the one lasting strong reference to its pointer. It goes with the wrapper, after which
// lock() on the copies held by handlers returns null.
MediationAds::MediationAds(IAdNetwork* network, std::shared_ptr<const AdConfig> config)
    : network_(network), config_(std::move(config)), alive_(std::make_shared<MediationAds*>(this)) {}

// Attempt 1 gives 2 s, 3 gives 8 s, and 6 or more gives 64 s. Zero or a negative attempt gives 1
// s.
float MediationAds::RetryDelay(int attempt) {
  return static_cast<float>(std::pow(2.0, std::min(6, std::max(0, attempt))));
}

void MediationAds::Delay(std::function<void()> action, float seconds) {
  if (DelayExecuteMethod) DelayExecuteMethod(std::move(action), seconds);
  else action();
}

void MediationAds::Init(bool isRemoveAds, AdCallbackSet callbacks) {
  isRemoveAds_ = isRemoveAds;
  // Callbacks and unit ids are in place before Initialize, because the network may report back
  // from inside that call.
  cb_ = std::move(callbacks);
  if (!config_) config_ = AdConfig::Load();
  config_->OnChangeAdsConfig(sdkKey, bannerAdUnitId, interstitialAdUnitId, rewardedAdUnitId, appOpenAdUnitId);
  if (network_) {
    std::weak_ptr<MediationAds*> alive = alive_;
    network_->Initialize(sdkKey, [alive] {
      if (auto self = alive.lock()) (*self)->OnSdkInitialized();
    });
  } else {
    Log::Warning("Ads: no ad network; no ad will be shown");
  }
  // The completion callback does not wait for the network.
  if (cb_.onCompleteInitAd) cb_.onCompleteInitAd();
}

void MediationAds::OnSdkInitialized() {
  if (isRemoveAds_) {
    InitializeRewardedAds();
    return;
  }
  InitializeAppOpenAds();
  std::weak_ptr<MediationAds*> alive = alive_;
  Delay(
      [alive] {
        if (auto self = alive.lock()) {
          (*self)->InitializeBannerAds();
          (*self)->InitializeInterstitialAds();
          (*self)->InitializeRewardedAds();
        }
      },
      3.f);
}

// Like the other Initialize methods, it is reached only through the network's own start-up
// callback, so network_ is not null here.
void MediationAds::InitializeInterstitialAds() {
  std::weak_ptr<MediationAds*> alive = alive_;
  // Wraps a handler so that it receives the live wrapper as its first argument, or is skipped when
  // the wrapper is gone.
  auto with = [alive](auto fn) {
    return [alive, fn](auto&&... args) {
      if (auto self = alive.lock()) fn(**self, args...);
    };
  };
  AdCallbacks c;
  c.onLoaded = with([](MediationAds& m, const AdInfo&) { m.interstitialRetryAttempt = 0; });
  c.onLoadFailed = with([alive](MediationAds& m, const std::string&, const AdError& e) {
    // Counted before the delay is computed, so the first failure waits 2 s. A successful load sets
    // the count back to zero.
    ++m.interstitialRetryAttempt;
    float wait = RetryDelay(m.interstitialRetryAttempt);
    Log::Debug("Ads: interstitial load failed (", e.code, " ", e.message, "); next try in ", wait, " s");
    Delay(
        [alive] {
          if (auto self = alive.lock()) (*self)->LoadInterstitial();
        },
        wait);
  });
  auto closed = [](MediationAds& m) {
    // Cleared before onInter runs, so a caller that shows another ad from its callback is not told
    // that one is still up.
    m.isShowingAds = false;
    if (m.cb_.onInter) m.cb_.onInter();
    m.LoadInterstitial();
  };
  c.onDisplayFailed = with([closed](MediationAds& m, const AdInfo&, const AdError& e) {
    Log::Debug("Ads: interstitial failed to display (", e.code, " ", e.message, ")");
    closed(m);
  });
  c.onHidden = with([closed](MediationAds& m, const AdInfo&) { closed(m); });
  c.onRevenuePaid = with([](MediationAds& m, const AdInfo& i) {
    if (m.cb_.onRevenuePaid) m.cb_.onRevenuePaid(i);
  });
  network_->SetCallbacks(AdFormat::Interstitial, std::move(c));
  LoadInterstitial();
}

void MediationAds::InitializeRewardedAds() {
  std::weak_ptr<MediationAds*> alive = alive_;
  auto with = [alive](auto fn) {
    return [alive, fn](auto&&... args) {
      if (auto self = alive.lock()) fn(**self, args...);
    };
  };
  AdCallbacks c;
  c.onLoaded = with([](MediationAds& m, const AdInfo&) { m.rewardedRetryAttempt = 0; });
  c.onLoadFailed = with([alive](MediationAds& m, const std::string&, const AdError& e) {
    ++m.rewardedRetryAttempt;
    float wait = RetryDelay(m.rewardedRetryAttempt);
    Log::Debug("Ads: rewarded load failed (", e.code, " ", e.message, "); next try in ", wait, " s");
    Delay(
        [alive] {
          if (auto self = alive.lock()) (*self)->LoadRewardedAd();
        },
        wait);
  });
  c.onDisplayFailed = with([](MediationAds& m, const AdInfo&, const AdError& e) {
    Log::Debug("Ads: rewarded ad failed to display (", e.code, " ", e.message, ")");
    m.isShowingAds = false;
    if (m.cb_.onRewardFail) m.cb_.onRewardFail();
    m.LoadRewardedAd();
  });
  // A reward belongs to one display. The flag is cleared when the ad appears, set when the reward
  // arrives and read when the ad is hidden: display, reward, hide reports success alone, while
  // display, hide reports failure.
  c.onDisplayed = with([](MediationAds& m, const AdInfo&) { m.isRewardReceived = false; });
  c.onClicked = [](const AdInfo&) {};
  c.onReceivedReward = with([](MediationAds& m, const AdInfo&) {
    if (m.cb_.onRewardSuccess) m.cb_.onRewardSuccess();
    m.isRewardReceived = true;
  });
  c.onHidden = with([](MediationAds& m, const AdInfo&) {
    m.isShowingAds = false;
    m.LoadRewardedAd();
    if (!m.isRewardReceived && m.cb_.onRewardFail) m.cb_.onRewardFail();
  });
  c.onRevenuePaid = with([](MediationAds& m, const AdInfo& i) {
    if (m.cb_.onRevenuePaid) m.cb_.onRevenuePaid(i);
  });
  network_->SetCallbacks(AdFormat::Rewarded, std::move(c));
  LoadRewardedAd();
}

void MediationAds::InitializeAppOpenAds() {
  std::weak_ptr<MediationAds*> alive = alive_;
  auto with = [alive](auto fn) {
    return [alive, fn](auto&&... args) {
      if (auto self = alive.lock()) fn(**self, args...);
    };
  };
  AdCallbacks c;
  c.onRevenuePaid = with([](MediationAds& m, const AdInfo& i) {
    if (m.cb_.onRevenuePaid) m.cb_.onRevenuePaid(i);
  });
  // Same order as for interstitials: the flag first, then the waiting caller, then the next load.
  auto closed = [](MediationAds& m) {
    m.isShowingAds = false;
    if (m.cb_.onAppOpenAd) m.cb_.onAppOpenAd();
    m.LoadAppOpen();
  };
  c.onHidden = with([closed](MediationAds& m, const AdInfo&) { closed(m); });
  // A failed display ends the ad as a close does, so whoever waits for it carries on.
  c.onDisplayFailed = with([closed](MediationAds& m, const AdInfo&, const AdError&) { closed(m); });
  c.onLoaded = with([](MediationAds& m, const AdInfo&) { m.appopenRetryAttempt = 0; });
  c.onLoadFailed = with([alive](MediationAds& m, const std::string&, const AdError&) {
    ++m.appopenRetryAttempt;
    Delay(
        [alive] {
          if (auto self = alive.lock()) (*self)->LoadAppOpen();
        },
        RetryDelay(m.appopenRetryAttempt));
  });
  network_->SetCallbacks(AdFormat::AppOpen, std::move(c));
  LoadAppOpen();
}

void MediationAds::InitializeBannerAds() {
  std::weak_ptr<MediationAds*> alive = alive_;
  AdCallbacks c;
  c.onRevenuePaid = [alive](const AdInfo& i) {
    if (auto self = alive.lock())
      if ((*self)->cb_.onRevenuePaid) (*self)->cb_.onRevenuePaid(i);
  };
  // The banner keeps itself loaded: a failed load tries again on the same back-off.
  c.onLoadFailed = [alive](const std::string&, const AdError&) {
    if (auto self = alive.lock())
      Delay(
          [alive] {
            if (auto s = alive.lock()) (*s)->network_->Load(AdFormat::Banner, (*s)->bannerAdUnitId);
          },
          RetryDelay(6));
  };
  network_->SetCallbacks(AdFormat::Banner, std::move(c));
  // The house network draws the strip itself: centred at the bottom, adaptive, on opaque black.
  network_->Load(AdFormat::Banner, bannerAdUnitId);
  Log::Debug("Load Banner");
}

void MediationAds::LoadInterstitial() {
  if (network_) network_->Load(AdFormat::Interstitial, interstitialAdUnitId);
}

void MediationAds::LoadRewardedAd() {
  // Asks first whether an ad is already waiting, so a ready rewarded ad is not requested again.
  if (network_ && !network_->IsReady(AdFormat::Rewarded)) network_->Load(AdFormat::Rewarded, rewardedAdUnitId);
}

void MediationAds::LoadAppOpen() {
  if (network_) network_->Load(AdFormat::AppOpen, appOpenAdUnitId);
}

bool MediationAds::IsRewardReady() const { return network_ && network_->IsReady(AdFormat::Rewarded); }

bool MediationAds::IsInterReady() const { return network_ && network_->IsReady(AdFormat::Interstitial); }

bool MediationAds::IsAppOpenAdsReady() const {
  // Also false while another full-screen ad is up. The reward and interstitial checks do not look
  // at that flag, so their callers test IsShowingAds() themselves.
  return network_ && !isShowingAds && network_->IsReady(AdFormat::AppOpen);
}

void MediationAds::ShowInter() {
  if (!network_) return;
  // Set before Show, since a display failure may be reported from inside it. Set afterwards, the
  // flag would stay on with no ad on screen.
  isShowingAds = true;
  network_->Show(AdFormat::Interstitial);
}

void MediationAds::ShowReward() {
  if (!network_) return;
  isShowingAds = true;
  network_->Show(AdFormat::Rewarded);
}

void MediationAds::ShowAppOpenAds() {
  if (!network_) return;
  isShowingAds = true;
  network_->Show(AdFormat::AppOpen);
}

// Leaves isShowingAds alone, so a visible banner does not hold back full-screen ads.
void MediationAds::ShowBanner() {
  if (network_) network_->Show(AdFormat::Banner);
}

void MediationAds::HideBanner() {
  if (network_) network_->Hide(AdFormat::Banner);
}

}  // namespace rb
