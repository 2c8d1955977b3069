#pragma once
// The shop catalogue: per kind of product, the ordered list of its entries (the order of the
// shop pages). At start-up InitState turns the stored paid states into the products' locks:
// everything whose entry is not owned is locked, everything else is free to use.
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Event.h"
#include "game/common/FakeMap.h"
#include "game/economy/ShopItemData.h"

namespace rb {

class ShopData : public Asset {
 public:
  FakeMap<ProductType, std::vector<AssetRef<ShopItemData>>> productData;

  void Reflect(Fields& f) override;
  void OnLoaded() override;

  // The entries of a kind (empty when the catalogue lists none).
  const std::vector<AssetRef<ShopItemData>>& operator[](ProductType type) const;
  // Every entry, kind by kind in the catalogue's order.
  std::vector<const ShopItemData*> Entries() const;
  // The entry with this ItemName, or null.
  const ShopItemData* Find(const std::string& itemName) const;
  // The entry that sells this product, or null.
  const ShopItemData* EntryOf(const IShopProductRef* product) const;

  // Locks the product of every entry that is not owned (and lifts the locks of owned ones, so a
  // second call changes nothing). Reports room entries whose build index is not in the build
  // list (sceneCount; -1 skips that check) and paid states stored under names no entry has;
  // those are kept as they are.
  void InitState(int sceneCount = -1) const;
  // Raised at the end of every InitState: whoever listed products before the locks were in
  // place (a weapon box that started first) lists them again.
  static inline Event<> OnStateInit;
  // The names of stored paid states no entry has (what InitState reports).
  std::vector<std::string> UnknownStoredNames() const;
};

}  // namespace rb
