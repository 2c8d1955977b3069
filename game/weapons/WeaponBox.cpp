/*
 * Builds the weapon bar and the panel that suggests another weapon. Start makes one button per
 * catalogue group; opening a group, a purchase or the shop's lock state each rebuild the strip of
 * weapon buttons under it. A tap on a weapon either pays one ad of its price or asks WeaponControl
 * to equip it, and the highlight moves when the control calls back. Each such tap also restarts a
 * countdown that ends by opening ChangeWeaponPanel, whose yes button comes back through
 * EquipWeapon. Button indices are positions in the catalogue group, not places on the strip.
 */
#include "game/weapons/WeaponBox.h"

#include <algorithm>
#include <exception>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/SignalHub.h"
#include "game/economy/ShopData.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"
#include "game/settings/GlobalData.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponDefine.h"

namespace rb {

namespace {
// The first box to start takes this place, and only that box clears it again when destroyed.
Ref<WeaponBox> g_instance;
}

RB_FRESH_START(WeaponBox) { g_instance = nullptr; }

RB_COMPONENT(DataButton);
RB_COMPONENT(WeaponBox);
RB_COMPONENT(ChangeWeaponPanel);
RB_METHOD(WeaponBox, MovePagePrevious);
RB_METHOD(WeaponBox, MovePageNext);
RB_METHOD(ChangeWeaponPanel, OnYes);
RB_METHOD(ChangeWeaponPanel, OnNo);

// --- DataButton

void DataButton::Reflect(Fields& f) {
  f("button", button);
  f("selectedBackground", selectedBackground);
  f("notSelectedBackground", notSelectedBackground);
  f("icon", icon);
  f("adsIcon", adsIcon);
  f("background", background);
  f("text", text);
  f("LockImage", LockImage);
  f("index", index);
}

void DataButton::SetSelectedState(bool state) {
  if (ui::Image* bg = background.Get()) bg->color = state ? selectedBackground : notSelectedBackground;
}

// Locking also hides the ad icon, but unlocking does not bring it back, so a caller sets the ad
// icon first and the lock after it.
void DataButton::SetLockInShop(bool isUnlock) {
  if (!isUnlock)
    if (GameObject* a = adsIcon.Get()) a->SetActive(false);
  if (GameObject* l = LockImage.Get()) l->SetActive(!isUnlock);
}

// --- WeaponBox

WeaponBox* WeaponBox::Instance() { return g_instance.Get(); }

void WeaponBox::Reflect(Fields& f) {
  f("weaponGroupTemplate", weaponGroupTemplate, Required());
  f("weaponGroupContainer", weaponGroupContainer, Required());
  f("weaponContainer", weaponContainer, Required());
  f("weaponScrollRect", weaponScrollRect, Required());
  f("weaponTemplate", weaponTemplate, Required());
  f("weaponControl", weaponControl);
  f("weaponContainerTab", weaponContainerTab);
  f("changeWeaponPanel", changeWeaponPanel);
  f("waitShowChangeWeapon", waitShowChangeWeapon, AtLeast(0));
  f("weaponButtonWidth", weaponButtonWidth, AtLeast(1));
  f("weaponButtonSpacing", weaponButtonSpacing, AtLeast(0));
  f("catalogue", catalogue);
  f("hidden", hidden);
  f("notice", notice);
  f("noticeSeconds", noticeSeconds, AtLeast(0));
}

void WeaponBox::Start() {
  if (!g_instance) g_instance = Ref<WeaponBox>(this);
  if (GlobalData* g = GlobalData::Instance()) {
    def_ = g->weaponDefine.get();
    shop_ = g->shopData.get();
  }
  // Without global data the catalogue is loaded by its path. If that fails too, the box stays
  // empty and connects to no signal.
  if (!def_) {
    try {
      def_ = AssetDatabase::Load<WeaponDefine>(catalogue).get();
    } catch (const AssetError& e) {
      Log::Error("WeaponBox: ", e.what());
      return;
    }
  }
  // With no scene the room is -1, which matches no weapon bound to a room; those with index 0 are
  // still offered.
  room_ = gameObject().scene() ? gameObject().scene()->buildIndex : -1;
  GameObject* container = weaponGroupContainer.Get();
  if (!container || !weaponGroupTemplate || !weaponTemplate) return;  // reported when it loaded
  // Keys and groups share one numbering: key g labels the button of group g.
  auto keys = def_->weaponMap.Keys();
  for (int g = 0; g < def_->GroupCount(); ++g) {
    GameObject* obj =
        Instantiate(*weaponGroupTemplate, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f), &container->transform());
    obj->name = "Group " + std::to_string(g);
    auto* b = obj->GetComponent<DataButton>();
    if (!b) {
      Log::Error("WeaponBox: ", weaponGroupTemplate.path, " has no DataButton at its root");
      Destroy(obj);
      return;
    }
    b->index = g;
    if (ui::Image* icon = b->icon.Get()) icon->SetEmoji(keys[static_cast<std::size_t>(g)]);
    if (ui::Text* t = b->text.Get()) t->text = keys[static_cast<std::size_t>(g)];
    b->SetSelectedState(false);
    Ref<DataButton> ref(b);
    // The click handler holds references rather than raw pointers, so a click that arrives after
    // the box is gone does nothing.
    Ref<WeaponBox> self(this);
    if (ui::Button* button = b->button.Get())
      button->onClick.Add([self, ref] {
        if (WeaponBox* box = self.Get()) box->OnSelectGroup(ref.Get());
      });
    initializedGroup.push_back(ref);
  }
  // Entering and leaving view mode both release the weapon, so a charge or a held shot does not
  // carry over the switch.
  viewMode_ = GameplayScene::OnViewModeChanged.Connect([this](bool) { ReleaseCurrentWeapon(); });
  purchased_ = SignalHub::OnPurchaseSuccess.Connect([this](ProductType) { RebuildStrip(); });
  // The locks may be set after this box was built. The strip is then made again, and the shop data
  // is fetched if it was not there at the start.
  locksBuilt_ = ShopData::OnStateInit.Connect([this] {
    if (!shop_)
      if (GlobalData* gd = GlobalData::Instance()) shop_ = gd->shopData.get();
    RebuildStrip();
  });
  // Opening the first group also builds the first strip.
  if (!initializedGroup.empty()) OnSelectGroup(initializedGroup.front().Get());
}

void WeaponBox::Update() {
  // On a keyboard, 1 to 9 tap the first nine buttons of the open strip.
  static const Key keys[] = {Key::Num1, Key::Num2, Key::Num3, Key::Num4, Key::Num5,
                             Key::Num6, Key::Num7, Key::Num8, Key::Num9};
  const int group = GroupOf(selectedGroup.Get());
  for (std::size_t k = 0; k < 9 && k < initializedWeapon.size(); ++k)
    if (Input::GetKeyDown(keys[k]))
      if (DataButton* b = initializedWeapon[k].Get()) {
        // The key counts places on the strip while the index counts places in the group. If weapon
        // 1 of the group has no button, key 2 taps the button with index 2.
        OnSelectWeapon(b, GetWeapon(group, b->index));
        break;
      }
  // The time is taken off only while a notice is up, and in unscaled seconds, so slow motion does
  // not keep it on screen longer.
  if (!noticeText_.empty() && (noticeLeft_ -= Time::unscaledDeltaTime) <= 0.f) {
    noticeText_.clear();
    if (ui::Text* t = notice.Get()) t->gameObject().SetActive(false);
  }
}

void WeaponBox::ShowNotice(const std::string& text) {
  noticeText_ = text;
  noticeLeft_ = noticeSeconds;
  if (ui::Text* t = notice.Get()) {
    t->text = text;
    t->gameObject().SetActive(true);
  }
}

void WeaponBox::OnDestroy() {
  viewMode_.Disconnect();
  purchased_.Disconnect();
  locksBuilt_.Disconnect();
  if (g_instance.Get() == this) g_instance = nullptr;
}

int WeaponBox::GroupOf(const DataButton* b) const { return b ? b->index : -1; }

// A weapon is offered when the shop has not locked it, it belongs to this room or to all rooms,
// and its name is not on the hidden list.
bool WeaponBox::Offered(const Weapon& w) const {
  return w.IsShopUnlocked() && (w.appearSpecificSceneIndex == 0 || w.appearSpecificSceneIndex == room_) &&
         std::find(hidden.begin(), hidden.end(), w.name) == hidden.end();
}

// The counterpart of Offered for weapons the shop has locked: the room and hidden tests are the
// same, but the entry must be priced in ads. An unlocked weapon gives null, so a non-null price
// means that a tap pays instead of equipping.
const ShopItemData* WeaponBox::AdPrice(const Weapon& w) const {
  if (!shop_ || w.IsShopUnlocked()) return nullptr;
  if (w.appearSpecificSceneIndex != 0 && w.appearSpecificSceneIndex != room_) return nullptr;
  if (std::find(hidden.begin(), hidden.end(), w.name) != hidden.end()) return nullptr;
  const ShopItemData* e = shop_->EntryOf(&w);
  return e && e->CurrencyType() == Currency::Ads ? e : nullptr;
}

void WeaponBox::OnSelectGroup(DataButton* groupBtn) {
  if (!groupBtn) return;
  // A second tap on the open group closes it. The strip's buttons are kept, but OnSelectWeapon
  // ignores them while no group is selected, so the number keys do nothing either.
  if (groupBtn == selectedGroup.Get()) {
    groupBtn->SetSelectedState(false);
    if (GameObject* tab = weaponContainerTab.Get()) tab->SetActive(false);
    selectedGroup = nullptr;
    return;
  }
  if (GameObject* tab = weaponContainerTab.Get()) tab->SetActive(true);
  if (DataButton* previous = selectedGroup.Get()) previous->SetSelectedState(false);
  selectedGroup = Ref<DataButton>(groupBtn);
  groupBtn->SetSelectedState(true);
  RebuildStrip();
}

void WeaponBox::Relabel(DataButton& b, const Weapon& w) const {
  std::string label = w.name;
  // A weapon priced at 3 ads with 1 watched reads "Name 1/3". A negative paid state is shown as 0.
  if (const ShopItemData* price = AdPrice(w))
    label += " " + std::to_string(std::max(0, price->PaidState())) + "/" + std::to_string(price->costAmount);
  if (ui::Text* t = b.text.Get()) t->text = label;
}

// Replaces all buttons of the strip with those of the open group. Every reference to an old button
// is dropped first; with no group open the strip is left empty.
void WeaponBox::RebuildStrip() {
  for (auto& b : initializedWeapon)
    if (DataButton* d = b.Get()) Destroy(&d->gameObject());
  initializedWeapon.clear();
  // The loop below finds the selected button again by comparing with the weapon in hand. It stays
  // null when that weapon is in another group.
  selectedWeapon = nullptr;
  ui::RectTransform* strip = weaponContainer.Get();
  const int group = GroupOf(selectedGroup.Get());
  if (!strip || !def_ || group < 0) return;
  const std::vector<Weapon*> weapons = def_->Group(group);
  float x = 0.f;
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
    Weapon* w = weapons[static_cast<std::size_t>(i)];
    const bool owned = Offered(*w);
    // A weapon that is neither owned nor for sale for ads gets no button and leaves no gap, since
    // x advances only for buttons made.
    if (!owned && !AdPrice(*w)) continue;
    GameObject* obj = Instantiate(*weaponTemplate, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f), &strip->transform());
    obj->name = "Weapon " + w->name;
    auto* b = obj->GetComponent<DataButton>();
    if (!b) {
      Log::Error("WeaponBox: ", weaponTemplate.path, " has no DataButton at its root");
      Destroy(obj);
      return;
    }
    if (auto* rt = obj->GetComponent<ui::RectTransform>()) {
      // Anchor and pivot sit on the left edge, so x is the distance from the strip's left side.
      // With width 100 and spacing 10 the buttons stand at 0, 110 and 220.
      rt->anchorMin = rt->anchorMax = {0.f, 0.5f};
      rt->pivot = {0.f, 0.5f};
      rt->anchoredPosition = {x, 0.f};
      rt->sizeDelta.x = weaponButtonWidth;
    }
    x += weaponButtonWidth + weaponButtonSpacing;
    if (ui::Image* icon = b->icon.Get()) icon->SetEmoji(w->icon);
    Relabel(*b, *w);
    b->index = i;
    if (GameObject* ads = b->adsIcon.Get()) ads->SetActive(!w->IsUnlocked());
    // This must follow the ad icon line above, because a locked weapon shows its lock and not the
    // icon.
    b->SetLockInShop(owned);
    b->SetSelectedState(w == WeaponControl::CurrentWeapon());
    if (w == WeaponControl::CurrentWeapon()) {
      selectedWeapon = Ref<DataButton>(b);
      // The button of the weapon in hand takes no clicks until another weapon replaces it.
      if (ui::Button* button = b->button.Get()) button->interactable = false;
    }
    Ref<DataButton> ref(b);
    Ref<WeaponBox> self(this);
    if (ui::Button* button = b->button.Get())
      button->onClick.Add([self, ref, w] {
        if (WeaponBox* box = self.Get()) box->OnSelectWeapon(ref.Get(), w);
      });
    initializedWeapon.push_back(ref);
  }
  // The spacing after the last button is taken off: three buttons of 100 with spacing 10 give 330
  // - 10 = 320. An empty strip would give -10 and is held at 0.
  strip->sizeDelta.x = std::max(0.f, x - weaponButtonSpacing);
}

// Handles a tap on a strip button, from the pointer, a number key or EquipWeapon. A tap on the
// button already selected is ignored and leaves the countdown running as it was.
void WeaponBox::OnSelectWeapon(DataButton* weaponBtn, Weapon* weapon) {
  if (!weaponBtn || weaponBtn == selectedWeapon.Get() || !selectedGroup) return;
  // No weapon to equip: the current one is forgotten, and neither the control nor the countdown is
  // touched.
  if (!weapon) {
    currentWeapon = nullptr;
    ServiceManager::TryLog("currentWeapon_null");
    return;
  }
  // Checked before the price, so no ad is spent on a weapon that could not be equipped afterwards.
  WeaponControl* control = weaponControl.Get();
  if (!control) {
    Log::Error("WeaponBox: no weapon control to equip ", weapon->name);
    return;
  }
  Ref<WeaponBox> self(this);
  Ref<DataButton> pressed(weaponBtn);
  // With no ad to show, the ad service says so through the hub and never calls back.
  bool noAd = false;
  auto failed = SignalHub::OnAdsFailedToShown.Add([&noAd] { noAd = true; });
  // The handler writes to a local variable, so it must be removed on every way out of this method,
  // the early return of the purchase included.
  struct Unhook {
    Event<>::Handle h;
    ~Unhook() { SignalHub::OnAdsFailedToShown.Remove(h); }
  } unhook{failed};
  if (const ShopItemData* price = AdPrice(*weapon)) {
    // Not owned yet: this tap pays one ad of the price; the last one owns it and equips it.
    price->Purchase(
        [self, pressed, weapon] {
          WeaponBox* box = self.Get();
          if (!box) return;
          // The purchase rebuilt the strip; equip through the new button of the same weapon.
          for (auto& b : box->initializedWeapon)
            if (DataButton* d = b.Get(); d && d->gameObject().name == "Weapon " + weapon->name)
              return box->OnSelectWeapon(d, weapon);
        },
        [self, pressed, weapon, price] {
          WeaponBox* box = self.Get();
          if (!box) return;
          if (DataButton* d = pressed.Get()) box->Relabel(*d, *weapon);
          // Once the price is paid in full there is no count left to report.
          if (!price->IsUnlocked())
            box->ShowNotice(weapon->name + ": " + std::to_string(std::max(0, price->PaidState())) + " of " +
                            std::to_string(price->costAmount) + " ads watched");
        });
    if (noAd) ShowNotice(weapon->name + " is bought with ads, and no ad is available");
    RestartCountdown();
    return;
  }
  currentWeapon = weapon;
  // The highlight moves here and not at the tap, so until the control calls back the old button
  // stays marked. If the strip was rebuilt in the meantime the pressed button is gone and nothing
  // is done; the rebuild marks the weapon in hand itself.
  auto onOk = [self, pressed] {
    WeaponBox* box = self.Get();
    DataButton* now = pressed.Get();
    if (!box || !now) return;
    if (DataButton* previous = box->selectedWeapon.Get(); previous && previous != now) {
      if (ui::Button* b = previous->button.Get()) b->interactable = true;
      previous->SetSelectedState(false);
    }
    if (ui::Button* b = now->button.Get()) b->interactable = false;
    if (GameObject* ads = now->adsIcon.Get()) ads->SetActive(false);
    now->SetSelectedState(true);
    box->selectedWeapon = pressed;
  };
  try {
    control->SetWeapon(weapon, onOk);
  } catch (const std::exception& e) {
    Log::Error("WeaponBox.OnSelectWeapon: ", weapon->name, " (", e.what(), ")");
  }
  if (noAd) ShowNotice(weapon->name + " unlocks with an ad, and no ad is available");
  RestartCountdown();
}

// Stopping the old countdown first means the panel opens waitShowChangeWeapon seconds after the
// last tap, not after each one.
void WeaponBox::RestartCountdown() {
  countdown_.Stop();
  countdown_ = StartRoutine(Countdown());
}

Routine WeaponBox::Countdown() {
  co_await WaitSeconds(waitShowChangeWeapon);
  ChangeWeaponPanel* panel = changeWeaponPanel.Get();
  if (!panel) co_return;
  try {
    // The result is not needed: with nothing to suggest, Setup has put its own text on the panel,
    // which opens either way.
    panel->Setup();
  } catch (const std::exception& e) {
    Log::Error("WeaponBox.ShowChangeWeaponPanel: ", currentWeapon ? currentWeapon->name : std::string("(none)"), " (",
               e.what(), ")");
  }
  panel->gameObject().SetActive(true);
}

void WeaponBox::MoveStripTo(float x) {
  ui::RectTransform* strip = weaponContainer.Get();
  if (!strip) return;
  Ref<ui::RectTransform> ref(strip);
  // The tween reads and writes through a reference, so one that outlives the strip has no effect.
  DOAnchorPos([ref] { return ref ? ref->anchoredPosition : glm::vec2(0.f); },
              [ref](glm::vec2 p) {
                if (ui::RectTransform* r = ref.Get()) r->anchoredPosition = p;
              },
              glm::vec2(x, strip->anchoredPosition.y), 0.2f)
      .SetTarget(&strip->gameObject());
}

void WeaponBox::MovePage(int dir) {
  ui::RectTransform* strip = weaponContainer.Get();
  ui::RectTransform* window = weaponScrollRect.Get();
  if (!strip || !window) return;
  const float w = window->rect().size().x;
  // The strip's x runs from this value to 0. A strip narrower than the window gives 0, which pins
  // it in place and keeps the clamp's bounds in order.
  float lowest = std::min(0.f, w - strip->sizeDelta.x);
  // With a window of 300 and a strip of 800 the lowest x is -500. From -250, one page forward asks
  // for -550 and stops at -500; one page back asks for 50 and stops at 0.
  float x = std::clamp(strip->anchoredPosition.x - w * static_cast<float>(dir), lowest, 0.f);
  MoveStripTo(x);
}

void WeaponBox::EquipWeapon(int groupIndex, int weaponIndex) {
  if (groupIndex < 0 || groupIndex >= static_cast<int>(initializedGroup.size())) return;
  DataButton* group = initializedGroup[static_cast<std::size_t>(groupIndex)].Get();
  // Selecting the group that is already open would close it, so it is selected only when another
  // one, or none, is open.
  if (group != selectedGroup.Get()) OnSelectGroup(group);
  for (auto& b : initializedWeapon) {
    DataButton* d = b.Get();
    // Buttons are matched by their place in the group. A weapon without a button on the strip is
    // not equipped.
    if (!d || d->index != weaponIndex) continue;
    if (auto* rt = d->gameObject().GetComponent<ui::RectTransform>()) {
      ui::RectTransform* strip = weaponContainer.Get();
      ui::RectTransform* window = weaponScrollRect.Get();
      float lowest = strip && window ? std::min(0.f, window->rect().size().x - strip->sizeDelta.x) : 0.f;
      // Brings the button's left edge to the window's left edge where the strip is long enough.
      // With a window of 300 and a strip of 800, a button at 440 gives -440 and one at 660 stops
      // at -500.
      MoveStripTo(std::clamp(-rt->anchoredPosition.x, lowest, 0.f));
    }
    OnSelectWeapon(d, GetWeapon(groupIndex, weaponIndex));
    return;
  }
}

// Equips a weapon without going through a strip button: the old mark is cleared, no new one is
// set, and the countdown is not restarted.
void WeaponBox::EquipWeapon(Weapon* weapon) {
  if (DataButton* previous = selectedWeapon.Get()) {
    if (ui::Button* b = previous->button.Get()) b->interactable = true;
    previous->SetSelectedState(false);
  }
  selectedWeapon = nullptr;
  currentWeapon = weapon;
  if (WeaponControl* control = weaponControl.Get()) control->SetWeapon(weapon);
}

std::vector<Weapon*> WeaponBox::GetWeaponInGroup(int groupId) const {
  return def_ ? def_->Group(groupId) : std::vector<Weapon*>{};
}

Weapon* WeaponBox::GetWeapon(int groupIndex, int weaponIndex) const {
  std::vector<Weapon*> group = GetWeaponInGroup(groupIndex);
  if (group.empty()) return nullptr;
  // An index out of range falls back to the first weapon of the group; only an empty or unknown
  // group gives null.
  if (weaponIndex < 0 || weaponIndex >= static_cast<int>(group.size())) return group.front();
  return group[static_cast<std::size_t>(weaponIndex)];
}

void WeaponBox::ReleaseCurrentWeapon() {
  if (currentWeapon) currentWeapon->Release();
}

// --- ChangeWeaponPanel

void ChangeWeaponPanel::Reflect(Fields& f) {
  f("yesButton", yesButton);
  f("noButton", noButton);
  f("weaponIcon", weaponIcon);
  f("weaponName", weaponName);
  f("box", box);
}

void ChangeWeaponPanel::Awake() {
  if (ui::Button* b = yesButton.Get()) b->onClick.Add(this, &ChangeWeaponPanel::OnYes);
  if (ui::Button* b = noButton.Get()) b->onClick.Add(this, &ChangeWeaponPanel::OnNo);
}

void ChangeWeaponPanel::OnDestroy() {
  if (ui::Button* b = yesButton.Get()) b->onClick.Remove(this, &ChangeWeaponPanel::OnYes);
  if (ui::Button* b = noButton.Get()) b->onClick.Remove(this, &ChangeWeaponPanel::OnNo);
}

// Picks a random group, then a random weapon in it that is unlocked and offered in this room. The
// old suggestion is cleared first, so after a false return OnYes finds an empty list and equips
// nothing.
bool ChangeWeaponPanel::Setup() {
  WeaponBox* b = box.Get();
  if (!b) b = WeaponBox::Instance();
  tempFreeWeapon.clear();
  randomWeapon = 0;
  if (!b || b->GetInitializedGroup().empty()) return false;
  randomGroup = Random::Range(0, static_cast<int>(b->GetInitializedGroup().size()));
  std::vector<Weapon*> group = b->GetWeaponInGroup(randomGroup);
  for (int i = 0; i < static_cast<int>(group.size()); ++i)
    if (group[static_cast<std::size_t>(i)]->IsUnlocked() && b->Offered(*group[static_cast<std::size_t>(i)]))
      tempFreeWeapon.push_back(i);
  if (tempFreeWeapon.empty()) {
    // Nothing in that group to suggest: the panel says so and yes changes nothing.
    if (ui::Text* t = weaponName.Get()) t->text = "Keep smashing!";
    if (ui::Image* icon = weaponIcon.Get()) icon->SetEmoji("💥");
    return false;
  }
  // This is a place in tempFreeWeapon, not in the group. If the list holds 0 and 3, a draw of 1
  // suggests weapon 3 of the group.
  randomWeapon = Random::Range(0, static_cast<int>(tempFreeWeapon.size()));
  // The list is not empty here and the same box is looked up, so there is a weapon to show.
  Weapon* w = Suggested();
  if (ui::Image* icon = weaponIcon.Get()) icon->SetEmoji(w->icon);
  if (ui::Text* t = weaponName.Get()) t->text = "Try the " + w->name + "?";
  return true;
}

Weapon* ChangeWeaponPanel::Suggested() const {
  WeaponBox* b = box.Get() ? box.Get() : WeaponBox::Instance();
  if (!b || tempFreeWeapon.empty()) return nullptr;
  return b->GetWeapon(randomGroup, tempFreeWeapon[static_cast<std::size_t>(randomWeapon)]);
}

void ChangeWeaponPanel::OnYes() {
  WeaponBox* b = box.Get() ? box.Get() : WeaponBox::Instance();
  // Going through the box opens the group, scrolls to the button and marks it, as a tap by the
  // player would.
  if (b && !tempFreeWeapon.empty()) b->EquipWeapon(randomGroup, tempFreeWeapon[static_cast<std::size_t>(randomWeapon)]);
  gameObject().SetActive(false);
  // Both answers close the panel first and then show the interstitial ad if its timer is ready.
  if (ServiceManager::IsTimerInterReady()) ServiceManager::ShowInter();
}

void ChangeWeaponPanel::OnNo() {
  gameObject().SetActive(false);
  if (ServiceManager::IsTimerInterReady()) ServiceManager::ShowInter();
}

}  // namespace rb
