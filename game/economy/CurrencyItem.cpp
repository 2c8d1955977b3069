/*
 * Ties the currency enum to its authored names and checks a currency asset after loading, so a
 * type outside the enum or a missing name stops with an AssetError naming the asset and field.
 */
#include "game/economy/CurrencyItem.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"

namespace rb {

// Kept in the enum's order, Coin 0 to Ads 2.
const std::vector<std::string>& EnumNames(Currency*) {
  static const std::vector<std::string> names{"Coin", "Gem", "Ads"};
  return names;
}

const char* CurrencyName(Currency c) {
  switch (c) {
    case Currency::Coin: return "Coin";
    case Currency::Gem: return "Gem";
    case Currency::Ads: return "Ads";
  }
  return "?";
}

void CurrencyItem::Reflect(Fields& f) {
  f("currencyName", currencyName);
  f("currencyIcon", currencyIcon);
  f("currencyLabelIcon", currencyLabelIcon);
  f("currencyType", currencyType);
}

void CurrencyItem::OnLoaded() {
  int t = static_cast<int>(currencyType);
  // An enum variable can hold a number without an enumerator, such as 3.
  if (t < 0 || t > 2) throw AssetError(assetPath, "/currencyType", "expected Coin, Gem or Ads (0 to 2)");
  if (currencyName.empty()) throw AssetError(assetPath, "/currencyName", "a currency needs a name");
}

RB_ASSET(CurrencyItem);

}  // namespace rb
