#pragma once
// A slider in whole steps: 0 up to the number of step markers. Marker i is shown exactly when
// i < value, the label shows labels[value], and every SetValue raises onValueChange (also when
// the value did not move, so a press at the end of the range still answers).
//
// Authored: `progress` (the marker objects, in order), `labels` (one per value), `label` (the
// text that shows it) and the optional step buttons `decreaseButton` / `increaseButton`,
// which call Change(-1) / Change(+1).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

class GameObject;
namespace ui {
class Text;
class Button;
}  // namespace ui

class DumbSlider : public Component {
 public:
  int value = 0;
  std::vector<std::string> labels;
  std::vector<Ref<GameObject>> progress;
  Ref<ui::Text> label;
  Ref<ui::Button> decreaseButton;
  Ref<ui::Button> increaseButton;

  Event<int> onValueChange;

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  // Clamps v to 0..steps(), shows it and raises onValueChange.
  void SetValue(int v);
  void Change(int delta) { SetValue(value + delta); }
  int steps() const { return static_cast<int>(progress.size()); }

 private:
  void OnDecrease() { Change(-1); }
  void OnIncrease() { Change(+1); }
};

}  // namespace rb
