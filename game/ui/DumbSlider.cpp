/*
 * Holds a whole-number value and shows it through markers and a label. Button presses go through
 * Change to SetValue, the one place that limits the value, redraws and informs listeners.
 */
#include "game/ui/DumbSlider.h"

#include <algorithm>

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_COMPONENT(DumbSlider);

void DumbSlider::Reflect(Fields& f) {
  f("value", value);
  f("labels", labels);
  f("progress", progress);
  f("label", label);
  f("decreaseButton", decreaseButton);
  f("increaseButton", increaseButton);
}

void DumbSlider::Awake() {
  if (ui::Button* b = decreaseButton.Get()) b->onClick.Add(this, &DumbSlider::OnDecrease);
  if (ui::Button* b = increaseButton.Get()) b->onClick.Add(this, &DumbSlider::OnIncrease);
}

void DumbSlider::OnDestroy() {
  if (ui::Button* b = decreaseButton.Get()) b->onClick.Remove(this, &DumbSlider::OnDecrease);
  if (ui::Button* b = increaseButton.Get()) b->onClick.Remove(this, &DumbSlider::OnIncrease);
}

// With 5 markers the range is 0 to 5, so 7 becomes 5, and a value of 2 shows markers 0 and 1. That
// takes 6 labels, one more than the markers. Without markers the value is always 0.
void DumbSlider::SetValue(int v) {
  v = std::clamp(v, 0, steps());
  value = v;
  for (int i = 0; i < steps(); ++i)
    if (GameObject* marker = progress[static_cast<std::size_t>(i)].Get()) marker->SetActive(i < v);
  if (ui::Text* t = label.Get()) {
    if (v < static_cast<int>(labels.size())) {
      t->SetText(labels[static_cast<std::size_t>(v)]);
    } else {
      // Authoring slip: fewer labels than values. Show the number rather than a stale label.
      Diagnostics::Report(*this, "labels", "no label for value " + std::to_string(v));
      t->SetText(std::to_string(v));
    }
  }
  // Raised last, so listeners find the value, markers and label already up to date.
  onValueChange.Raise(v);
}

}  // namespace rb
