/*
 * Defines what a slice can give, currency or a shop item chosen by date; each kind's OnReceived
 * passes itself to the controller, where its static type selects the ShowReward overload.
 */
#include "game/quests/SpinRewardData.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "game/common/TimeSystem.h"
#include "game/quests/SpinController.h"

namespace rb {

RB_ASSET_KIND(SpinRewardData);
RB_ASSET(SpinCurrencyReward);
RB_ASSET(SpinShopItemReward);

void SpinRewardData::Reflect(Fields& f) { f("amount", amount)("rate", rate); }

void SpinCurrencyReward::Reflect(Fields& f) {
  SpinRewardData::Reflect(f);
  f("icon", icon)("currency", currency);
}

void SpinCurrencyReward::OnReceived(SpinController& controller) { controller.ShowReward(*this); }

void SpinShopItemReward::Reflect(Fields& f) {
  SpinRewardData::Reflect(f);
  f("Items", Items)("backupIcon", backupIcon)("emptyIcon", emptyIcon)("fallbackCoins", fallbackCoins);
}

int SpinShopItemReward::Seed() {
  const LocalDate d = TimeSystem::Today();
  return 7 * d.month + 7 * d.day;
}

const ShopItemData* SpinShopItemReward::TodayReward() const {
  std::vector<const ShopItemData*> open;
  for (const AssetRef<ShopItemData>& i : Items)
    if (i && i->PaidState() != ShopItemData::kOwned) open.push_back(i.get());
  if (open.empty()) return nullptr;
  // Month 4, day 2 gives seed 42; with 5 items open that is index 2. Unlocking an item shortens
  // the list, so the pick can change within a day.
  return open[static_cast<std::size_t>(Seed()) % open.size()];
}

std::string SpinShopItemReward::Icon() const {
  // A set backupIcon wins over the day's item; emptyIcon appears once nothing is left to unlock.
  if (!backupIcon.empty()) return backupIcon;
  if (const ShopItemData* item = TodayReward()) return item->Icon();
  return emptyIcon;
}

void SpinShopItemReward::OnReceived(SpinController& controller) { controller.ShowReward(*this); }

}  // namespace rb
