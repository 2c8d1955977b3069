#pragma once
// The few service calls the fire control makes: a rewarded ad for a locked weapon, an
// interstitial when due, and analytics events. They go to the game's service manager.
#include <functional>
#include <string>
#include <vector>

#include "engine/services/Analytics.h"

namespace rb::weapon_services {

// True when an ad was started; onReward(watched) follows later. False: no ad was ready.
bool ShowReward(std::function<void(bool)> onReward);
void ShowInter();
void SetCounterInter();
// False when the analytics service did not take the event.
bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params);

}  // namespace rb::weapon_services
