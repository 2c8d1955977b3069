#pragma once
// How a currency looks wherever the game shows it: its name in texts (the not-enough dialog,
// quest rows compare it with "Gem" for the gem styling) and its icons (colour emoji or sprite
// names the UI images understand).
#include <string>

#include "engine/assets/Asset.h"
#include "game/economy/Currency.h"

namespace rb {

class CurrencyItem : public Asset {
 public:
  std::string currencyName;
  std::string currencyIcon;       // next to prices and rewards
  std::string currencyLabelIcon;  // on shop labels
  Currency currencyType = Currency::Coin;

  void Reflect(Fields& f) override;
  void OnLoaded() override;
};

}  // namespace rb
