#pragma once
// The ad network as the game sees it: shaped like an ad mediation SDK, with one ad unit per
// format, loads that finish later, and events per format. Implementations: HouseAdNetwork (the
// game's own full-screen ad screens) and ScriptedAdNetwork (tests).
// Events are raised from the network's Tick (or, for the scripted one, when the test says so),
// never from inside the call that caused them, so a caller is not re-entered.
#include <functional>
#include <string>

namespace rb {

enum class AdFormat { Banner = 0, Interstitial = 1, Rewarded = 2, AppOpen = 3 };
constexpr int kAdFormatCount = 4;
// "BANNER", "INTER", "REWARDED", "APPOPEN": the format names revenue reports carry.
const char* AdFormatName(AdFormat f);

struct AdInfo {
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  std::string networkName;
  std::string placement;
  double revenue = 0.0;  // USD for this impression
  std::string revenuePrecision;
  bool isTestData = false;  // made-up values, not real money
  bool personalised = false;  // picked for the player (only with their consent)
};

struct AdError {
  int code = 0;
  std::string message;
};

// Error codes the networks report.
constexpr int kAdErrorNoFill = 204;
constexpr int kAdErrorNotReady = -24;
constexpr int kAdErrorNotInitialized = -5601;
constexpr int kAdErrorDisplayFailed = -23;

// How the player (or a script standing in for one) answers the full-screen ad that is up.
enum class AdAnswer {
  Watch,  // watched to the end (a rewarded ad pays), then closed
  Close,  // closed as early as the ad allows; a rewarded ad closed early does not pay
  Fail,   // the ad fails to display
};
const char* AdAnswerName(AdAnswer a);

struct AdCallbacks {
  std::function<void(const AdInfo&)> onLoaded;
  std::function<void(const std::string& adUnitId, const AdError&)> onLoadFailed;
  std::function<void(const AdInfo&)> onDisplayed;
  std::function<void(const AdInfo&, const AdError&)> onDisplayFailed;
  std::function<void(const AdInfo&)> onClicked;
  std::function<void(const AdInfo&)> onHidden;
  std::function<void(const AdInfo&)> onReceivedReward;  // rewarded only
  std::function<void(const AdInfo&)> onRevenuePaid;
};

class IAdNetwork {
 public:
  virtual ~IAdNetwork() = default;
  // Starts the network; onInitialized runs once it is ready for loads.
  virtual void Initialize(const std::string& sdkKey, std::function<void()> onInitialized) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetCallbacks(AdFormat format, AdCallbacks callbacks) = 0;
  // Starts loading an ad for the unit; onLoaded or onLoadFailed follows. A load while one is
  // loading or ready does nothing.
  virtual void Load(AdFormat format, const std::string& adUnitId) = 0;
  virtual bool IsReady(AdFormat format) const = 0;
  // Shows the loaded ad (the banner stays up until Hide). Without a ready ad: onDisplayFailed.
  virtual void Show(AdFormat format, const std::string& placement = "") = 0;
  virtual void Hide(AdFormat format) = 0;  // the banner
  // A full-screen ad is up.
  virtual bool IsShowing() const = 0;
  // Advances the network's clock (real seconds: ads ignore the game's time scale).
  virtual void Tick(float unscaledDt) = 0;
  // Ends the full-screen ad that is up as the answer says; false when none is up.
  virtual bool Answer(AdAnswer answer) = 0;
  // The player's privacy answer: whether ads may be picked for them. Networks start without it.
  virtual void SetPersonalised(bool allowed) { personalised_ = allowed; }
  bool personalised() const { return personalised_; }

 private:
  bool personalised_ = false;
};

}  // namespace rb
