#include "game/weapons/TouchZone.h"

#include "engine/assets/TypeRegistry.h"

namespace rb {

RB_COMPONENT(TouchZone);

void TouchZone::Update() {
  if (isHolding) onHold.Raise();
}

void TouchZone::OnDisable() {
  // A zone hidden mid-press (view mode) must not leave the weapon held.
  if (isHolding) Lift();
}

void TouchZone::OnPointerDown(ui::PointerEventData&) { Press(); }
void TouchZone::OnPointerUp(ui::PointerEventData&) { Lift(); }

void TouchZone::Press() {
  isHolding = true;
  onTap.Raise();
}

void TouchZone::Lift() {
  isHolding = false;
  onRelease.Raise();
}

}  // namespace rb
