#include "engine/services/Consent.h"

#include "engine/prefs/Prefs.h"

namespace rb {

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
  if (Prefs::GetInt(kStatusKey, 0) == static_cast<int>(ConsentStatus::Obtained)) return ConsentStatus::Obtained;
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
  Prefs::SetInt(kAnswerKey, allowPersonalised ? 1 : 0);
  Prefs::SetInt(kStatusKey, static_cast<int>(ConsentStatus::Obtained));
  showing_ = false;
  loaded_ = false;  // a shown form is used up; load again to show it again
  if (auto fn = std::move(onDismissed_)) fn("");
}

bool LocalConsent::PersonalisedAdsAllowed() const {
  return Status() == ConsentStatus::NotRequired || Prefs::GetInt(kAnswerKey, 0) == 1;
}

void LocalConsent::Reset() {
  Prefs::DeleteKey(kStatusKey);
  Prefs::DeleteKey(kAnswerKey);
  updated_ = loaded_ = showing_ = false;
  onDismissed_ = nullptr;
}

}  // namespace rb
