#pragma once
// One thing the shop sells: a weapon, a ragdoll or a room, its price and whether the player owns
// it. Ownership lives only in the store, as the entry's paid state under "PaidState_" + ItemName:
// -1 owned, 0 not owned, 1 to costAmount - 1 the rewarded ads watched so far (ad-priced entries).
// An entry priced 0 coins or gems is owned, with nothing stored (also one that once had a price).
//
// Buying is one store batch: the price leaves the wallet and the entry becomes owned together,
// or neither does, even if the game dies between the two writes.
//
// A paid state that is not one of those values (another type than a number, below -1, more ads
// than the price) is reported once, naming its key, and is read in the player's favour: owned
// when it may mean owned, never re-locking what may have been bought. It is left as it is in the
// store until a purchase writes the entry.
//
// Rooms and ragdolls are plain values (a build index, a template) without a lock of their own:
// their entries are their own products (ShopItemDataForAnythingElse) and keep the locks in one
// set per kind, which the room menu and the random spawners ask.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/ProductType.h"
#include "game/economy/ShopProductRef.h"

namespace rb {

class Template;

class ShopItemData : public Asset, public std::enable_shared_from_this<ShopItemData> {
 public:
  static constexpr const char* PAID_STATE_KEY = "PaidState_";
  static constexpr int kOwned = -1;

  // Authored.
  std::string _itemName;  // the name when the entry has no product
  int costAmount = 0;     // in units of the currency; for Ads, the rewarded ads to watch
  AssetRef<CurrencyItem> currency;
  std::string backupIcon;    // the icon when the entry has no product
  AssetRef<Template> model;  // the 3D preview
  float modelScale = 1.f;
  glm::vec3 defaultRotate{0.f};
  bool isLimited = false;  // kept off the shop pages; can still be owned (a prize)
  ProductType productType = ProductType::Weapon;
  std::string displayTexture;
  bool useIconAsDisplayTexture = false;
  AssetRef<ShopProductRef> _shopProductRef;  // the product sold (may be empty)

  void Reflect(Fields& f) override;
  void OnLoaded() override;

  // The product's name when there is a product, else _itemName.
  std::string ItemName() const;
  virtual std::string Icon() const;
  // The big picture the shop shows: none when the icon serves, else displayTexture (empty until
  // the model preview can stand in for a missing one).
  std::string DisplayTexture() const { return useIconAsDisplayTexture ? std::string() : displayTexture; }
  // The product sold, or null.
  virtual IShopProductRef* ProductRef() const { return _shopProductRef.get(); }
  Currency CurrencyType() const { return currency ? currency->currencyType : Currency::Coin; }
  // The store key of the paid state.
  std::string PaidStateKey() const { return std::string(PAID_STATE_KEY) + ItemName(); }

  // Read from the store on every call (see the header comment for damaged values); writes at once.
  int PaidState() const;
  void SetPaidState(int value) const;
  bool IsUnlocked() const { return PaidState() == kOwned; }
  // The price still to pay: for an ad-priced entry, the ads still to watch.
  int CurrentCostAmount() const;
  // False when owned; true for an ad price; else whether the wallet holds the price.
  bool CanPurchase() const;

  // Pays the price and, once paid in full, owns the entry (see PurchaseHandle). Nothing happens
  // when it is owned already, or when the wallet is short (no callback runs). An ad price shows
  // one rewarded ad; onPurchaseUsingAd runs after each watched ad.
  void Purchase(std::function<void()> onPurchaseSuccess = {}, std::function<void()> onPurchaseUsingAd = {}) const;
  // The payment's answer: counts a watched ad, owns the entry once the price is paid.
  void PurchaseHandle(bool isSuccess) const;
  // Owns the entry without payment (a prize). An entry owned already stays as it is and raises
  // nothing, so a prize of something owned is never counted as a second unlock.
  void UnlockImmediately() const;
  // Stores the entry as owned, lifts the product's lock, raises SignalHub::OnPurchaseSuccess and
  // runs the purchase's success callback.
  void OnPurchaseSuccess() const;

  // Reports a damaged paid state once per key (tests forget what was reported).
  static void ForgetReports();

 private:
  // The stored value as a number, or nullopt when the key holds no readable number.
  struct Stored {
    bool present = false;
    bool number = false;
    int value = 0;
    const char* type = "a whole number";  // how it is stored
  };
  Stored ReadStored() const;
};

// A room entry's price list adds the room (these only carry authored values).
class ShopMapItemData : public ShopItemData {
 public:
  int sceneIndex = 0;
  void Reflect(Fields& f) override;
};

class ShopWeaponItemData : public ShopItemData {
 public:
  int weaponGroupIndex = 0;
  int weaponIndex = 0;
  void Reflect(Fields& f) override;
};

// An entry that sells a plain value and is its own product: its product side (ProductRef) locks
// and unlocks the value in LockingSet, one set per kind, emptied for a new game. Key is how the
// value is held in the set.
template <class Value, class Key>
class ShopItemDataForAnythingElse : public ShopItemData {
 public:
  Value objectData{};

  static bool IsLocked(const Key& value) { return LockingSet().count(value) != 0; }
  static std::set<Key>& LockingSet() {
    static std::set<Key> locked;
    return locked;
  }

  IShopProductRef* ProductRef() const override { return &product_; }
  std::string Icon() const override { return backupIcon; }
  // _itemName, or when that is empty the value's text form.
  std::string ProductName() const { return _itemName.empty() ? TextOf(objectData) : _itemName; }
  // The value as the set holds it.
  virtual Key KeyOf() const = 0;

 protected:
  virtual std::string TextOf(const Value& v) const = 0;

 private:
  struct Product : IShopProductRef {
    const ShopItemDataForAnythingElse* entry;
    explicit Product(const ShopItemDataForAnythingElse* e) : entry(e) {}
    std::string ProductName() const override { return entry->ProductName(); }
    std::string Icon() const override { return entry->backupIcon; }
    void OnPurchaseSuccess() override { LockingSet().erase(entry->KeyOf()); }
    void LockByStore() override { LockingSet().insert(entry->KeyOf()); }
  };
  mutable Product product_{this};
};

// A room, by its build index; its name when _itemName is empty is the index in decimal.
class ShopItemDataForIndexer : public ShopItemDataForAnythingElse<int, int> {
 public:
  ShopItemDataForIndexer() = default;
  ShopItemDataForIndexer(const ShopItemDataForIndexer&) = delete;
  void Reflect(Fields& f) override;
  void OnLoaded() override;
  int KeyOf() const override { return objectData; }

 protected:
  std::string TextOf(const int& v) const override { return std::to_string(v); }
};

// A scene-object template (a ragdoll), held by its asset path, which is also its name when
// _itemName is empty (stable between runs: it is part of a stored key).
class ShopItemDataForObject : public ShopItemDataForAnythingElse<AssetRef<Template>, std::string> {
 public:
  ShopItemDataForObject() = default;
  ShopItemDataForObject(const ShopItemDataForObject&) = delete;
  void Reflect(Fields& f) override;
  void OnLoaded() override;
  std::string KeyOf() const override { return objectData.path; }
  static bool IsLocked(const Template* t);
  using ShopItemDataForAnythingElse::IsLocked;

 protected:
  std::string TextOf(const AssetRef<Template>& v) const override { return v.path; }
};

}  // namespace rb
