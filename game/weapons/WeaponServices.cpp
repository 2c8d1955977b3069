// TEMPORARY: until the game's service manager lands on this branch, these answer "no ad" and
// write analytics through the engine's file sink. Switch the bodies to the service manager.
#include "game/weapons/WeaponServices.h"

#include <memory>

#include "engine/core/Log.h"

namespace rb::weapon_services {

namespace {
std::unique_ptr<AnalyticsFileSink> g_sink;
}

bool ShowReward(std::function<void(bool)> /*onReward*/) { return false; }
void ShowInter() {}
void SetCounterInter() {}

bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  if (!g_sink) {
    g_sink = std::make_unique<AnalyticsFileSink>();
    g_sink->CheckDependencies([](bool, const std::string&) {});
  }
  if (g_sink->LogEvent(name, params)) return true;
  Log::Debug("analytics service is not ready: ", name);
  return false;
}

}  // namespace rb::weapon_services
