/*
 * Switches one panel object between a single currency warning and nothing. ShowWarning activates
 * the object and picks the warning; Close clears both and deactivates it. HideWarnings also runs
 * from the screen panel's closed event, so a close that bypasses the button leaves no old warning
 * behind.
 */
#include "game/ui/NotEnoughResourcePanel.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_COMPONENT(NotEnoughResourcePanel);
RB_METHOD(NotEnoughResourcePanel, Close);

void NotEnoughResourcePanel::Reflect(Fields& f) {
  f("closeButton", closeButton);
  f("coinWarning", coinWarning);
  f("gemWarning", gemWarning);
}

void NotEnoughResourcePanel::Start() {
  // Remembers the button actually subscribed to, so OnDestroy unsubscribes from that one even if
  // closeButton has been pointed elsewhere since.
  wired_ = closeButton;
  if (ui::Button* b = wired_.Get()) b->onClick.Add(this, &NotEnoughResourcePanel::Close);
  panel_ = Ref<ui::ScreenPanel>(GetComponent<ui::ScreenPanel>());
  if (ui::ScreenPanel* p = panel_.Get()) p->onClosed.Add(this, &NotEnoughResourcePanel::HideWarnings);
}

void NotEnoughResourcePanel::OnDestroy() {
  if (ui::Button* b = wired_.Get()) b->onClick.Remove(this, &NotEnoughResourcePanel::Close);
  if (ui::ScreenPanel* p = panel_.Get()) p->onClosed.Remove(this, &NotEnoughResourcePanel::HideWarnings);
}

void NotEnoughResourcePanel::ShowWarning(Currency currency) {
  gameObject().SetActive(true);
  if (GameObject* g = gemWarning.Get()) g->SetActive(currency == Currency::Gem);
  if (GameObject* g = coinWarning.Get()) g->SetActive(currency == Currency::Coin);
}

void NotEnoughResourcePanel::HideWarnings() {
  if (GameObject* g = coinWarning.Get()) g->SetActive(false);
  if (GameObject* g = gemWarning.Get()) g->SetActive(false);
}

void NotEnoughResourcePanel::Close() {
  HideWarnings();
  gameObject().SetActive(false);
}

}  // namespace rb
