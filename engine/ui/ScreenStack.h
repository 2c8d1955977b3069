#pragma once
// Screens that open over one another: the shop over the menu, a confirm dialog over the shop.
//
// A ScreenPanel on a screen's root object puts it on the stack when the object becomes active and
// takes it off when it becomes inactive, so showing and hiding the object is opening and closing
// the screen (a PanelToggle, a script, Back). The stack decides three things:
//   - draw order: open panels draw over the rest of the UI, in the order they opened, whatever
//     canvas or sibling position they sit at;
//   - input: while a modal panel is open, pointer input reaches only that panel and the panels
//     opened after it; a press anywhere else is taken and goes nowhere (not to the world either);
//   - Back (Escape, and the phone's back button, which the platform reports as Escape): the top
//     panel hears onBack and closes unless it handles Back itself; with nothing open the stack
//     raises onBackUnhandled (a room answers by going back to the menu).
// Closing a panel closes every panel opened after it first, top first, so a dialog never stays
// over the screen that opened it.
//
// The stack belongs to the UI module (UiSystem::screens()); a fresh engine has an empty one.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb::ui {

class ScreenStack;

class ScreenPanel : public Component {
 public:
  bool modal = true;        // while open, nothing under it takes pointer input
  bool closeOnBack = true;  // Back closes it; false: it only hears onBack and answers itself

  Event<> onBack;    // Back reached this panel while it was on top
  Event<> onClosed;  // it left the stack

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  void Open();   // shows the object (and so opens the panel)
  void Close();  // hides the object (and so closes the panel and those over it)
  bool IsOpen() const;
};

class ScreenStack {
 public:
  // Puts a panel on top (an open panel moves to the top).
  void Push(ScreenPanel& panel);
  // Takes a panel off, after closing every panel above it (top first).
  void Remove(ScreenPanel& panel);
  // Back as the player presses it: true when an open panel took it.
  bool Back();

  ScreenPanel* Top() const;
  // The topmost modal panel, or null: input reaches only it and the panels above it.
  ScreenPanel* TopModal() const;
  bool Contains(const ScreenPanel& panel) const;
  // Position from the bottom (0), or -1 when not open.
  int IndexOf(const ScreenPanel& panel) const;
  // Open panels, bottom first.
  std::vector<ScreenPanel*> Panels() const;
  int Count() const { return static_cast<int>(Panels().size()); }

  Event<> onBackUnhandled;  // Back with no panel open

  // The stack of the running UI module, or null without one.
  static ScreenStack* Current();

 private:
  void Prune();
  std::vector<Ref<ScreenPanel>> panels_;
};

}  // namespace rb::ui
