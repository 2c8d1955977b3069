#pragma once
// The ad configuration, loaded by the name "AdConfig" (assets/services/ad_config.json): the ad
// platform's SDK key and, per mobile platform, the four ad-unit identifiers. The game reads the
// Android set (OnChangeAdsConfig).
//
// Our ad platform is the game's own house network, so the same asset also says how that network
// behaves: how often each format fills, how long loads take, how many loads fail first, whether
// showing fails, the countdowns, and the made-up revenue per impression. Every ad path (no fill
// and the retry back-off, a failed display, an early close) can be reached by editing it. The
// analytics dependency check can be switched to fail here too.
#include <string>

#include "engine/assets/Asset.h"
#include "engine/services/HouseAdNetwork.h"

namespace rb {

struct AdUnitIds {
  std::string bannerAdUnitId;
  std::string interstitialAdUnitId;
  std::string rewardedAdUnitId;
  std::string appOpenAdUnitId;
  void Reflect(Fields& f);
};

// One value per ad format.
template <class T>
struct PerAdFormat {
  T banner{};
  T interstitial{};
  T rewarded{};
  T appOpen{};
  void Reflect(Fields& f);
  std::array<T, kAdFormatCount> ToArray() const { return {banner, interstitial, rewarded, appOpen}; }
};

struct HouseAdSettings {
  float initLatency = 0.5f;
  PerAdFormat<float> fillRate{1.f, 1.f, 1.f, 1.f};
  PerAdFormat<float> loadLatency{0.5f, 1.f, 1.f, 1.f};
  PerAdFormat<int> failFirstLoads{};
  PerAdFormat<bool> failDisplay{};
  PerAdFormat<double> revenue{0.0005, 0.01, 0.02, 0.008};  // USD per impression, made up
  float interstitialCloseDelay = 3.f;
  float rewardedWatchSeconds = 5.f;
  void Reflect(Fields& f);
  HouseAdConfig ToNetworkConfig() const;
};

class AdConfig : public Asset {
 public:
  static constexpr const char* kName = "AdConfig";
  static constexpr const char* kPath = "services/ad_config.json";

  std::string sdkKey;
  AdUnitIds android;
  AdUnitIds ios;
  HouseAdSettings house;
  // Where the house banner sits: "bottom" (a strip along the bottom edge) or "centreRight" (a
  // small banner at the middle of the right edge, clear of controls along the bottom).
  std::string bannerPosition = "bottom";
  bool failAnalyticsDependencyCheck = false;

  void Reflect(Fields& f) override;

  // The SDK key and the Android identifiers: banner, interstitial, rewarded, app-open.
  void OnChangeAdsConfig(std::string& key, std::string& banner, std::string& inter, std::string& rewarded,
                         std::string& appOpen) const;

  // The asset by its name; a missing or broken file is logged (file and pointer) and the built-in
  // defaults are used, so the game runs without ads configured rather than not at all.
  static std::shared_ptr<AdConfig> Load();
};

}  // namespace rb
