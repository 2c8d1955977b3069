/*
 * Leads the player through the paint gun's pages and keeps the paint button in step with the
 * weapon in hand. Start reads the stored step and either shows the button at once or starts the
 * Tutorial routine, which ends by revealing the button and equipping the gun. The button's picture
 * follows WeaponControl's change event from Start until OnDestroy.
 */
#include "game/weapons/PaintItemTurtorial.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/common/StoredKeys.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"

namespace rb {

RB_COMPONENT(PaintItemTurtorial);
RB_METHOD(PaintItemTurtorial, EquipPaint);

namespace {

// The primary pointer went down this frame (a finger or the left mouse button).
bool Tapped() {
  // Every finger is looked at, so a second finger put down while the first still rests counts as a
  // tap.
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).phase == TouchPhase::Began) return true;
  return Input::GetMouseButtonDown(0);
}

}  // namespace

void PaintItemTurtorial::Reflect(Fields& f) {
  f("TutorialPanel", TutorialPanel);
  f("PaintButton", PaintButton);
  f("Hand1", Hand1);
  f("Hand2", Hand2);
  f("Hand3", Hand3);
  f("paintWeapon", paintWeapon);
  f("weaponControl", weaponControl);
  f("normalPainter", normalPainter);
  f("glowPainter", glowPainter);
}

void PaintItemTurtorial::Start() {
  GameObject* button = PaintButton ? &PaintButton->gameObject() : nullptr;
  // The step is first written after the first page's tap, so a player who leaves before that tap
  // gets the tutorial again.
  if (Read(StoredKeys::PaintTutorialStep) != 0) {
    if (auto* panel = TutorialPanel.Get()) panel->SetActive(false);
    if (button) button->SetActive(true);
  } else {
    if (button) button->SetActive(false);
    StartRoutine(Tutorial());
  }
  if (auto* b = PaintButton.Get()) b->onClick.Add(this, &PaintItemTurtorial::EquipPaint);
  WeaponControl::OnWeaponChanged.Add(this, &PaintItemTurtorial::ShowPainterButtonStatus);
  subscribed_ = true;
  // The event reports later changes only; this call sets the picture for the weapon held now.
  ShowPainterButtonStatus();
}

void PaintItemTurtorial::OnDestroy() {
  if (auto* b = PaintButton.Get()) b->onClick.Remove(this, &PaintItemTurtorial::EquipPaint);
  // The flag keeps a component destroyed before its Start from removing a handler it did not add.
  if (subscribed_) WeaponControl::OnWeaponChanged.Remove(this, &PaintItemTurtorial::ShowPainterButtonStatus);
  subscribed_ = false;
}

WeaponControl* PaintItemTurtorial::Control() {
  if (!weaponControl) {
    WeaponControl* found = nullptr;
    gameObject().scene()->ForEach([&](GameObject& g) {
      if (!found) found = g.GetComponent<WeaponControl>();
    });
    // The first control found is kept, so later calls skip the scene search.
    weaponControl = Ref<WeaponControl>(found);
  }
  return weaponControl.Get();
}

void PaintItemTurtorial::EquipPaint() {
  WeaponControl* control = Control();
  if (control && paintWeapon) control->SetWeapon(paintWeapon.get());
}

void PaintItemTurtorial::ShowPage(int step) {
  GameObject* panel = TutorialPanel.Get();
  if (!panel) return;
  const auto& pages = panel->transform().children();
  // A step of -1 matches no page and so hides them all.
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i]->gameObject().SetActive(static_cast<int>(i) == step);
  shownPage_ = step >= 0 && step < static_cast<int>(pages.size()) ? step : -1;
}

Routine PaintItemTurtorial::Tutorial() {
  const Ref<GameObject> hands[kSteps] = {Hand1, Hand2, Hand3};
  int step = Read(StoredKeys::PaintTutorialStep);
  if (auto* panel = TutorialPanel.Get()) panel->SetActive(true);
  for (int i = 0; i < kSteps; ++i) {
    ShowPage(step);
    HandHighlight(hands[i].Get());
    // The half second before listening keeps the tap that turned the last page from turning this
    // one too.
    co_await WaitSeconds(0.5f);
    auto tap = WaitUntil([] { return Tapped(); });
    co_await tap;
    ShowPage(-1);
    ++step;
    Write(StoredKeys::PaintTutorialStep, step);
  }
  if (auto* panel = TutorialPanel.Get()) panel->SetActive(false);
  if (auto* b = PaintButton.Get()) b->gameObject().SetActive(true);
  EquipPaint();
}

void PaintItemTurtorial::HandHighlight(GameObject* hand) {
  if (!hand) return;
  Transform& t = hand->transform();
  Sequence s;
  // One pulse of a second: up to 1.2 in half of it, back to 1 in the other half.
  s.Append(DOScale(t, 1.2f, 0.5f)).Append(DOScale(t, 1.f, 0.5f)).SetTarget(t);
}

void PaintItemTurtorial::ShowPainterButtonStatus() {
  auto* b = PaintButton.Get();
  if (!b) return;
  auto* img = b->gameObject().GetComponent<ui::Image>();
  if (!img) return;
  // An unset paintWeapon must not match a null current weapon, hence the first test.
  bool painting = paintWeapon && WeaponControl::CurrentWeapon() == paintWeapon.get();
  img->SetEmoji(painting ? glowPainter : normalPainter);
}

}  // namespace rb
