#pragma once
// The warning that the wallet lacks coins or gems: ShowWarning opens the panel with the warning
// of that currency (none for Ads, which is never short). Its close button, Back or anything else
// that closes the panel hides both warnings with it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/economy/Currency.h"

namespace rb {

class GameObject;
namespace ui {
class Button;
class ScreenPanel;
}  // namespace ui

class NotEnoughResourcePanel : public Component {
 public:
  // Authored.
  Ref<ui::Button> closeButton;
  Ref<GameObject> coinWarning;
  Ref<GameObject> gemWarning;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  void ShowWarning(Currency currency);
  void Close();

 private:
  void HideWarnings();
  Ref<ui::Button> wired_;
  Ref<ui::ScreenPanel> panel_;
};

}  // namespace rb
