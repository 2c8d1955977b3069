/*
 * Plays an ad network step by step under the caller's control, with no clock or chance involved.
 * Initialize, Load, Show and Hide each add a text entry to calls_, and loads or initialisation
 * finish either at once, through the auto switches, or when the matching Finish method is called.
 * Callbacks run directly inside these calls, so state is updated before they fire and they may
 * call back into the network.
 */
#include "engine/services/ScriptedAdNetwork.h"

namespace rb {
namespace {
std::size_t Idx(AdFormat f) { return static_cast<std::size_t>(f); }
}  // namespace

AdInfo ScriptedAdNetwork::Info(AdFormat f, const std::string& placement) const {
  AdInfo i;
  i.format = f;
  i.adUnitId = unit_[Idx(f)];
  i.networkName = "Scripted";
  i.placement = placement;
  i.revenue = revenue;
  i.revenuePrecision = "exact";
  i.isTestData = true;
  i.personalised = personalised();
  return i;
}

void ScriptedAdNetwork::Initialize(const std::string& sdkKey, std::function<void()> onInitialized) {
  calls_.push_back("Initialize " + sdkKey);
  onInit_ = std::move(onInitialized);
  if (autoInit) FinishInit();
}

void ScriptedAdNetwork::FinishInit() {
  initialized_ = true;
  if (auto fn = std::move(onInit_)) fn();
}

void ScriptedAdNetwork::SetCallbacks(AdFormat format, AdCallbacks callbacks) {
  callbacks_[Idx(format)] = std::move(callbacks);
}

void ScriptedAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
  // Recorded before the state check, so ignored loads appear in the list too.
  calls_.push_back(std::string("Load ") + AdFormatName(format) + " " + adUnitId);
  unit_[Idx(format)] = adUnitId;
  if (state_[Idx(format)] != State::Idle) return;
  state_[Idx(format)] = State::Loading;
  // With autoLoad the result callback runs before Load returns. If fill is false and onLoadFailed
  // calls Load again, the calls nest.
  if (autoLoad) FinishLoad(format, fill[Idx(format)]);
}

bool ScriptedAdNetwork::IsReady(AdFormat format) const { return state_[Idx(format)] == State::Ready; }
bool ScriptedAdNetwork::IsLoading(AdFormat format) const { return state_[Idx(format)] == State::Loading; }

void ScriptedAdNetwork::FinishLoad(AdFormat format, bool filled) {
  auto& cb = callbacks_[Idx(format)];
  if (filled) {
    state_[Idx(format)] = State::Ready;
    if (cb.onLoaded) cb.onLoaded(Info(format));
  } else {
    state_[Idx(format)] = State::Idle;
    if (cb.onLoadFailed) cb.onLoadFailed(unit_[Idx(format)], {kAdErrorNoFill, "no fill"});
  }
}

void ScriptedAdNetwork::SetReady(AdFormat format, bool ready) {
  // Changes the state silently: neither onLoaded nor onLoadFailed is called.
  state_[Idx(format)] = ready ? State::Ready : State::Idle;
}

void ScriptedAdNetwork::Show(AdFormat format, const std::string& placement) {
  calls_.push_back(std::string("Show ") + AdFormatName(format) + (placement.empty() ? "" : " " + placement));
  auto& cb = callbacks_[Idx(format)];
  AdInfo info = Info(format, placement);
  // A banner needs no load here, and each Show reports display and revenue again.
  if (format == AdFormat::Banner) {
    bannerVisible_ = true;
    if (cb.onDisplayed) cb.onDisplayed(info);
    if (cb.onRevenuePaid) cb.onRevenuePaid(info);
    return;
  }
  // showingFormat_ holds the format on screen, or a negative number when there is none. Both
  // refusals give the same error.
  if (state_[Idx(format)] != State::Ready || showingFormat_ >= 0) {
    if (cb.onDisplayFailed) cb.onDisplayFailed(info, {kAdErrorNotReady, "no ad is ready"});
    return;
  }
  // The slot is free as soon as the ad appears, so the next ad can be loaded while this one is
  // still up.
  state_[Idx(format)] = State::Idle;
  showingFormat_ = static_cast<int>(format);
  placement_ = placement;
  if (cb.onDisplayed) cb.onDisplayed(info);
  if (cb.onRevenuePaid) cb.onRevenuePaid(info);
}

void ScriptedAdNetwork::Hide(AdFormat format) {
  calls_.push_back(std::string("Hide ") + AdFormatName(format));
  if (format == AdFormat::Banner) bannerVisible_ = false;
}

void ScriptedAdNetwork::FinishShow(bool rewardEarned) {
  if (showingFormat_ < 0) return;
  auto f = static_cast<AdFormat>(showingFormat_);
  // Cleared before the callbacks, so they can show the next ad. The info below is built before
  // they run, so a new placement does not alter it.
  showingFormat_ = -1;
  auto& cb = callbacks_[Idx(f)];
  AdInfo info = Info(f, placement_);
  // The reward comes before onHidden, and rewardEarned has no effect for other formats.
  if (f == AdFormat::Rewarded && rewardEarned && cb.onReceivedReward) cb.onReceivedReward(info);
  if (cb.onHidden) cb.onHidden(info);
}

bool ScriptedAdNetwork::Answer(AdAnswer answer) {
  if (showingFormat_ < 0) return false;
  if (answer == AdAnswer::Fail) FailShow();
  else FinishShow(answer == AdAnswer::Watch);
  return true;
}

void ScriptedAdNetwork::FailShow(const std::string& message) {
  if (showingFormat_ < 0) return;
  auto f = static_cast<AdFormat>(showingFormat_);
  showingFormat_ = -1;
  // Ends the ad with onDisplayFailed alone; neither a reward nor onHidden follows.
  if (auto& cb = callbacks_[Idx(f)].onDisplayFailed) cb(Info(f, placement_), {kAdErrorNotReady, message});
}

}  // namespace rb
