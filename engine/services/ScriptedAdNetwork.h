#pragma once
// An ad network for tests: nothing happens until the test says so. Loads stay pending until
// FinishLoad (or resolve at once with autoLoad), shown ads stay up until FinishShow, and every
// call is recorded in calls() ("Load INTER unit", "Show REWARDED place", ...).
#include <array>
#include <string>
#include <vector>

#include "engine/services/Ads.h"

namespace rb {

class ScriptedAdNetwork : public IAdNetwork {
 public:
  // With autoLoad, a Load succeeds (fill) or fails (no fill) at once, raising its event.
  bool autoLoad = false;
  // With autoInit, Initialize reports ready at once.
  bool autoInit = false;
  std::array<bool, kAdFormatCount> fill{true, true, true, true};
  double revenue = 0.01;

  void Initialize(const std::string& sdkKey, std::function<void()> onInitialized) override;
  bool IsInitialized() const override { return initialized_; }
  void SetCallbacks(AdFormat format, AdCallbacks callbacks) override;
  void Load(AdFormat format, const std::string& adUnitId) override;
  bool IsReady(AdFormat format) const override;
  void Show(AdFormat format, const std::string& placement = "") override;
  void Hide(AdFormat format) override;
  bool IsShowing() const override { return showingFormat_ >= 0; }
  void Tick(float) override {}
  // Watch: FinishShow(true); Close: FinishShow(false); Fail: FailShow().
  bool Answer(AdAnswer answer) override;

  // Test controls.
  void FinishInit();                           // runs the pending onInitialized
  bool IsLoading(AdFormat format) const;
  void FinishLoad(AdFormat format, bool filled);  // onLoaded or onLoadFailed
  void FinishShow(bool rewardEarned = true);      // reward (rewarded), then hidden
  void FailShow(const std::string& message = "display failed");
  void SetReady(AdFormat format, bool ready);  // a ready ad without the load events
  const std::vector<std::string>& calls() const { return calls_; }
  bool bannerVisible() const { return bannerVisible_; }

 private:
  enum class State { Idle, Loading, Ready };
  AdInfo Info(AdFormat f, const std::string& placement = "") const;
  std::array<State, kAdFormatCount> state_{};
  std::array<std::string, kAdFormatCount> unit_;
  std::array<AdCallbacks, kAdFormatCount> callbacks_;
  std::vector<std::string> calls_;
  std::function<void()> onInit_;
  bool initialized_ = false;
  int showingFormat_ = -1;
  std::string placement_;
  bool bannerVisible_ = false;
};

}  // namespace rb
