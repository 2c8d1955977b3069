/*
 * Turns clicks on the button of the same object into one fixed SetActive call on the target,
 * subscribing in Awake and unsubscribing in OnDestroy.
 */
#include "game/ui/PanelToggle.h"

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_METHOD(PanelToggle, OnClick);

RB_COMPONENT(PanelToggle);

void PanelToggle::Reflect(Fields& f) {
  f("target", target);
  f("show", show);
}

void PanelToggle::Awake() {
  button_ = Ref<ui::Button>(GetComponent<ui::Button>());
  if (ui::Button* b = button_.Get())
    b->onClick.Add(this, &PanelToggle::OnClick);
  else
    Diagnostics::Report(*this, "", "has no Button next to it");
}

void PanelToggle::OnDestroy() {
  if (ui::Button* b = button_.Get()) b->onClick.Remove(this, &PanelToggle::OnClick);
}

void PanelToggle::OnClick() {
  // Sets the state rather than flipping it, so a second click changes nothing; an unset target is
  // ignored.
  if (GameObject* t = target.Get()) t->SetActive(show);
}

}  // namespace rb
