/*
 * Validates the catalogue when it is loaded and answers lookups over it. Entries flattens the
 * lists, and the searches by name and by product, the check for unknown stored names and InitState
 * all walk that flat copy. InitState reads each entry's paid state from the key-value store, sets
 * the product's lock by it, and raises OnStateInit last, when the locks are in place.
 */
#include "game/economy/ShopData.h"

#include <set>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "game/common/KeyValueStore.h"

namespace rb {

RB_ASSET(ShopData);

RB_FRESH_START(ShopDataEvents) { ShopData::OnStateInit.Clear(); }

void ShopData::Reflect(Fields& f) { f("productData", productData); }

// Gathers the problems and throws once, so one load reports them all. The third entry of the first
// list is named /productData/data/0/Value/2.
void ShopData::OnLoaded() {
  std::vector<AssetProblem> problems;
  const auto& data = productData.Data();
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::string at = "/productData/data/" + std::to_string(i);
    int kind = static_cast<int>(data[i].Key);
    if (kind < 0 || kind > 2) {
      problems.push_back({assetPath, at + "/Key", "expected Weapon, Ragdoll or Map (0 to 2)"});
      continue;
    }
    for (std::size_t j = 0; j < data[i].Value.size(); ++j) {
      const ShopItemData* e = data[i].Value[j].get();
      const std::string ptr = at + "/Value/" + std::to_string(j);
      if (!e) {
        problems.push_back({assetPath, ptr, "expected a shop entry"});
      } else if (e->productType != data[i].Key) {
        problems.push_back({assetPath, ptr,
                            "entry " + e->assetPath + " sells a " + ProductTypeName(e->productType) + ", not a " +
                                ProductTypeName(data[i].Key)});
      }
    }
  }
  if (!problems.empty()) throw AssetError(problems);
}

const std::vector<AssetRef<ShopItemData>>& ShopData::operator[](ProductType type) const {
  // The return is a reference, so the empty list has to outlive the call.
  static const std::vector<AssetRef<ShopItemData>> none;
  return productData.ContainsKey(type) ? productData[type] : none;
}

std::vector<const ShopItemData*> ShopData::Entries() const {
  std::vector<const ShopItemData*> out;
  // Null entries are dropped here, which lets the callers use each pointer unchecked.
  productData.ForEach([&](ProductType, const std::vector<AssetRef<ShopItemData>>& list) {
    for (const auto& e : list)
      if (e) out.push_back(e.get());
  });
  return out;
}

const ShopItemData* ShopData::Find(const std::string& itemName) const {
  // If two entries share a name, the first in catalogue order wins.
  for (const ShopItemData* e : Entries())
    if (e->ItemName() == itemName) return e;
  return nullptr;
}

const ShopItemData* ShopData::EntryOf(const IShopProductRef* product) const {
  if (!product) return nullptr;
  // Compares object identity, not names.
  for (const ShopItemData* e : Entries())
    if (e->ProductRef() == product) return e;
  return nullptr;
}

std::vector<std::string> ShopData::UnknownStoredNames() const {
  std::set<std::string> known;
  for (const ShopItemData* e : Entries()) known.insert(e->ItemName());
  std::vector<std::string> out;
  const std::string prefix = ShopItemData::PAID_STATE_KEY;
  for (const std::string& key : KeyValueStore().KeysWithPrefix(prefix)) {
    // What remains after the prefix is compared with the current names, so an entry renamed since
    // its purchase shows up here under its old name.
    std::string name = key.substr(prefix.size());
    if (!known.count(name)) out.push_back(name);
  }
  return out;
}

void ShopData::InitState(int sceneCount) const {
  for (const ShopItemData* e : Entries()) {
    IShopProductRef* product = e->ProductRef();
    if (!product) continue;  // nothing to lock
    // Goes straight to the product and so skips what the entry's own OnPurchaseSuccess does:
    // writing the paid state, raising the signal and running the callback. A partial count, such
    // as 2 ads of 5, is not owned and stays locked.
    if (e->PaidState() == ShopItemData::kOwned) product->OnPurchaseSuccess();
    else product->LockByStore();
    // Build indexes start at 0, so a count of 4 allows 0 to 3.
    if (sceneCount >= 0)
      if (const auto* room = dynamic_cast<const ShopItemDataForIndexer*>(e); room && room->objectData >= sceneCount)
        Log::Error(room->assetPath, ": /objectData: no scene with build index ", room->objectData,
                   " (the build list has ", sceneCount, ")");
  }
  for (const std::string& name : UnknownStoredNames())
    Log::Error("stored key \"", ShopItemData::PAID_STATE_KEY, name, "\": no shop entry is named \"", name,
               "\"; kept as it is");
  OnStateInit.Raise();
}

}  // namespace rb
