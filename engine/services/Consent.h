#pragma once
// Privacy consent as the game sees it, shaped like a consent SDK: update the consent
// information, load the form if one is available, show it when consent is required.
// LocalConsent keeps the player's answer in the key-value store; its form is drawn by the game
// UI from formShowing() and answered with Answer().
#include <functional>
#include <string>
#include <vector>

namespace rb {

enum class ConsentStatus { Unknown = 0, Required = 1, NotRequired = 2, Obtained = 3 };
enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentRequest {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceIds;
  bool tagForUnderAgeOfConsent = false;
};

// Empty message means no error.
using ConsentCallback = std::function<void(const std::string& error)>;

class IConsent {
 public:
  virtual ~IConsent() = default;
  virtual void RequestInfoUpdate(const ConsentRequest& request, ConsentCallback onDone) = 0;
  virtual bool IsFormAvailable() const = 0;
  virtual void LoadForm(ConsentCallback onLoaded) = 0;
  virtual ConsentStatus Status() const = 0;
  virtual void ShowForm(ConsentCallback onDismissed) = 0;
  // Whether ads may be personalised (the stored answer).
  virtual bool PersonalisedAdsAllowed() const = 0;
  virtual void Reset() = 0;
};

// Where LocalConsent keeps the answer: the engine's Prefs by default; a game passes its own store.
struct ConsentStorage {
  std::function<int(const std::string& key, int def)> getInt;
  std::function<void(const std::string& key, int value)> setInt;
  std::function<void(const std::string& key)> deleteKey;
  static ConsentStorage Prefs();
};

class LocalConsent : public IConsent {
 public:
  explicit LocalConsent(ConsentStorage storage = ConsentStorage::Prefs()) : storage_(std::move(storage)) {}

  // Keys in the store.
  static constexpr const char* kStatusKey = "rb.consent.status";
  static constexpr const char* kAnswerKey = "rb.consent.personalised";

  void RequestInfoUpdate(const ConsentRequest& request, ConsentCallback onDone) override;
  bool IsFormAvailable() const override { return updated_; }
  void LoadForm(ConsentCallback onLoaded) override;
  ConsentStatus Status() const override;
  void ShowForm(ConsentCallback onDismissed) override;
  bool PersonalisedAdsAllowed() const override;
  void Reset() override;

  bool formShowing() const { return showing_; }
  // The player's choice on the form: stored at once, then the form is dismissed.
  void Answer(bool allowPersonalised);

 private:
  ConsentStorage storage_;
  bool updated_ = false;
  bool loaded_ = false;
  bool showing_ = false;
  bool inRegion_ = true;
  ConsentCallback onDismissed_;
};

}  // namespace rb
