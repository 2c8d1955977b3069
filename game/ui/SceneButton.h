#pragma once
// On a button: a click loads a scene by build index (the menu's room buttons, a "menu" button).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

namespace ui {
class Button;
}

class SceneButton : public Component {
 public:
  int buildIndex = 1;

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;
  void OnClick();

 private:
  Ref<ui::Button> button_;
};

}  // namespace rb
