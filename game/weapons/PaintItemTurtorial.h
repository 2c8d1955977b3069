#pragma once
// The paint gun's first-visit tutorial in a room: three pages, each with a pointing hand that
// pulses, each turned by a tap anywhere; after the third the paint button appears and the paint
// gun is equipped. The step reached is stored, so a tutorial seen (even part-way) is not shown
// again: later visits show the paint button at once. The button equips the paint gun and glows
// while it is the current weapon.
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace rb {

class GameObject;
class Weapon;
class WeaponControl;
namespace ui {
class Button;
}

class PaintItemTurtorial : public Component {
 public:
  static constexpr const char* TutorialStep = "PaintTutorialStep";
  static constexpr int kSteps = 3;

  // Authored. TutorialPanel's children are the pages, one per step.
  Ref<GameObject> TutorialPanel;
  Ref<ui::Button> PaintButton;
  Ref<GameObject> Hand1, Hand2, Hand3;
  AssetRef<Weapon> paintWeapon;
  Ref<WeaponControl> weaponControl;  // the room's; found in the scene when left empty
  // The paint button's picture (emoji) while another weapon / the paint gun is held.
  std::string normalPainter = "🖌️";
  std::string glowPainter = "✨";

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  void ShowPainterButtonStatus();
  void HandHighlight(GameObject* hand);
  void EquipPaint();

  // The page shown now (-1 when none).
  int shownPage() const { return shownPage_; }

 private:
  Routine Tutorial();
  void ShowPage(int step);
  WeaponControl* Control();
  bool subscribed_ = false;
  int shownPage_ = -1;
};

}  // namespace rb
