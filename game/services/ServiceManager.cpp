#include "game/services/ServiceManager.h"

#include <memory>

#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/DataDir.h"
#include "game/common/SignalHub.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/settings/GlobalData.h"

namespace rb {

RB_FRESH_START(ServiceManager) {
  ServiceManager::Reset();
}

namespace {

struct ManagerRewarded : IRewardedAdProvider {
  bool ShowReward(std::function<void(bool)> onReward) override { return ServiceManager::ShowReward(std::move(onReward)); }
};

// The file sink follows the data directory (tests switch it per test).
struct FileSinkSlot {
  std::unique_ptr<AnalyticsFileSink> sink;
  std::string dir;
};
FileSinkSlot& FileSlot() {
  static FileSinkSlot slot;
  return slot;
}

}  // namespace

void ServiceManager::Install() {
  static ManagerRewarded provider;
  PlayerGlobalInfo::SetRewardedAdProvider(&provider);
}

void ServiceStartup::LoadWallet() { PlayerGlobalInfo::Load(); }

void ServiceStartup::InitServices(GlobalData&) { ServiceManager::Install(); }

bool ServiceStartup::LogEvent(const std::string& event, const std::string& param, int value) {
  return ServiceManager::TryLog(event, param, value);
}

IAnalytics* ServiceManager::Sink() {
  if (bound_) return bound_;
  auto& slot = FileSlot();
  if (!slot.sink || slot.dir != DataDir()) {
    slot.dir = DataDir();
    slot.sink = std::make_unique<AnalyticsFileSink>();
    slot.sink->CheckDependencies({});
  }
  return slot.sink.get();
}

void ServiceManager::SetAnalytics(IAnalytics* sink) { bound_ = sink; }

bool ServiceManager::TryLog(const std::string& message) { return TryLog(message, std::vector<AnalyticsParam>{}); }

bool ServiceManager::TryLog(const std::string& message, const std::vector<AnalyticsParam>& parameters) {
  IAnalytics* sink = Sink();
  if (sink && sink->LogEvent(message, parameters)) {
    ++eventsWritten_;
    return true;
  }
  Log::Debug("analytics service is not ready; event \"", message, "\" dropped");
  return false;
}

bool ServiceManager::TryLog(const std::string& message, const std::string& key, int value) {
  return TryLog(message, {AnalyticsParam(key, value)});
}

bool ServiceManager::TryLog(const std::string& message, const std::string& key, const std::string& value) {
  return TryLog(message, {AnalyticsParam(key, value)});
}

bool ServiceManager::IsTimerInterReady() { return interReadyTime_ < Time::unscaledTime; }

void ServiceManager::SetCounterInter() { interReadyTime_ = Time::unscaledTime + interDelayTime; }

void ServiceManager::ShowInter(std::function<void()> onInterHide) {
  // No interstitial is ever ready yet: the caller carries on at once.
  if (onInterHide) onInterHide();
}

bool ServiceManager::ShowReward(std::function<void(bool)> onReward) {
  if (!scriptedReward_) {
    SignalHub::OnAdsFailedToShown.Raise();
    return false;
  }
  pendingRewards_.push_back(std::move(onReward));
  return true;
}

void ServiceManager::Tick() {
  if (pendingRewards_.empty()) return;
  auto pending = std::move(pendingRewards_);
  pendingRewards_.clear();
  bool watched = scriptedReward_.value_or(false);
  for (auto& fn : pending)
    if (fn) fn(watched);
}

void ServiceManager::Reset() {
  eventsWritten_ = 0;
  bound_ = nullptr;
  interReadyTime_ = 0.f;
  scriptedReward_.reset();
  pendingRewards_.clear();
  FileSlot().sink.reset();
  interDelayTime = 46.f;
}

}  // namespace rb
