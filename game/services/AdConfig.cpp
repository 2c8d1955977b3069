/*
 * Maps the ad configuration asset to and from its fields and turns it into what the ad code
 * consumes. Load fetches the asset, whose Reflect walks the nested identifier and house settings,
 * each of which reflects itself in turn. ToNetworkConfig then flattens the per-format values into
 * arrays, while OnChangeAdsConfig copies out the SDK key and the Android identifiers.
 */
#include "game/services/AdConfig.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"

namespace rb {

RB_ASSET(AdConfig);

void AdUnitIds::Reflect(Fields& f) {
  f("bannerAdUnitId", bannerAdUnitId);
  f("interstitialAdUnitId", interstitialAdUnitId);
  f("rewardedAdUnitId", rewardedAdUnitId);
  f("appOpenAdUnitId", appOpenAdUnitId);
}

// The branch is picked at compile time from T: fractional values must be at least 0, counts must
// lie in 0 to 1000, and other types such as bool get no range.
template <class T>
void PerAdFormat<T>::Reflect(Fields& f) {
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    f("banner", banner, AtLeast(0));
    f("interstitial", interstitial, AtLeast(0));
    f("rewarded", rewarded, AtLeast(0));
    f("appOpen", appOpen, AtLeast(0));
  } else if constexpr (std::is_same_v<T, int>) {
    f("banner", banner, InRange(0, 1000));
    f("interstitial", interstitial, InRange(0, 1000));
    f("rewarded", rewarded, InRange(0, 1000));
    f("appOpen", appOpen, InRange(0, 1000));
  } else {
    f("banner", banner);
    f("interstitial", interstitial);
    f("rewarded", rewarded);
    f("appOpen", appOpen);
  }
}

// Reflect is defined in this source file, so other files can link only against the types
// instantiated here; a new value type needs its own line.
template struct PerAdFormat<float>;
template struct PerAdFormat<double>;
template struct PerAdFormat<int>;
template struct PerAdFormat<bool>;

void HouseAdSettings::Reflect(Fields& f) {
  f("initLatency", initLatency, InRange(0, 60));
  f("fillRate", fillRate);
  f("loadLatency", loadLatency);
  f("failFirstLoads", failFirstLoads);
  f("failDisplay", failDisplay);
  f("revenue", revenue);
  f("interstitialCloseDelay", interstitialCloseDelay, InRange(0, 60));
  f("rewardedWatchSeconds", rewardedWatchSeconds, InRange(0, 120));
}

HouseAdConfig HouseAdSettings::ToNetworkConfig() const {
  HouseAdConfig c;
  c.initLatency = initLatency;
  c.fillRate = fillRate.ToArray();
  // Reflection sets no upper limit on a fill rate, so it is capped here: 1.5 becomes 1, 0.4 stays.
  for (float& v : c.fillRate) v = std::min(v, 1.f);
  c.loadLatency = loadLatency.ToArray();
  c.failFirstLoads = failFirstLoads.ToArray();
  c.failDisplay = failDisplay.ToArray();
  c.revenue = revenue.ToArray();
  c.interstitialCloseDelay = interstitialCloseDelay;
  c.rewardedWatchSeconds = rewardedWatchSeconds;
  return c;
}

void AdConfig::Reflect(Fields& f) {
  f("sdkKey", sdkKey);
  f("android", android);
  f("ios", ios);
  f("house", house);
  f("bannerPosition", bannerPosition);
  // Checked only while loading, so writing the asset never fails on this field.
  if (f.loading() && bannerPosition != "bottom" && bannerPosition != "centreRight")
    f.Fail("/bannerPosition", "expected \"bottom\" or \"centreRight\"");
  f("failAnalyticsDependencyCheck", failAnalyticsDependencyCheck);
}

void AdConfig::OnChangeAdsConfig(std::string& key, std::string& banner, std::string& inter, std::string& rewarded,
                                 std::string& appOpen) const {
  key = sdkKey;
  banner = android.bannerAdUnitId;
  inter = android.interstitialAdUnitId;
  rewarded = android.rewardedAdUnitId;
  appOpen = android.appOpenAdUnitId;
}

std::shared_ptr<AdConfig> AdConfig::Load() {
  try {
    if (auto c = AssetDatabase::Load<AdConfig>(kPath)) return c;
    Log::Error(kName, ": ", kPath, " is missing; ads use the built-in defaults");
  } catch (const AssetError& e) {
    Log::Error(kName, ": ", e.what(), "; ads use the built-in defaults");
  } catch (const std::exception& e) {
    Log::Error(kName, ": ", kPath, ": ", e.what(), "; ads use the built-in defaults");
  }
  // Reached when the asset came back null or an exception was logged, so callers never get a null
  // pointer.
  return std::make_shared<AdConfig>();
}

}  // namespace rb
