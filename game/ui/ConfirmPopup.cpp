/*
 * Asks one question at a time and passes the answer to a stored callback. The yes button, the no
 * button, a closed panel and a newer question all lead to OnConfirm, which takes the callback out
 * before calling it, so one question cannot be answered twice.
 */
#include "game/ui/ConfirmPopup.h"

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_COMPONENT(ConfirmPopup);
RB_METHOD(ConfirmPopup, OnYes);
RB_METHOD(ConfirmPopup, OnNo);

void ConfirmPopup::Reflect(Fields& f) {
  f("titleTxt", titleTxt);
  f("descriptionTxt", descriptionTxt);
  f("image", image);
  f("yesButton", yesButton);
  f("noButton", noButton);
}

void ConfirmPopup::Awake() {
  panel_ = Ref<ui::ScreenPanel>(GetComponent<ui::ScreenPanel>());
  if (ui::ScreenPanel* p = panel_.Get()) p->onClosed.Add(this, &ConfirmPopup::OnPanelClosed);
  else Diagnostics::Report(*this, "", "has no ScreenPanel next to it (Back and modality need one)");
  if (ui::Button* b = yesButton.Get()) b->onClick.Add(this, &ConfirmPopup::OnYes);
  if (ui::Button* b = noButton.Get()) b->onClick.Add(this, &ConfirmPopup::OnNo);
}

// Each reference is checked again, since the panel or a button may already be gone by now.
void ConfirmPopup::OnDestroy() {
  if (ui::ScreenPanel* p = panel_.Get()) p->onClosed.Remove(this, &ConfirmPopup::OnPanelClosed);
  if (ui::Button* b = yesButton.Get()) b->onClick.Remove(this, &ConfirmPopup::OnYes);
  if (ui::Button* b = noButton.Get()) b->onClick.Remove(this, &ConfirmPopup::OnNo);
}

// A pending question is answered before the new texts are filled in, because that answer also
// hides the popup and runs the earlier callback.
void ConfirmPopup::Show(const std::string& title, const std::string& description, const std::string& icon,
                        std::function<void(bool)> callback) {
  if (callback_) OnConfirm(false);  // the earlier question is dropped: its asker hears no
  if (ui::Text* t = titleTxt.Get()) t->text = title;
  if (ui::Text* t = descriptionTxt.Get()) t->text = description;
  if (ui::Image* img = image.Get()) {
    img->gameObject().SetActive(!icon.empty());
    if (!icon.empty()) img->SetEmoji(icon);
  }
  callback_ = std::move(callback);
  gameObject().SetActive(true);
}

bool ConfirmPopup::IsShowing() const { return gameObject().activeInHierarchy(); }

// Hiding the popup can close the panel and lead back here through OnPanelClosed; answering_ blocks
// that second answer. The callback runs last, with the popup hidden and the state cleared, so it
// may call Show for a follow-up question without having it closed again.
void ConfirmPopup::OnConfirm(bool yes) {
  if (answering_) return;
  answering_ = true;
  isConfirm = yes;
  auto callback = std::move(callback_);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; Show and
  // OnPanelClosed test it to see whether a question is pending.
  callback_ = nullptr;
  gameObject().SetActive(false);
  answering_ = false;
  if (callback) callback(yes);
}

void ConfirmPopup::OnPanelClosed() {
  // Closed by Back or the close button while still asking: that is a no.
  if (!answering_ && callback_) OnConfirm(false);
}

}  // namespace rb
