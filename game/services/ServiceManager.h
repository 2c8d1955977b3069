#pragma once
// STAND-IN for the game's service manager, until the real one (ad pacing, mediation callbacks,
// the analytics queue) replaces it. It keeps the static operations the rest of the game calls:
//
//   analytics  TryLog(name[, params]) / LogEvent(name, params): one JSON line per event in
//              DataDir()/analytics.jsonl (engine AnalyticsFileSink); a sink that cannot write
//              gives one debug line saying the analytics service is not ready.
//   ads        no ad network yet: ShowInter runs its callback at once; ShowReward answers "no ad
//              ready" (raises SignalHub::OnAdsFailedToShown, returns false, never calls back).
//
// Tests (and scripted sessions) may bind their own analytics sink and script the rewarded answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/services/Analytics.h"
#include "game/settings/GlobalData.h"

namespace rb {

// The global data's start-up steps as the game has them: the wallet loads, then the service
// manager installs, and the last session's coins are reported through TryLog. The composition
// root installs one (GlobalData::SetStartup) after binding the key-value store.
class ServiceStartup : public GameStartup {
 public:
  void LoadWallet() override;
  void InitServices(GlobalData& data) override;
  bool LogEvent(const std::string& event, const std::string& param, int value) override;
};

class ServiceManager {
 public:
  // Binds the wallet's rewarded-ad provider to this manager (start-up calls it once).
  static void Install();

  // --- analytics
  // Each returns whether the event was recorded.
  static bool TryLog(const std::string& message);
  static bool TryLog(const std::string& message, const std::vector<AnalyticsParam>& parameters);
  static bool TryLog(const std::string& message, const std::string& key, int value);
  static bool TryLog(const std::string& message, const std::string& key, const std::string& value);
  static void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) { TryLog(name, params); }
  // Events recorded by the sink since start (or the last Reset).
  static std::int64_t EventsWritten() { return eventsWritten_; }
  // A sink of the caller's (not owned); null returns to the file sink in the data directory.
  static void SetAnalytics(IAnalytics* sink);

  // --- ads
  // Seconds between two interstitials.
  static inline float interDelayTime = 46.f;
  static bool IsTimerInterReady();
  static void SetCounterInter();
  static void ShowInter(std::function<void()> onInterHide = {});
  static void ShowInterstitial(const std::string& /*placement*/, std::function<void()> onInterHide = {}) {
    ShowInter(std::move(onInterHide));
  }
  // True when an ad was started (its answer follows later); false when none was ready.
  static bool ShowReward(std::function<void(bool)> onReward);
  static bool ShowRewarded(const std::string& /*placement*/, std::function<void(bool)> onReward) {
    return ShowReward(std::move(onReward));
  }
  static void ShowBanner() {}
  static void HideBanner() {}
  // Scripted rewarded answer: nullopt = no ad ready (the default); true/false = an ad shows and,
  // on the next Tick, reports whether it was watched to the end.
  static void SetRewardedAnswer(std::optional<bool> watched) { scriptedReward_ = watched; }
  // Delivers pending scripted rewarded answers (call once per frame; tests call it directly).
  static void Tick();

  // Forgets the sink, the counters, the timers and any pending answer (tests).
  static void Reset();

 private:
  static IAnalytics* Sink();

  static inline std::int64_t eventsWritten_ = 0;
  static inline IAnalytics* bound_ = nullptr;
  static inline float interReadyTime_ = 0.f;
  static inline std::optional<bool> scriptedReward_;
  static inline std::vector<std::function<void(bool)>> pendingRewards_;
};

// Runs the stand-in's Tick once per frame: engine.AddModule<ServiceManagerModule>().
class ServiceManagerModule : public EngineModule {
 public:
  void EndFrame() override { ServiceManager::Tick(); }
};

}  // namespace rb
