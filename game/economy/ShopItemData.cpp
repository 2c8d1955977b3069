/*
 * Reads, prices and changes the paid state of shop entries: -1 is owned, 0 is not owned, and a
 * positive number counts ads watched so far. ReadStored finds what the store holds, and PaidState
 * turns it into one of those values, which the price and purchase methods rely on. Purchase hands
 * over to the wallet, whose answer goes through PurchaseHandle to OnPurchaseSuccess;
 * UnlockImmediately joins at that last step. The state is read from the store on every call, while
 * pending callbacks live in ProductStates.
 */
#include "game/economy/ShopItemData.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "game/common/KeyValueStore.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/economy/PlayerGlobalInfo.h"

namespace rb {

namespace {
// Keys already reported. PaidState runs on every price query and would otherwise log the same line
// again and again.
std::set<std::string>& Reported() {
  static std::set<std::string> keys;
  return keys;
}
}  // namespace

RB_FRESH_START(ShopLocks) {
  ShopItemDataForIndexer::LockingSet().clear();
  ShopItemDataForObject::LockingSet().clear();
  ShopItemData::ForgetReports();
}

RB_ASSET_KIND(ShopProductRef);
RB_ASSET(ShopItemData);
RB_ASSET(ShopMapItemData);
RB_ASSET(ShopWeaponItemData);
RB_ASSET(ShopItemDataForIndexer);
RB_ASSET(ShopItemDataForObject);

const std::vector<std::string>& EnumNames(ProductType*) {
  static const std::vector<std::string> names{"Weapon", "Ragdoll", "Map"};
  return names;
}

const char* ProductTypeName(ProductType t) {
  switch (t) {
    case ProductType::Weapon:
      return "Weapon";
    case ProductType::Ragdoll:
      return "Ragdoll";
    case ProductType::Map:
      return "Map";
  }
  return "?";
}

void ShopItemData::Reflect(Fields& f) {
  f("_itemName", _itemName);
  f("costAmount", costAmount, AtLeast(0));
  f("currency", currency, Required());
  f("backupIcon", backupIcon);
  f("model", model);
  f("modelScale", modelScale);
  f("defaultRotate", defaultRotate);
  f("isLimited", isLimited);
  f("productType", productType);
  f("displayTexture", displayTexture);
  f("useIconAsDisplayTexture", useIconAsDisplayTexture);
  f("_shopProductRef", _shopProductRef);
}

void ShopItemData::OnLoaded() {
  int t = static_cast<int>(productType);
  if (t < 0 || t > 2) throw AssetError(assetPath, "/productType", "expected Weapon, Ragdoll or Map (0 to 2)");
  // ItemName prefers the product's name, so an empty _itemName is fine as long as the linked
  // product has one.
  if (ItemName().empty())
    throw AssetError(assetPath, "/_itemName",
                     "an entry without a product needs a name (its paid state is stored under it)");
  if (currency && currency->currencyType == Currency::Ads && costAmount < 1)
    throw AssetError(assetPath, "/costAmount", "an ad price is at least one ad");
}

// The paid state is saved under this name, so renaming a linked product separates the entry from
// what was stored before.
std::string ShopItemData::ItemName() const {
  if (const IShopProductRef* p = ProductRef()) return p->ProductName();
  return _itemName;
}

std::string ShopItemData::Icon() const {
  if (const IShopProductRef* p = ProductRef()) return p->Icon();
  return backupIcon;
}

void ShopItemData::ForgetReports() { Reported().clear(); }

ShopItemData::Stored ShopItemData::ReadStored() const {
  IKeyValueStore& store = KeyValueStore();
  const std::string key = PaidStateKey();
  Stored s;
  if (!store.HasKey(key)) return s;
  s.present = true;
  // A typed get answers its default for a key of another type, so two defaults tell the type.
  if (int a = store.GetInt(key, 0); a == store.GetInt(key, 1)) {
    s.number = true;
    s.value = a;
    return s;
  }
  if (float a = store.GetFloat(key, 0.f); a == store.GetFloat(key, 1.f)) {
    s.type = "a float";
    // The range test has to precede the cast, since converting a float too large for int is
    // undefined. A stored 3.0 counts as 3, while 2.5 is not taken as a number.
    if (std::isfinite(a) && a == std::round(a) && std::fabs(a) < 1e9f) {
      s.number = true;
      s.value = static_cast<int>(a);
    }
    return s;
  }
  const std::string text = store.GetString(key, "");
  s.type = "text";
  int v = 0;
  // The whole text must be used up: "12" gives 12, but "12x", " 12" and "+12" are not numbers.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
    s.number = true;
    s.value = v;
  }
  return s;
}

// Returns kOwned, 0, or an ad count from 1 to costAmount - 1. It never writes: odd values are
// interpreted, mostly in the player's favour, and stay in the store.
int ShopItemData::PaidState() const {
  Stored s = ReadStored();
  // Nothing to pay is owned from the first start (the free weapons and room).
  if (!s.present) return costAmount == 0 && CurrencyType() != Currency::Ads ? kOwned : 0;
  auto report = [&](const std::string& why) {
    // The insert succeeds only the first time, so a key gets one line until ForgetReports, even
    // when two of the reports below apply to it.
    if (Reported().insert(PaidStateKey()).second)
      Log::Error("stored key \"", PaidStateKey(), "\" (shop entry ", assetPath, "): ", why, "; left as it is");
  };
  if (!s.number) {
    report("not a paid state (expected a whole number); read as owned so nothing bought is lost");
    return kOwned;
  }
  const int v = s.value;
  // The std::string makes this compare characters instead of pointers.
  if (s.type != std::string("a whole number"))
    report(std::string("stored as ") + s.type + " \"" + std::to_string(v) + "\", not as a whole number; read as " +
           std::to_string(std::max(v, kOwned)));
  // Has to come before the test for 0: an entry stored as 0 whose price has since dropped to
  // nothing would otherwise read as not owned.
  if (v >= 0 && costAmount == 0 && CurrencyType() != Currency::Ads) return kOwned;  // free now
  if (v == kOwned || v == 0) return v;
  if (v < kOwned) {
    report("paid state " + std::to_string(v) + " is below -1; read as owned");
    return kOwned;
  }
  if (CurrencyType() != Currency::Ads) {
    // Ads counted while the entry had an ad price: the new price starts from nothing.
    report("counts " + std::to_string(v) + " watched ads, but the price is in " + CurrencyName(CurrencyType()) +
           "; read as not owned");
    return 0;
  }
  // Happens when the price was lowered: 5 ads counted against a price of 3 is owned.
  if (v >= costAmount) {
    report("counts " + std::to_string(v) + " watched ads of a price of " + std::to_string(costAmount) +
           "; read as owned");
    return kOwned;
  }
  return v;
}

void ShopItemData::SetPaidState(int value) const { Write(StoredKeys::PaidState, ItemName(), value); }

// An ad price of 5 with 2 watched leaves 3. For coins and gems the paid state is 0 until owned, so
// the full price remains.
int ShopItemData::CurrentCostAmount() const {
  int paid = PaidState();
  return paid == kOwned ? 0 : costAmount - paid;
}

bool ShopItemData::CanPurchase() const {
  if (PaidState() < 0) return false;
  // An ad price needs no balance; whether an ad is ready shows only when Purchase asks for one.
  if (CurrencyType() == Currency::Ads) return true;
  return PlayerGlobalInfo::GetCurrency(CurrencyType()) >= costAmount;
}

void ShopItemData::Purchase(std::function<void()> onPurchaseSuccess, std::function<void()> onPurchaseUsingAd) const {
  if (PaidState() < 0) return;
  ProductStates::State& state = ProductStates::Of(*this);
  // Stored before the wallet is called, because a coin or gem payment answers inside that call and
  // already needs them.
  state.onPurchaseSuccess = std::move(onPurchaseSuccess);
  state.onPurchaseUsingAd = std::move(onPurchaseUsingAd);
  // A price in coins or gems is taken and the entry owned inside this batch: one write of both.
  // An ad answers later: by then a catalogue loaded from files may have been dropped (a test's
  // fresh start), and the answer must not reach a freed entry.
  std::weak_ptr<const ShopItemData> weak = weak_from_this();
  // An entry not held by a shared_ptr has an expired weak pointer from the start. This flag keeps
  // it from being mistaken for an unloaded one.
  const bool shared = !weak.expired();
  StoreBatch batch(KeyValueStore());
  PlayerGlobalInfo::Purchase(CurrencyType(), costAmount, [this, weak, shared](bool ok) {
    // Holding the pointer also keeps the entry alive while PurchaseHandle and its callbacks run.
    std::shared_ptr<const ShopItemData> alive = weak.lock();
    if (shared && !alive) {
      Log::Warning("shop: a purchase answered after its entry was unloaded; ignored");
      return;
    }
    PurchaseHandle(ok);
  });
}

void ShopItemData::PurchaseHandle(bool isSuccess) const {
  if (!isSuccess) return;
  // An ad answers after the batch in Purchase has ended, so the writes made here need their own.
  StoreBatch batch(KeyValueStore());
  if (CurrencyType() == Currency::Ads) {
    int paid = PaidState();
    if (paid < 0) return;  // owned meanwhile (a prize while the ad ran)
    // With a price of 3, the first two ads store 1 and 2 and return below. The third stores 3, is
    // not below the price, and goes on to OnPurchaseSuccess, which replaces it with kOwned.
    SetPaidState(++paid);
    // Runs a copy, so the callback may start another purchase that replaces the stored one.
    if (auto step = ProductStates::Of(*this).onPurchaseUsingAd) step();
    if (paid < costAmount) return;
  }
  OnPurchaseSuccess();
}

// Takes no payment. An entry already owned returns early, so its signal and callback are not
// repeated.
void ShopItemData::UnlockImmediately() const {
  if (PaidState() == kOwned) return;
  StoreBatch batch(KeyValueStore());
  OnPurchaseSuccess();
}

// The paid state is stored and the product told first, so signal listeners and the callback find
// the entry owned.
void ShopItemData::OnPurchaseSuccess() const {
  SetPaidState(kOwned);
  if (IShopProductRef* p = ProductRef()) p->OnPurchaseSuccess();
  SignalHub::OnPurchaseSuccess.Raise(productType);
  if (auto done = ProductStates::Of(*this).onPurchaseSuccess) done();
}

void ShopMapItemData::Reflect(Fields& f) {
  ShopItemData::Reflect(f);
  f("sceneIndex", sceneIndex, NameOf("scene"));
}

void ShopWeaponItemData::Reflect(Fields& f) {
  ShopItemData::Reflect(f);
  f("weaponGroupIndex", weaponGroupIndex, AtLeast(0));
  f("weaponIndex", weaponIndex, AtLeast(0));
}

void ShopItemDataForIndexer::Reflect(Fields& f) {
  ShopItemData::Reflect(f);
  f("objectData", objectData, NameOf("scene"));
}

void ShopItemDataForIndexer::OnLoaded() {
  // Only the lower bound can be checked here; InitState compares with the number of scenes.
  if (objectData < 0) throw AssetError(assetPath, "/objectData", "expected a scene build index (0 or more)");
  ShopItemData::OnLoaded();
}

void ShopItemDataForObject::Reflect(Fields& f) {
  ShopItemData::Reflect(f);
  f("objectData", objectData, Required());
}

void ShopItemDataForObject::OnLoaded() { ShopItemData::OnLoaded(); }

// A null template counts as not locked; otherwise its asset path decides.
bool ShopItemDataForObject::IsLocked(const Template* t) { return t && IsLocked(t->assetPath); }

}  // namespace rb
