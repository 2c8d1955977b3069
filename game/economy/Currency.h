#pragma once
// The game's currencies. Coin and Gem are balances; a price in Ads is paid by watching a
// rewarded advertisement and never touches a balance.
#include <string>
#include <vector>

namespace rb {

enum class Currency : int { Coin = 0, Gem = 1, Ads = 2 };

// Lets authored JSON write "Coin" / "Gem" / "Ads" as well as 0 / 1 / 2.
const std::vector<std::string>& EnumNames(Currency*);
const char* CurrencyName(Currency c);

}  // namespace rb
