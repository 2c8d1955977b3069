#pragma once
// The one door through which the game reaches its outside services: the ad network (through the
// ad wrapper, IAd) and analytics (and, for ad revenue, attribution). Every other part of the game
// uses the static operations below; none of them waits for an ad, they take a callback.
//
//   ads        ShowInter(onHide): an interstitial at most once per interDelayTime (46 s) of real
//              time; onHide runs exactly once, at once when no ad shows or when the ad closes or
//              fails. ShowReward(onReward): true when an ad was started (onReward(watched) follows
//              once) or the ad was waived (ads removed: at once; staging: after 1 s); false, with
//              SignalHub::OnAdsFailedToShown, when none was ready.
//   revenue    every paid impression becomes "ad_impression" and an attribution report.
//   analytics  TryLog(name[, params]): events raised before the analytics dependency check has
//              answered wait in a FIFO queue and go out, in order, once it answers yes; after a
//              no, every event is dropped. The answer may arrive on any thread; it is handed to
//              the main thread and applied in Tick.
//
// The service manager is a component on the global data object (one instance, Instance());
// its state is static, lives for one game and is reset with the engine. The implementations
// (ad network, analytics sink, attribution sink, consent) are picked by the composition root and
// owned by ServiceManagerModule.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/services/Ads.h"
#include "engine/services/Analytics.h"
#include "engine/services/Attribution.h"
#include "engine/services/Consent.h"
#include "game/services/IAd.h"
#include "game/settings/GlobalData.h"

namespace rb {

class AdConfig;

// The global data's start-up steps as the game has them: the wallet loads, then the service
// manager starts, and the last session's coins are reported through TryLog. The composition
// root installs one (GlobalData::SetStartup) after binding the key-value store.
class ServiceStartup : public GameStartup {
 public:
  void LoadWallet() override;
  void InitServices(GlobalData& data) override;
  bool LogEvent(const std::string& event, const std::string& param, int value) override;
};

// What the ads did this game (dumps and tests).
struct AdCounters {
  int interstitialsShown = 0;
  int interstitialsSkipped = 0;  // asked for, not shown (spacing, none ready, ads off)
  int rewardedShown = 0;
  int rewardsPaid = 0;     // onReward(true) delivered
  int rewardsNotPaid = 0;  // onReward(false) delivered
  int rewardedNotReady = 0;
  int appOpenShown = 0;
  int impressions = 0;  // paid impressions reported
  int eventsDropped = 0;
};

class ServiceManager : public Component {
 public:
  // The ad platform named in revenue events and reports.
  static constexpr const char* kAdPlatform = "RubbleHouseAds";
  // What a development build credits to the coin and gem balances (when they are below it).
  static constexpr int kDevelopmentCredit = 99999999;

  // Authored: staging mode, no real ads (rewarded ads pay after 1 s, interstitials are skipped).
  bool isStaging = false;

  void Reflect(Fields& f) override;
  void OnDestroy() override;

  static ServiceManager* Instance();

  // Start-up (the global data object calls Init once): AdInit, with any exception logged and the
  // game carrying on without ads, then AnalyticsInit.
  void Init();
  void AdInit();
  void AnalyticsInit();
  // Runs an action after `seconds` of real time (the ad wrapper's retries and staging rewards).
  void DelayMethod(std::function<void()> action, float seconds);
  static void Delay(std::function<void()> action, float seconds);

  // Binds the wallet's rewarded-ad provider to this manager.
  static void Install();
  // The implementations (not owned; null unbinds). The ad network is used by the next AdInit.
  static void BindNetwork(IAdNetwork* network) { network_ = network; }
  static void BindAttribution(IAttribution* attribution) { attribution_ = attribution; }
  static IAdNetwork* Network() { return network_; }
  // The ad wrapper (null before AdInit).
  static IAd* ads() { return ads_.get(); }
  // Whether this is a development build (set by the build; tests may switch it).
  static bool developmentBuild;

  // --- analytics
  // Each returns whether the event was sent or queued to be sent (false: dropped).
  static bool TryLog(const std::string& message);
  static bool TryLog(const std::string& message, const std::vector<AnalyticsParam>& parameters);
  static bool TryLog(const std::string& message, const std::string& key, int value);
  static bool TryLog(const std::string& message, const std::string& key, const std::string& value);
  static void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) { TryLog(name, params); }
  static bool IsAnalyticsReady() { return analyticsApp_ != nullptr; }
  static bool FailedInitAnalytics() { return failedInitAnalytics_; }
  // Events waiting for the dependency check.
  static std::size_t QueuedEvents() { return waitingEvents_.size(); }
  // Events the sink recorded since start (or the last Reset).
  static std::int64_t EventsWritten() { return eventsWritten_; }
  // A sink of the caller's (not owned); null returns to the file sink in the data directory. A
  // sink whose check has already passed is ready at once.
  static void SetAnalytics(IAnalytics* sink);

  // --- ads
  // Seconds between two interstitials.
  static inline float interDelayTime = 46.f;
  static bool isRemoveAds() { return isRemoveAds_; }
  static bool IsStaging();
  static bool IsInterReady();
  static bool IsRewardReady();
  static bool IsTimerInterReady();
  static void SetCounterInter();
  static void ShowInter(std::function<void()> onInterHide = {});
  static void ShowInterstitial(const std::string& /*placement*/, std::function<void()> onInterHide = {}) {
    ShowInter(std::move(onInterHide));
  }
  static bool ShowReward(std::function<void(bool)> onReward);
  static bool ShowRewarded(const std::string& /*placement*/, std::function<void(bool)> onReward) {
    return ShowReward(std::move(onReward));
  }
  static void ShowAppOpen(std::function<void()> onAppOpen = {});
  static void ShowBanner();
  static void HideBanner();
  // Answers the full-screen ad that is up (scripts); false when none is.
  static bool AnswerAd(AdAnswer answer);

  // The network's events as the wrapper hands them on.
  static void OnAppOpenAds();
  static void OnInterHide();
  static void OnRewardSuccess();
  static void OnRewardFail();
  static void OnRevenuePaid(const AdInfo& info);

  using Counters = AdCounters;
  static const Counters& counters() { return counters_; }

  // Rewarded ads answer as told, for tests and fixed-answer sessions: nullopt = no rewarded ad is
  // ready; true/false = one shows and, at the next Tick, reports whether it was watched.
  static void SetRewardedAnswer(std::optional<bool> watched);
  // The main-thread step, once per frame (the module calls it): delayed actions that are due,
  // the analytics check's answer, scripted rewarded answers.
  static void Tick();

  // Forgets everything above (a new game; tests).
  static void Reset();

 private:
  static IAnalytics* Sink();
  static void Send(const std::string& message, const std::vector<AnalyticsParam>& parameters);
  static void OnAnalyticsChecked(IAnalytics* sink, bool ok, const std::string& status);
  static void MakeAds();
  static void Adopt(IAnalytics* sink);

  static inline IAdNetwork* network_ = nullptr;
  static inline IAttribution* attribution_ = nullptr;
  static inline std::unique_ptr<IAd> ads_;
  static inline bool answeringAds_ = false;
  static inline bool isRemoveAds_ = false;
  static inline bool initialized_ = false;
  static inline float interReadyTime_ = 0.f;
  static inline std::function<void(bool)> OnRewardAction;
  static inline std::function<void()> OnInterAction;
  static inline std::function<void()> OnAppOpenAction;

  static inline IAnalytics* bound_ = nullptr;
  static inline IAnalytics* analyticsApp_ = nullptr;
  static inline bool failedInitAnalytics_ = false;
  static inline std::deque<std::function<void()>> waitingEvents_;
  static inline std::int64_t eventsWritten_ = 0;
  static inline Counters counters_;
};

// Owns the services' implementations for as long as the engine lives and runs their per-frame
// step: the ad network's clock (real time), then ServiceManager::Tick.
class ServiceManagerModule : public EngineModule {
 public:
  ServiceManagerModule() = default;
  ~ServiceManagerModule() override;
  // Takes the implementations the composition root picked (owned ones and the caller's).
  void UseNetwork(std::unique_ptr<IAdNetwork> owned);
  void UseNetwork(IAdNetwork* external);
  void UseAttribution(std::unique_ptr<IAttribution> owned);
  void UseAttribution(IAttribution* external);
  void UseAnalytics(std::unique_ptr<IAnalytics> owned);
  void UseConsent(std::unique_ptr<LocalConsent> consent);

  IAdNetwork* network() const { return network_; }
  LocalConsent* consent() const { return consent_.get(); }
  static ServiceManagerModule* Current();

  void EndFrame() override;

 private:
  std::unique_ptr<IAdNetwork> ownedNetwork_;
  IAdNetwork* network_ = nullptr;
  std::unique_ptr<IAttribution> ownedAttribution_;
  std::unique_ptr<IAnalytics> ownedAnalytics_;
  std::unique_ptr<LocalConsent> consent_;
};

}  // namespace rb
