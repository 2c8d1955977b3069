#pragma once
// A yes-or-no question over the screen that asks it (buying a room or a weapon). Show fills the
// texts and the icon, opens the popup and remembers who wants the answer; a tap on yes or no
// closes it and answers. Closing it any other way (Back, its close button) answers no, so the
// asker always hears back exactly once.
//
// The popup's root carries a ScreenPanel (templates/ui/confirm_popup.json): the screen stack
// draws it on top, keeps input from what lies under it and closes it on Back.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

namespace ui {
class Button;
class Image;
class ScreenPanel;
class Text;
}  // namespace ui

class ConfirmPopup : public Component {
 public:
  // Authored.
  Ref<ui::Text> titleTxt;
  Ref<ui::Text> descriptionTxt;
  Ref<ui::Image> image;
  Ref<ui::Button> yesButton;
  Ref<ui::Button> noButton;

  bool isConfirm = false;  // the last answer

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  // An empty icon hides the image. A popup already waiting for an answer answers no first.
  void Show(const std::string& title, const std::string& description, const std::string& icon,
            std::function<void(bool)> callback);
  void OnConfirm(bool yes);
  void OnYes() { OnConfirm(true); }
  void OnNo() { OnConfirm(false); }
  bool IsShowing() const;

 private:
  void OnPanelClosed();
  std::function<void(bool)> callback_;
  Ref<ui::ScreenPanel> panel_;
  bool answering_ = false;
};

}  // namespace rb
