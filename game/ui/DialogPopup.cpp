/*
 * Fills and opens one of two message variants that share a popup. Both ways of showing set the two
 * variant objects explicitly, so nothing remains from the previous message, and Message() later
 * reads the active states to tell which text counts.
 */
#include "game/ui/DialogPopup.h"

#include <cctype>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_COMPONENT(DialogPopup);

void DialogPopup::Reflect(Fields& f) {
  f("text", text);
  f("notEnoughText", notEnoughText);
  f("purchaseComplete", purchaseComplete);
  f("notEnoughCoinPurchase", notEnoughCoinPurchase);
}

std::string DialogPopup::NotEnoughMessage(const std::string& currencyName) {
  std::string lower = currencyName;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF. "Coins" gives "Not enough coins".
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "Not enough " + lower;
}

void DialogPopup::Show(const std::string& message) {
  if (ui::Text* t = text.Get()) t->text = message;
  if (GameObject* g = purchaseComplete.Get()) g->SetActive(true);
  if (GameObject* g = notEnoughCoinPurchase.Get()) g->SetActive(false);
  gameObject().SetActive(true);
}

void DialogPopup::ShowNotEnoughCurrency(const std::string& currencyName) {
  if (ui::Text* t = notEnoughText.Get()) t->text = NotEnoughMessage(currencyName);
  if (GameObject* g = purchaseComplete.Get()) g->SetActive(false);
  if (GameObject* g = notEnoughCoinPurchase.Get()) g->SetActive(true);
  gameObject().SetActive(true);
}

// The shortage text wins while its variant is active; if that variant or its text is not set, the
// ordinary text is used.
std::string DialogPopup::Message() const {
  if (!gameObject().activeInHierarchy()) return {};
  if (GameObject* g = notEnoughCoinPurchase.Get(); g && g->activeSelf())
    if (ui::Text* t = notEnoughText.Get()) return t->text;
  if (ui::Text* t = text.Get()) return t->text;
  return {};
}

}  // namespace rb
