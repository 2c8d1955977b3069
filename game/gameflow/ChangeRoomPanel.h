#pragma once
// The offer of another room, shown once a quarter of the current room is destroyed. Yes clears
// the counters and loads the offered room at once; No hides the panel for the rest of the room.
// Both then give an interstitial its chance.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

namespace ui {
class Button;
class Image;
}  // namespace ui

class ChangeRoomPanel : public Component {
 public:
  // The build indices the offer draws from; the build list keeps its rooms there and any demo
  // scene out of that range (or out of the list).
  static constexpr int kFirstRoom = 1;
  static constexpr int kLastRoom = 6;

  // Authored.
  Ref<ui::Button> yesButton;
  Ref<ui::Button> noButton;
  Ref<ui::Image> mapImage;
  std::vector<std::string> mapIcons;  // pictures (emoji) of rooms 1 to 6, in scene-index order
  int randomMapIndex = 1;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  // Picks a room (scene index 1 to 6, among those the build list has) and shows the panel.
  void Setup();
  void OnYes();
  void OnNo();

  // The picture shown for the offered room (empty when mapIcons has none for it).
  const std::string& shownIcon() const { return shownIcon_; }

 private:
  std::string shownIcon_;
};

}  // namespace rb
