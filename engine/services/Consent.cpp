/*
 * Tracks consent through update, load, show and answer, where each step refuses or ignores a call
 * made before the step it needs. Callbacks run inside the call itself, except that a shown form's
 * dismissal callback waits for the player's answer. Only the answer and the obtained status are
 * stored; the progress flags live in the object.
 */
#include "engine/services/Consent.h"

#include "engine/prefs/Prefs.h"

namespace rb {

ConsentStorage ConsentStorage::Prefs() {
  return {[](const std::string& k, int d) { return ::rb::Prefs::GetInt(k, d); },
          [](const std::string& k, int v) { ::rb::Prefs::SetInt(k, v); },
          [](const std::string& k) { ::rb::Prefs::DeleteKey(k); }};
}

void LocalConsent::RequestInfoUpdate(const ConsentRequest& request, ConsentCallback onDone) {
  // Without a debug geography the player is treated as inside the consent region: asking once
  // too often is better than not asking.
  inRegion_ = request.debugGeography != DebugGeography::NotEEA;
  updated_ = true;
  if (onDone) onDone("");
}

void LocalConsent::LoadForm(ConsentCallback onLoaded) {
  if (!updated_) {
    if (onLoaded) onLoaded("consent information has not been updated");
    return;
  }
  loaded_ = true;
  if (onLoaded) onLoaded("");
}

ConsentStatus LocalConsent::Status() const {
  // A stored answer outranks everything else, so a returning player is Obtained even before the
  // first update.
  if (storage_.getInt(kStatusKey, 0) == static_cast<int>(ConsentStatus::Obtained)) return ConsentStatus::Obtained;
  if (!updated_) return ConsentStatus::Unknown;
  return inRegion_ ? ConsentStatus::Required : ConsentStatus::NotRequired;
}

void LocalConsent::ShowForm(ConsentCallback onDismissed) {
  if (!loaded_) {
    if (onDismissed) onDismissed("the consent form is not loaded");
    return;
  }
  if (showing_) {
    if (onDismissed) onDismissed("the consent form is already showing");
    return;
  }
  showing_ = true;
  onDismissed_ = std::move(onDismissed);
}

void LocalConsent::Answer(bool allowPersonalised) {
  if (!showing_) return;
  storage_.setInt(kAnswerKey, allowPersonalised ? 1 : 0);
  // Both keys are stored and the flags cleared before the callback, so it sees Obtained and may
  // load the form again.
  storage_.setInt(kStatusKey, static_cast<int>(ConsentStatus::Obtained));
  showing_ = false;
  loaded_ = false;  // a shown form is used up; load again to show it again
  if (auto fn = std::move(onDismissed_)) fn("");
}

bool LocalConsent::PersonalisedAdsAllowed() const {
  // With no stored answer the default 0 means not allowed, unless consent is not required.
  return Status() == ConsentStatus::NotRequired || storage_.getInt(kAnswerKey, 0) == 1;
}

void LocalConsent::Reset() {
  storage_.deleteKey(kStatusKey);
  storage_.deleteKey(kAnswerKey);
  updated_ = loaded_ = showing_ = false;
  // A waiting dismissal callback is dropped without being called.
  onDismissed_ = nullptr;
}

}  // namespace rb
