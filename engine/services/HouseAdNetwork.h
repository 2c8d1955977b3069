#pragma once
// The game's own ad network: ads are the game's full-screen screens (drawn by the game UI from
// Showing()), filled with a configurable probability after a configurable latency. Revenue is
// made up and flagged as test data.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>

#include "engine/services/Ads.h"

namespace rb {

struct HouseAdConfig {
  float initLatency = 0.5f;          // seconds until Initialize reports ready
  std::array<float, kAdFormatCount> fillRate{1.f, 1.f, 1.f, 1.f};     // per format, 0..1
  std::array<float, kAdFormatCount> loadLatency{0.5f, 1.f, 1.f, 1.f};  // per format, seconds
  std::array<double, kAdFormatCount> revenue{0.0005, 0.01, 0.02, 0.008};
  // Per format: this many loads fail (no fill) before the fill rate decides, so the game's retry
  // path can be seen; and whether showing an ad of the format fails to display.
  std::array<int, kAdFormatCount> failFirstLoads{0, 0, 0, 0};
  std::array<bool, kAdFormatCount> failDisplay{false, false, false, false};
  float interstitialCloseDelay = 3.f;  // the close button appears after this long
  float rewardedWatchSeconds = 5.f;    // watching this long earns the reward
  float autoCloseAfter = -1.f;         // headless runs: close full-screen ads by themselves (<0: never)
  std::uint64_t seed = 0;              // 0: seeded from the clock
};

class HouseAdNetwork : public IAdNetwork {
 public:
  explicit HouseAdNetwork(HouseAdConfig config = {});

  void Initialize(const std::string& sdkKey, std::function<void()> onInitialized) override;
  bool IsInitialized() const override { return initialized_; }
  void SetCallbacks(AdFormat format, AdCallbacks callbacks) override;
  void Load(AdFormat format, const std::string& adUnitId) override;
  bool IsReady(AdFormat format) const override;
  void Show(AdFormat format, const std::string& placement = "") override;
  void Hide(AdFormat format) override;
  bool IsShowing() const override { return showing_.active; }
  void Tick(float unscaledDt) override;
  bool Answer(AdAnswer answer) override;

  // What the game UI draws while a full-screen ad is up.
  struct Showing {
    bool active = false;
    AdFormat format = AdFormat::Interstitial;
    float elapsed = 0.f;
    float timeLeft = 0.f;     // until the close button (interstitial) or the reward (rewarded)
    bool canClose = false;
    bool rewardEarned = false;
  };
  const Showing& showing() const { return showing_; }
  bool bannerVisible() const { return bannerVisible_; }
  // The player closes the ad (the close button). Ignored before the close button is up,
  // except for rewarded ads, which may be left early without the reward.
  void Close();
  // The player taps the ad.
  void Click();

  const HouseAdConfig& config() const { return config_; }
  HouseAdConfig& config() { return config_; }

 private:
  enum class State { Idle, Loading, Ready, Showing };
  struct Slot {
    State state = State::Idle;
    float timer = 0.f;
    std::string adUnitId;
    AdCallbacks callbacks;
    int loadsFailed = 0;  // of failFirstLoads
  };
  AdInfo Info(AdFormat f, const std::string& placement = "") const;
  void Post(std::function<void()> fn) { pending_.push_back(std::move(fn)); }
  void Finish();

  HouseAdConfig config_;
  std::mt19937_64 rng_;
  std::array<Slot, kAdFormatCount> slots_;
  std::deque<std::function<void()>> pending_;
  Showing showing_;
  std::string placement_;
  bool initialized_ = false;
  bool initializing_ = false;
  float initTimer_ = 0.f;
  std::function<void()> onInitialized_;
  bool bannerVisible_ = false;
  bool bannerWanted_ = false;
};

}  // namespace rb
