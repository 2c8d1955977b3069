#pragma once
// A small strip on screen that tells the player what the log says about their saved progress: a
// store that could not be read and was moved aside (and where it is kept), a data folder that
// cannot be written (full or read-only: progress is not being saved), saves that are waiting for
// the disk, and a wallet record that could not be read, each with what the game did about it.
// Invisible while all is well. Put one on the menu's and the room's canvas.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

namespace ui {
class Text;
class RectTransform;
}  // namespace ui

class SaveNotice : public Component {
 public:
  // Authored.
  float fontSize = 24.f;
  float width = 1200.f;  // canvas units
  float top = 20.f;      // distance of the strip from the top of its rectangle

  void Reflect(Fields& f) override;
  void Start() override;
  void Update() override;

  // The sentences shown now, one per problem (empty when there is nothing to tell).
  static std::vector<std::string> Lines();
  // The text on screen (empty while hidden).
  const std::string& shown() const { return shown_; }

 private:
  void Refresh();
  GameObject* panel_ = nullptr;
  Ref<ui::Text> text_;
  Ref<ui::RectTransform> panelRect_;
  std::string shown_;
};

}  // namespace rb
