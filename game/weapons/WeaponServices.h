#pragma once
// The few service calls the fire control makes: a rewarded ad for a locked weapon, an
// interstitial when due, and analytics events.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/Analytics.h"

namespace rb::weapon_services {

// True when an ad was started; onReward(watched) follows. False: no ad was ready.
bool ShowReward(std::function<void(bool)> onReward);
void ShowInter();
void SetCounterInter();
// False when the analytics service did not take the event.
bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params);
std::int64_t EventsWritten();

// Tests and scripted sessions: a sink of the caller's (null: the file sink in the data
// directory), and the rewarded answer (nullopt: no ad ready; true/false: watched or not).
void SetAnalytics(IAnalytics* sink);
void SetRewardedAnswer(std::optional<bool> watched);
void Reset();

}  // namespace rb::weapon_services
