/*
 * Builds a grid of buttons, one per weapon of the catalogue that fits this room and is not hidden,
 * and equips the weapon whose button or number key is pressed. Start fills weapons_ and
 * backgrounds_ in the same order, and that shared index links a button, its key and its weapon.
 * Pick hands the choice to WeaponControl, whose change event comes back to Highlight to recolour
 * the buttons. A notice above the grid tells when a locked weapon has no ad to unlock it, and
 * Update takes it down again.
 */
#include "game/weapons/WeaponPickStrip.h"

#include <algorithm>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/SignalHub.h"
#include "game/mechanics/ClickSounds.h"
#include "game/settings/GlobalData.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponDefine.h"

namespace rb {

RB_COMPONENT(WeaponPickStrip);

void WeaponPickStrip::Reflect(Fields& f) {
  f("control", control);
  f("catalogue", catalogue);
  f("buttonWidth", buttonWidth);
  f("rowWidth", rowWidth);
  f("buttonHeight", buttonHeight);
  f("hidden", hidden);
  f("noticeSeconds", noticeSeconds);
}

void WeaponPickStrip::Start() {
  WeaponDefine* def = nullptr;
  if (GlobalData* g = GlobalData::Instance()) def = g->weaponDefine.get();
  if (!def) {
    try {
      def = AssetDatabase::Load<WeaponDefine>(catalogue).get();
    } catch (const AssetError& e) {
      Log::Error("WeaponPickStrip: ", e.what());
      // Leaves weapons_ empty and the change event unconnected, so number keys find nothing to
      // pick.
      return;
    }
  }
  // Without a scene the room is -1, which still lets through the weapons with index 0, those meant
  // for every room.
  int room = gameObject().scene() ? gameObject().scene()->buildIndex : -1;
  for (int g = 0; g < def->GroupCount(); ++g)
    for (Weapon* w : def->Group(g))
      if ((w->appearSpecificSceneIndex == 0 || w->appearSpecificSceneIndex == room) &&
          std::find(hidden.begin(), hidden.end(), w->name) == hidden.end())
        weapons_.push_back(w);

  // Each column takes its width plus a gap of 8, after a left margin of 12. With rowWidth 800 and
  // buttonWidth 150 that is 788 / 158, cut to 4. The floor of 1 keeps the division and remainder
  // below from dividing by zero when a button is wider than the row.
  const int perRow = std::max(1, static_cast<int>((rowWidth - 12.f) / (buttonWidth + 8.f)));
  for (std::size_t i = 0; i < weapons_.size(); ++i) {
    Weapon* w = weapons_[i];
    GameObject* b = CreateObject("Pick " + w->name, &transform());
    auto* rt = b->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    rt->pivot = {0.f, 0.f};
    rt->sizeDelta = {buttonWidth, buttonHeight};
    // Rows from the bottom up, so a long catalogue stays clear of the room's corner buttons.
    int column = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
    // With 4 per row, button 5 lands in column 1 of row 1, so a width of 150 puts it at x = 12 +
    // 158 = 170.
    rt->anchoredPosition = {12.f + static_cast<float>(column) * (buttonWidth + 8.f),
                            12.f + static_cast<float>(row) * (buttonHeight + 8.f)};
    auto* bg = b->AddComponent<ui::Image>();
    bg->color = {0.1f, 0.12f, 0.16f, 0.78f};
    backgrounds_.emplace_back(bg);
    auto* button = b->AddComponent<ui::Button>();
    int index = static_cast<int>(i);
    // The index is captured by value, since the click comes long after the loop has moved on.
    button->onClick.Add([this, index] { Pick(index); });
    b->AddComponent<ClickyButton>();

    GameObject* label = CreateObject("Label", &b->transform());
    auto* lrt = label->AddComponent<ui::RectTransform>();
    lrt->anchorMin = {0.f, 0.f};
    lrt->anchorMax = {1.f, 1.f};
    // With anchors stretched over the button, a negative size makes the label 10 narrower and 8
    // shorter than it.
    lrt->sizeDelta = {-10.f, -8.f};
    auto* text = label->AddComponent<ui::Text>();
    // Only the first nine labels carry a number, matching the keys 1 to 9 that Update reads.
    text->text = (i < 9 ? std::to_string(i + 1) + " " : std::string()) + w->name +
                 (w->IsUnlocked() ? "" : " (ad)");
    text->fontSize = 22.f;
    text->alignment = ui::TextAnchor::MiddleCenter;
    text->color = {1.f, 1.f, 1.f, 1.f};
    // Keeps the label from catching the tap meant for the button beneath it.
    text->raycastTarget = false;
  }
  GameObject* notice = CreateObject("Notice", &transform());
  auto* nrt = notice->AddComponent<ui::RectTransform>();
  nrt->anchorMin = nrt->anchorMax = {0.5f, 1.f};
  nrt->pivot = {0.5f, 0.f};
  // Measured from the parent's top edge, and raised by one row pitch for each row after the first.
  // Nine weapons at 4 per row give (9 - 1) / 4 = 2, so two pitches on top of the margin of 12.
  nrt->anchoredPosition = {0.f, 12.f + static_cast<float>((static_cast<int>(weapons_.size()) - 1) / perRow) *
                                             (buttonHeight + 8.f)};
  nrt->sizeDelta = {1200.f, 48.f};
  auto* nt = notice->AddComponent<ui::Text>();
  nt->fontSize = 28.f;
  nt->alignment = ui::TextAnchor::MiddleCenter;
  nt->color = {1.f, 0.86f, 0.5f, 1.f};
  nt->raycastTarget = false;
  noticeText_ = nt;
  notice->SetActive(false);
  changed_ = WeaponControl::OnWeaponChanged.Connect([this] { Highlight(); });
  // A weapon may already be equipped, and the event only reports later changes.
  Highlight();
}

void WeaponPickStrip::OnDestroy() {
  changed_.Disconnect();
}

void WeaponPickStrip::Update() {
  static const Key keys[] = {Key::Num1, Key::Num2, Key::Num3, Key::Num4, Key::Num5,
                             Key::Num6, Key::Num7, Key::Num8, Key::Num9};
  for (int i = 0; i < 9; ++i)
    if (Input::GetKeyDown(keys[i])) Pick(i);
  // The time is only counted down while a notice is up, as the empty text ends the test first.
  // Unscaled time lets it expire even when the game's time scale is zero.
  if (!notice_.empty() && (noticeLeft_ -= Time::unscaledDeltaTime) <= 0.f) {
    notice_.clear();
    if (ui::Text* t = noticeText_.Get()) t->gameObject().SetActive(false);
  }
}

// A new notice replaces the one showing and restarts the full time.
void WeaponPickStrip::ShowNotice(const std::string& text) {
  notice_ = text;
  noticeLeft_ = noticeSeconds;
  if (ui::Text* t = noticeText_.Get()) {
    t->text = text;
    t->gameObject().SetActive(true);
  }
}

void WeaponPickStrip::Pick(int i) {
  // Number keys arrive here unchecked: with four weapons, key 7 asks for index 6 and is ignored.
  if (i < 0 || i >= static_cast<int>(weapons_.size())) return;
  WeaponControl* c = control.Get();
  if (!c) {
    Log::Warning("WeaponPickStrip: no weapon control to equip ", weapons_[static_cast<std::size_t>(i)]->name);
    return;
  }
  Weapon* w = weapons_[static_cast<std::size_t>(i)];
  // With no ad to show, the ad service says so through the hub and never calls back.
  bool noAd = false;
  // The listener writes to a local variable, so it must be removed before this method returns. It
  // therefore notices only a failure raised during the SetWeapon call itself.
  auto failed = SignalHub::OnAdsFailedToShown.Add([&noAd] { noAd = true; });
  c->SetWeapon(w);
  SignalHub::OnAdsFailedToShown.Remove(failed);
  if (noAd) ShowNotice(w->name + " unlocks with an ad, and no ad is available");
}

// Recolours every button from the current weapon instead of remembering the last one, so changes
// made elsewhere show here too. A current weapon that is null or not listed leaves all buttons
// dark.
void WeaponPickStrip::Highlight() {
  Weapon* current = WeaponControl::CurrentWeapon();
  for (std::size_t i = 0; i < backgrounds_.size(); ++i)
    if (ui::Image* bg = backgrounds_[i].Get())
      bg->color = weapons_[i] == current ? glm::vec4(0.95f, 0.62f, 0.15f, 0.92f) : glm::vec4(0.1f, 0.12f, 0.16f, 0.78f);
}

}  // namespace rb
