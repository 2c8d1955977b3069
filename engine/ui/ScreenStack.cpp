/*
 * Keeps the open screens in opening order and closes them from the top. Activating a panel's
 * object pushes it through OnEnable, and deactivating it removes it through OnDisable, so Open,
 * Close and Back mainly switch the object and let those hooks update the list. Event listeners and
 * nested closes can change the stack in the middle of an operation, so code that goes on
 * afterwards looks panels up again.
 */
#include "engine/ui/ScreenStack.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiRegister.h"
#include "engine/ui/UiSystem.h"

namespace rb::ui {

RB_UI_COMPONENT(ScreenPanel);

void ScreenPanel::Reflect(Fields& f) {
  f("modal", modal);
  f("closeOnBack", closeOnBack);
}

void ScreenPanel::OnEnable() {
  if (ScreenStack* s = ScreenStack::Current()) s->Push(*this);
}

void ScreenPanel::OnDisable() {
  // Remove pops a covering panel before it hides the object. The OnDisable that follows no longer
  // finds it here and does not start a second removal.
  if (ScreenStack* s = ScreenStack::Current(); s && s->Contains(*this)) s->Remove(*this);
}

void ScreenPanel::Open() { gameObject().SetActive(true); }

void ScreenPanel::Close() {
  // Hiding the object closes it through OnDisable; an object already hidden by a parent still
  // has to leave the stack.
  gameObject().SetActive(false);
  if (ScreenStack* s = ScreenStack::Current(); s && s->Contains(*this)) s->Remove(*this);
}

bool ScreenPanel::IsOpen() const {
  ScreenStack* s = ScreenStack::Current();
  return s && s->Contains(*this);
}

ScreenStack* ScreenStack::Current() {
  UiSystem* ui = UiSystem::Instance();
  return ui ? &ui->screens() : nullptr;
}

void ScreenStack::Prune() {
  panels_.erase(std::remove_if(panels_.begin(), panels_.end(), [](const Ref<ScreenPanel>& r) { return !r; }),
                panels_.end());
}

void ScreenStack::Push(ScreenPanel& panel) {
  Prune();
  auto it = std::find_if(panels_.begin(), panels_.end(), [&](const Ref<ScreenPanel>& r) { return r.Get() == &panel; });
  // Taking out the old entry keeps a panel on the stack once; moving it to the top this way raises
  // no onClosed.
  if (it != panels_.end()) panels_.erase(it);
  panels_.emplace_back(&panel);
}

void ScreenStack::Remove(ScreenPanel& panel) {
  Prune();
  int at = IndexOf(panel);
  if (at < 0) return;
  // The panels opened over this one close first, top first. Each close may close others (its
  // own OnDisable), so the top is looked up afresh every time.
  while (true) {
    Prune();
    // Stops when this panel is the last entry. With at = 1 and four panels, entries 3 and 2 are
    // closed and the loop ends at size 2.
    if (static_cast<int>(panels_.size()) <= at + 1) break;
    Ref<ScreenPanel> top = panels_.back();
    panels_.pop_back();
    if (ScreenPanel* p = top.Get()) {
      p->gameObject().SetActive(false);
      p->onClosed.Raise();
    }
  }
  // Listeners run by the loop may have shifted or removed the entry, so the earlier index cannot
  // be reused.
  at = IndexOf(panel);
  if (at >= 0) panels_.erase(panels_.begin() + at);
  panel.onClosed.Raise();
}

bool ScreenStack::Back() {
  Prune();
  if (panels_.empty()) {
    onBackUnhandled.Raise();
    return false;
  }
  Ref<ScreenPanel> top = panels_.back();
  top->onBack.Raise();
  // An onBack listener may have destroyed the panel, so it is fetched again through the Ref. A
  // panel that stays open still counts as having taken Back.
  if (ScreenPanel* p = top.Get(); p && p->closeOnBack) p->Close();
  return true;
}

ScreenPanel* ScreenStack::Top() const {
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
    if (ScreenPanel* p = it->Get()) return p;
  return nullptr;
}

ScreenPanel* ScreenStack::TopModal() const {
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
    if (ScreenPanel* p = it->Get(); p && p->modal) return p;
  return nullptr;
}

bool ScreenStack::Contains(const ScreenPanel& panel) const { return IndexOf(panel) >= 0; }

int ScreenStack::IndexOf(const ScreenPanel& panel) const {
  int i = 0;
  for (const Ref<ScreenPanel>& r : panels_) {
    // Dead entries are not counted, so the index matches Panels(). It equals the position in
    // panels_ only after Prune, which Remove relies on when erasing.
    if (!r) continue;
    if (r.Get() == &panel) return i;
    ++i;
  }
  return -1;
}

std::vector<ScreenPanel*> ScreenStack::Panels() const {
  std::vector<ScreenPanel*> out;
  for (const Ref<ScreenPanel>& r : panels_)
    if (ScreenPanel* p = r.Get()) out.push_back(p);
  return out;
}

}  // namespace rb::ui
