#pragma once
// On a button: a click shows (or hides) a target object, as the gear button opens the settings
// panel and its close button hides it again.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class GameObject;
namespace ui {
class Button;
}

class PanelToggle : public Component {
 public:
  Ref<GameObject> target;
  bool show = true;  // true: a click shows the target; false: hides it

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;
  void OnClick();

 private:
  Ref<ui::Button> button_;
};

}  // namespace rb
