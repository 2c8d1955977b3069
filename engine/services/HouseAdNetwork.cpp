/*
 * Simulates an ad network whose time moves only through Tick: initialisation, loads and
 * full-screen ads all advance by the dt passed in. Each format has a slot that goes from Idle to
 * Loading to Ready, and full-screen ads go on to Showing and back to Idle. One full-screen ad can
 * be up at a time, while the banner is tracked by its own two flags. Public calls such as Load,
 * Show and Close never call back directly: they post the event and the next Tick delivers it, so
 * the game is not re-entered from its own call.
 */
#include "engine/services/HouseAdNetwork.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"

namespace rb {

const char* AdFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Banner: return "BANNER";
    case AdFormat::Interstitial: return "INTER";
    case AdFormat::Rewarded: return "REWARDED";
    case AdFormat::AppOpen: return "APPOPEN";
  }
  return "UNKNOWN";
}

const char* AdAnswerName(AdAnswer a) {
  switch (a) {
    case AdAnswer::Watch:
      return "watch";
    case AdAnswer::Close:
      return "close";
    case AdAnswer::Fail:
      return "fail";
  }
  return "unknown";
}

namespace {
std::size_t Idx(AdFormat f) { return static_cast<std::size_t>(f); }
}  // namespace

// A non-zero seed repeats the same sequence of fill draws from run to run.
HouseAdNetwork::HouseAdNetwork(HouseAdConfig config)
    : config_(config),
      rng_(config.seed ? config.seed
                       : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

AdInfo HouseAdNetwork::Info(AdFormat f, const std::string& placement) const {
  AdInfo i;
  i.format = f;
  i.adUnitId = slots_[Idx(f)].adUnitId;
  i.networkName = "House";
  i.placement = placement;
  i.revenue = config_.revenue[Idx(f)];
  i.revenuePrecision = "estimated";
  i.isTestData = true;
  i.personalised = personalised();
  return i;
}

void HouseAdNetwork::Initialize(const std::string& /*sdkKey*/, std::function<void()> onInitialized) {
  if (initialized_) {
    if (onInitialized) Post(std::move(onInitialized));
    return;
  }
  onInitialized_ = std::move(onInitialized);
  initializing_ = true;
  // Even a latency of 0 reports no earlier than the next Tick, because only Tick looks at this
  // timer.
  initTimer_ = config_.initLatency;
}

void HouseAdNetwork::SetCallbacks(AdFormat format, AdCallbacks callbacks) {
  slots_[Idx(format)].callbacks = std::move(callbacks);
}

void HouseAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
  Slot& s = slots_[Idx(format)];
  // Stored before the checks below, so even a Load that is then ignored changes the ad unit
  // reported in later events.
  s.adUnitId = adUnitId;
  if (!initialized_) {
    Post([this, format, adUnitId] {
      // The callback is looked up when the event runs, so one set after this call but before the
      // next Tick is the one used.
      if (auto& cb = slots_[Idx(format)].callbacks.onLoadFailed)
        cb(adUnitId, {kAdErrorNotInitialized, "the ad network is not initialised"});
    });
    return;
  }
  // A load in progress, a ready ad or an ad on screen makes this call do nothing, and it gets no
  // callback of its own.
  if (s.state != State::Idle) return;
  s.state = State::Loading;
  s.timer = config_.loadLatency[Idx(format)];
}

bool HouseAdNetwork::IsReady(AdFormat format) const { return slots_[Idx(format)].state == State::Ready; }

void HouseAdNetwork::Show(AdFormat format, const std::string& placement) {
  Slot& s = slots_[Idx(format)];
  if (format == AdFormat::Banner) {
    // Remembered even if no banner is loaded; Tick shows it once a load fills. A banner slot stays
    // Ready while visible, so after Hide it can be shown again without a new load.
    bannerWanted_ = true;
    if (s.state == State::Ready && !bannerVisible_) {
      bannerVisible_ = true;
      AdInfo info = Info(format, placement);
      Post([this, info] {
        auto& cb = slots_[Idx(AdFormat::Banner)].callbacks;
        if (cb.onDisplayed) cb.onDisplayed(info);
        if (cb.onRevenuePaid) cb.onRevenuePaid(info);
      });
    }
    return;
  }
  AdInfo info = Info(format, placement);
  if (s.state == State::Ready && !showing_.active && config_.failDisplay[Idx(format)]) {
    s.state = State::Idle;  // the broken ad is used up; the game loads the next one
    Post([this, format, info] {
      if (auto& cb = slots_[Idx(format)].callbacks.onDisplayFailed)
        cb(info, {kAdErrorDisplayFailed, "the ad failed to display"});
    });
    return;
  }
  if (s.state != State::Ready || showing_.active) {
    AdError err{kAdErrorNotReady, showing_.active ? "another ad is showing" : "no ad is ready"};
    Post([this, format, info, err] {
      if (auto& cb = slots_[Idx(format)].callbacks.onDisplayFailed) cb(info, err);
    });
    return;
  }
  s.state = State::Showing;
  placement_ = placement;
  showing_ = {};
  showing_.active = true;
  showing_.format = format;
  showing_.timeLeft = format == AdFormat::Rewarded ? config_.rewardedWatchSeconds : config_.interstitialCloseDelay;
  // Rewarded ads can be left from the start. An interstitial with the default delay of 3 seconds
  // starts closed to the player, while a delay of 0 makes it closable at once.
  showing_.canClose = format == AdFormat::Rewarded || showing_.timeLeft <= 0.f;
  Post([this, format, info] {
    auto& cb = slots_[Idx(format)].callbacks;
    if (cb.onDisplayed) cb.onDisplayed(info);
    if (cb.onRevenuePaid) cb.onRevenuePaid(info);
  });
}

void HouseAdNetwork::Hide(AdFormat format) {
  if (format != AdFormat::Banner) return;
  // Clearing the wish as well keeps a banner that is still loading from appearing when it fills.
  bannerWanted_ = false;
  bannerVisible_ = false;
}

void HouseAdNetwork::Close() {
  if (!showing_.active) return;
  if (!showing_.canClose) return;
  Finish();
}

bool HouseAdNetwork::Answer(AdAnswer answer) {
  if (!showing_.active) return false;
  const AdFormat f = showing_.format;
  switch (answer) {
    case AdAnswer::Watch:
      if (f == AdFormat::Rewarded && !showing_.rewardEarned) {
        showing_.rewardEarned = true;
        AdInfo info = Info(f, placement_);
        // Posted before Finish posts onHidden, so the game receives the reward first and the
        // dismissal second.
        Post([this, info] {
          if (auto& cb = slots_[Idx(AdFormat::Rewarded)].callbacks.onReceivedReward) cb(info);
        });
      }
      Finish();
      break;
    case AdAnswer::Close:
      // Unlike Close(), an answer does not wait for canClose.
      Finish();
      break;
    case AdAnswer::Fail: {
      AdInfo info = Info(f, placement_);
      // Info was taken above because this clears the ad's state. Only onDisplayFailed follows on
      // this path, not onHidden.
      showing_ = {};
      slots_[Idx(f)].state = State::Idle;
      Post([this, info] {
        if (auto& cb = slots_[Idx(info.format)].callbacks.onDisplayFailed)
          cb(info, {kAdErrorDisplayFailed, "the ad failed to display"});
      });
      break;
    }
  }
  return true;
}

void HouseAdNetwork::Click() {
  if (!showing_.active) return;
  AdInfo info = Info(showing_.format, placement_);
  Post([this, info] {
    if (auto& cb = slots_[Idx(info.format)].callbacks.onClicked) cb(info);
  });
}

void HouseAdNetwork::Finish() {
  AdFormat f = showing_.format;
  AdInfo info = Info(f, placement_);
  showing_ = {};
  // The slot is free at once although onHidden waits for the next Tick, so IsShowing() is already
  // false and a Load is accepted in between.
  slots_[Idx(f)].state = State::Idle;  // shown ads are used up; the game loads the next one
  Post([this, info] {
    if (auto& cb = slots_[Idx(info.format)].callbacks.onHidden) cb(info);
  });
}

void HouseAdNetwork::Tick(float dt) {
  // Events posted by calls since the last tick run first, in order; ones they post wait a tick.
  std::deque<std::function<void()>> due;
  due.swap(pending_);
  for (auto& fn : due) fn();

  if (initializing_) {
    initTimer_ -= dt;
    if (initTimer_ <= 0.f) {
      initializing_ = false;
      // Set before the callback so that a Load made inside it is accepted; that load already
      // counts this tick's dt in the loop below.
      initialized_ = true;
      if (auto fn = std::move(onInitialized_)) fn();
    }
  }

  for (int i = 0; i < kAdFormatCount; ++i) {
    Slot& s = slots_[static_cast<std::size_t>(i)];
    if (s.state != State::Loading) continue;
    s.timer -= dt;
    if (s.timer > 0.f) continue;
    const auto f = static_cast<AdFormat>(i);
    const float fill = config_.fillRate[static_cast<std::size_t>(i)];
    bool filled = false;
    // With failFirstLoads at 2, loads one and two fail without using a random draw and the third
    // is decided by the fill rate. A rate of 0 never fills, as no draw is below 0.
    if (s.loadsFailed < config_.failFirstLoads[static_cast<std::size_t>(i)]) ++s.loadsFailed;
    else filled = std::uniform_real_distribution<float>(0.f, 1.f)(rng_) < fill;
    if (filled) {
      // The state changes before the callback here and in the failure branch, so onLoaded may call
      // Show and onLoadFailed may call Load again straight away.
      s.state = State::Ready;
      if (s.callbacks.onLoaded) s.callbacks.onLoaded(Info(f));
      // Runs after onLoaded, which may have shown the banner itself; the visibility test then
      // avoids a second display.
      if (f == AdFormat::Banner && bannerWanted_ && !bannerVisible_) Show(AdFormat::Banner);
    } else {
      s.state = State::Idle;
      if (s.callbacks.onLoadFailed) s.callbacks.onLoadFailed(s.adUnitId, {kAdErrorNoFill, "no fill"});
    }
  }

  if (showing_.active) {
    showing_.elapsed += dt;
    showing_.timeLeft = std::max(0.f, showing_.timeLeft - dt);
    if (showing_.format == AdFormat::Rewarded) {
      if (!showing_.rewardEarned && showing_.elapsed >= config_.rewardedWatchSeconds) {
        showing_.rewardEarned = true;
        if (auto& cb = slots_[Idx(AdFormat::Rewarded)].callbacks.onReceivedReward) cb(Info(AdFormat::Rewarded, placement_));
      }
    } else if (showing_.timeLeft <= 0.f) {
      showing_.canClose = true;
    }
    // active is tested again because the reward callback may have closed the ad. With
    // autoCloseAfter at 1, a default interstitial still stays until its close button at 3 seconds
    // and a rewarded ad until its reward at 5.
    if (showing_.active && config_.autoCloseAfter >= 0.f && showing_.elapsed >= config_.autoCloseAfter &&
        showing_.canClose && (showing_.format != AdFormat::Rewarded || showing_.rewardEarned))
      Finish();
  }
}

}  // namespace rb
