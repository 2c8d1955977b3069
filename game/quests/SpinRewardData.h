#pragma once
// The prizes of the lucky spin. A prize has an amount shown on its slice and a weight (rate) in
// the draw; paying it is the controller's (ShowReward), so the prize only says which kind it is.
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/ShopItemData.h"

namespace rb {

class SpinController;

class SpinRewardData : public Asset {
 public:
  int amount = 0;  // shown on the slice
  int rate = 0;    // weight in the draw; 0 is never drawn unless every rate is 0

  void Reflect(Fields& f) override;
  // The slice's picture (an emoji or sprite name the UI images understand).
  virtual std::string Icon() const = 0;
  virtual void OnReceived(SpinController& controller) = 0;
};

// Coins or gems: flies as icons to the wallet display.
class SpinCurrencyReward : public SpinRewardData {
 public:
  std::string icon;
  AssetRef<CurrencyItem> currency;

  void Reflect(Fields& f) override;
  std::string Icon() const override { return icon; }
  void OnReceived(SpinController& controller) override;
  Currency CurrencyType() const { return currency ? currency->currencyType : Currency::Coin; }
};

// One shop item the player does not own yet, the same one all day: the list's not-owned items,
// picked by a seed made of the local date.
class SpinShopItemReward : public SpinRewardData {
 public:
  std::vector<AssetRef<ShopItemData>> Items;
  std::string backupIcon;
  std::string emptyIcon;    // when every item is owned
  int fallbackCoins = 100;  // paid instead when every item is owned

  void Reflect(Fields& f) override;
  // 7 x month + 7 x day of the month, local date.
  static int Seed();
  // Today's item, or null when every item in the list is owned.
  const ShopItemData* TodayReward() const;
  std::string Icon() const override;
  void OnReceived(SpinController& controller) override;
};

}  // namespace rb
