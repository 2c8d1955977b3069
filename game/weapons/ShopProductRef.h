#pragma once
// The shop's view of a product (a weapon, a ragdoll, a room): a shop entry sells it, a purchase
// unlocks it, the catalogue locks what the player does not own. The lock is run-time state only:
// every start begins with everything unlocked and the shop catalogue then locks what is not owned.
#include <string>

#include "engine/assets/Asset.h"

namespace rb {

class IShopProductRef {
 public:
  virtual ~IShopProductRef() = default;
  virtual std::string ProductName() const = 0;
  virtual std::string Icon() const = 0;
  virtual void OnPurchaseSuccess() = 0;
  virtual void LockByStore() = 0;
};

class ShopProductRef : public Asset, public IShopProductRef {
 public:
  void OnPurchaseSuccess() override { isUnlockInShop = true; }
  void LockByStore() override { isUnlockInShop = false; }
  bool IsShopUnlocked() const { return isUnlockInShop; }

 protected:
  bool isUnlockInShop = true;
};

}  // namespace rb
