#pragma once
// The shop's view of a product (a weapon, a ragdoll, a room): a shop entry sells it, a purchase
// unlocks it, the catalogue locks what the player does not own. The lock is run-time state of the
// game being played (ProductStates), not of the shared asset: every game begins with everything
// unlocked and the shop catalogue then locks what is not owned (ShopData::InitState).
#include <string>

#include "engine/assets/Asset.h"
#include "game/economy/ProductStates.h"

namespace rb {

class IShopProductRef {
 public:
  virtual ~IShopProductRef() = default;
  virtual std::string ProductName() const = 0;
  virtual std::string Icon() const = 0;
  virtual void OnPurchaseSuccess() = 0;  // lifts the lock
  virtual void LockByStore() = 0;        // sets it
};

class ShopProductRef : public Asset, public IShopProductRef {
 public:
  void OnPurchaseSuccess() override { ProductStates::Of(*this).lockedByStore = false; }
  void LockByStore() override { ProductStates::Of(*this).lockedByStore = true; }
  bool IsShopUnlocked() const { return !ProductStates::Of(*this).lockedByStore; }
};

}  // namespace rb
