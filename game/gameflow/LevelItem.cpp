/*
 * Shows one room in the selection list and sells it when it has a shop entry. Setup fills in the
 * room's data, Start draws the initial selection and lock state, and after that clicks go to
 * LevelSelectScene, which calls back into SetState and TryToBreakLock. A purchase runs through the
 * confirmation popup, while the lock is refreshed separately by the purchase signal. The buy
 * button's rest position is shared by the shake and by SetState, which puts the button back there.
 */
#include "game/gameflow/LevelItem.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Picture.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/SignalHub.h"
#include "game/economy/ShopData.h"
#include "game/economy/ShopItemData.h"
#include "game/gameflow/LevelSelectScene.h"
#include "game/settings/GlobalData.h"
#include "game/ui/ConfirmPopup.h"
#include "game/ui/DialogPopup.h"
#include "game/ui/UiId.h"

namespace rb {

RB_COMPONENT(LevelItem);
RB_METHOD(LevelItem, OnClick);
RB_METHOD(LevelItem, OnPurchase);

void LevelItem::Reflect(Fields& f) {
  f("rectTransform", rectTransform);
  f("sceneIndex", sceneIndex, NameOf("scene"));
  f("levelName", levelName);
  f("picture", picture);
  f("grayOverlay", grayOverlay);
  f("borderNormal", borderNormal);
  f("borderHighlight", borderHighlight);
  f("lockOverlay", lockOverlay);
  f("shopPrice", shopPrice);
  f("shopIcon", shopIcon);
  f("purchaseBtn", purchaseBtn);
  f("shopItemData", shopItemData);
  f("confirmPopup", confirmPopup);
  f("dialogPopup", dialogPopup);
}

void LevelItem::Awake() {
  if (!rectTransform) rectTransform = Ref<ui::RectTransform>(GetComponent<ui::RectTransform>());
  if (auto* b = GetComponent<ui::Button>()) b->onClick.Add(this, &LevelItem::OnClick);
  if (auto* b = purchaseBtn.Get()) b->onClick.Add(this, &LevelItem::OnPurchase);
}

void LevelItem::Start() {
  if (auto* r = PurchaseRect()) {
    // Taken before a shake can move the button; SetState restores this position when it cuts a
    // shake short.
    purchaseRest_ = r->GetAnchoredPosition();
    haveRest_ = true;
  }
  // Uses the stored flag and not false, since the menu may have selected the entry before it
  // started.
  SetState(selected_);
  SignalHub::OnPurchaseSuccess.Add(this, &LevelItem::UpdateLockState);
  subscribed_ = true;
  // Nothing has been bought at this point; the call draws the lock, price and currency icon for
  // the first time.
  UpdateLockState(ProductType::Map);
}

void LevelItem::OnDestroy() {
  tween.Kill();
  // An entry destroyed before its Start has no subscription to remove.
  if (subscribed_) SignalHub::OnPurchaseSuccess.Remove(this, &LevelItem::UpdateLockState);
  subscribed_ = false;
  if (auto* b = GetComponent<ui::Button>()) b->onClick.Remove(this, &LevelItem::OnClick);
  if (auto* b = purchaseBtn.Get()) b->onClick.Remove(this, &LevelItem::OnPurchase);
}

void LevelItem::Setup(int buildIndex, const std::string& name, const std::string& picturePath) {
  sceneIndex = buildIndex;
  gameObject().name = "Room " + std::to_string(buildIndex);
  if (auto* t = levelName.Get()) t->SetText(name);
  if (auto* img = picture.Get(); img && !picturePath.empty() && AssetDatabase::Exists(picturePath)) {
    try {
      img->SetPicture(AssetDatabase::Load<Picture>(picturePath));
      // White shows the picture in its own colours, without a tint left from the placeholder.
      img->color = glm::vec4(1.f);
    } catch (const AssetError& e) {
      Log::Error("room selection: ", e.what());  // the entry keeps its placeholder
    }
  }
  // Scripts press the entry and its buy button by these names.
  const std::string id = "menu/room/" + std::to_string(buildIndex);
  auto tag = [](GameObject& g, const std::string& v) {
    // An identifier the template already carries is reused, so the object does not end up with
    // two.
    UiId* u = g.GetComponent<UiId>();
    if (!u) u = g.AddComponent<UiId>();
    u->id = v;
  };
  tag(gameObject(), id);
  if (auto* b = purchaseBtn.Get()) tag(b->gameObject(), id + "/buy");
}

ui::RectTransform* LevelItem::PurchaseRect() const {
  auto* b = purchaseBtn.Get();
  return b ? b->gameObject().GetComponent<ui::RectTransform>() : nullptr;
}

AssetRef<ShopItemData> LevelItem::ShopEntryOf(int buildIndex) {
  GlobalData* data = GlobalData::Instance();
  ShopData* shop = data ? data->shopData.get() : nullptr;
  if (!shop) return {};
  // The first match wins. Map entries of another type fail the cast and are passed over, and the
  // result is empty when there is no global data, no shop or no match.
  for (const AssetRef<ShopItemData>& e : (*shop)[ProductType::Map])
    if (const auto* room = dynamic_cast<const ShopItemDataForIndexer*>(e.get()); room && room->objectData == buildIndex)
      return e;
  return {};
}

bool LevelItem::IsLocking() const { return ShopItemDataForIndexer::IsLocked(sceneIndex); }

void LevelItem::SetState(bool isSelecting) {
  selected_ = isSelecting;
  if (auto* g = grayOverlay.Get()) g->SetActive(!isSelecting);
  if (auto* g = borderNormal.Get()) g->SetActive(!isSelecting);
  if (auto* g = borderHighlight.Get()) g->SetActive(isSelecting);
  // A shake cut short leaves the button where it was authored, not wherever the shake had it.
  if (tween.IsActive()) {
    // The tween has to stop before the position is restored, or its next update would move the
    // button again.
    tween.Kill();
    if (auto* r = PurchaseRect(); r && haveRest_) r->SetAnchoredPosition(purchaseRest_);
  }
}

void LevelItem::OnClick() {
  if (LevelSelectScene* menu = LevelSelectScene::Instance()) menu->SelectLevel(this);
}

void LevelItem::OnPurchase() {
  const ShopItemData* entry = shopItemData.get();
  if (!entry) return;  // a free room has nothing to buy
  // Checked before the confirmation, so the player is not asked about a purchase that cannot go
  // through. The dialog names the missing currency, or "coin" when the entry has none set.
  if (!entry->CanPurchase()) {
    if (auto* dialog = dialogPopup.Get())
      dialog->ShowNotEnoughCurrency(entry->currency ? entry->currency->currencyName : std::string("coin"));
    return;
  }
  ConfirmPopup* confirm = confirmPopup.Get();
  if (!confirm) {
    Log::Error("room selection: no confirmation popup for buying room ", sceneIndex);
    return;
  }
  // The entry is a shared catalogue asset; the answer comes later, so it holds its own reference.
  std::shared_ptr<ShopItemData> held = shopItemData.ptr;
  // The popup is held by reference and looked up again after the purchase, since it may be gone by
  // then. Neither callback uses this entry, so the answer may come after it was destroyed. The
  // lock overlay is not touched here; UpdateLockState changes it.
  Ref<DialogPopup> dialog = dialogPopup;
  confirm->Show("", "Are you sure that you want to buy this item", entry->Icon(), [held, dialog](bool yes) {
    if (!yes) return;
    held->Purchase([dialog] {
      if (auto* d = dialog.Get()) d->Show("PURCHASE SUCCEEDS");
    });
  });
}

void LevelItem::TryToBreakLock() {
  if (tween.IsActive()) return;
  ui::RectTransform* r = PurchaseRect();
  if (!r) return;
  // A shake asked for before Start still needs a rest position, so it is recorded here, while the
  // button is not moving.
  if (!haveRest_) {
    purchaseRest_ = r->GetAnchoredPosition();
    haveRest_ = true;
  }
  // Both tween callbacks go through this reference, so a button destroyed in mid-shake is neither
  // read nor written.
  Ref<ui::RectTransform> ref(r);
  tween = DOShakeAnchorPos([ref] { return ref ? ref->GetAnchoredPosition() : glm::vec2(0.f); },
                           [ref](glm::vec2 p) {
                             if (ref) ref->SetAnchoredPosition(p);
                           },
                           kShakeSeconds, 10.f, 20, 90.f, false, true)
              .SetTarget(this);
}

void LevelItem::UpdateLockState(ProductType type) {
  const ShopItemData* entry = shopItemData.get();
  // Comes before the type test: a room without a shop entry hides its lock whichever product type
  // is passed in.
  if (!entry) {
    if (auto* g = lockOverlay.Get()) g->SetActive(false);
    return;
  }
  // Purchases of other product types cannot change a room's lock.
  if (type != ProductType::Map) return;
  if (auto* g = lockOverlay.Get()) g->SetActive(IsLocking());
  // Price and icon are filled in even for a room already bought; the overlay alone follows
  // IsLocking.
  if (auto* t = shopPrice.Get()) t->SetText(std::to_string(entry->costAmount));
  if (auto* icon = shopIcon.Get(); icon && entry->currency) icon->SetEmoji(entry->currency->currencyIcon);
}

}  // namespace rb
