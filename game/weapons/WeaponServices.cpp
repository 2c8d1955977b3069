// TEMPORARY: until the game's service manager lands on this branch, these answer "no ad" (or
// a scripted answer) and write analytics through the engine's file sink. Switch the bodies to
// the service manager then.
#include "game/weapons/WeaponServices.h"

#include <memory>

#include "engine/core/Log.h"

namespace rb::weapon_services {

namespace {
std::unique_ptr<AnalyticsFileSink> g_file;
IAnalytics* g_bound = nullptr;
std::int64_t g_written = 0;
std::optional<bool> g_reward;

IAnalytics* Sink() {
  if (g_bound) return g_bound;
  if (!g_file) {
    g_file = std::make_unique<AnalyticsFileSink>();
    g_file->CheckDependencies([](bool, const std::string&) {});
  }
  return g_file.get();
}
}  // namespace

bool ShowReward(std::function<void(bool)> onReward) {
  if (!g_reward) return false;
  if (onReward) onReward(*g_reward);
  return true;
}

void ShowInter() {}
void SetCounterInter() {}

bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  if (Sink()->LogEvent(name, params)) {
    ++g_written;
    return true;
  }
  Log::Debug("analytics service is not ready: ", name);
  return false;
}

std::int64_t EventsWritten() { return g_written; }

void SetAnalytics(IAnalytics* sink) {
  g_bound = sink;
  if (g_bound && !g_bound->IsReady()) g_bound->CheckDependencies([](bool, const std::string&) {});
}

void SetRewardedAnswer(std::optional<bool> watched) { g_reward = watched; }

void Reset() {
  g_bound = nullptr;
  g_file.reset();
  g_written = 0;
  g_reward.reset();
}

}  // namespace rb::weapon_services
