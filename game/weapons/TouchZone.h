#pragma once
// The touch surface over the play area: a UI element (with a transparent image so it takes
// presses) that turns pointer presses into three events. Anything drawn above it in the UI takes
// the press first, so buttons over the play area never fire the weapon.
//   press   -> isHolding = true, then onTap
//   every frame while holding -> onHold
//   release -> isHolding = false, then onRelease
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"

namespace rb {

class TouchZone : public Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler {
 public:
  Event<> onTap;
  Event<> onHold;
  Event<> onRelease;
  bool isHolding = false;

  void Update() override;
  void OnDisable() override;
  void OnPointerDown(ui::PointerEventData& e) override;
  void OnPointerUp(ui::PointerEventData& e) override;

  // The same as a press and a release (scripted sessions, tests).
  void Press();
  void Lift();
};

}  // namespace rb
