#pragma once
// One room entry of the menu's room selection: the room's picture and name, a highlight while
// selected, and, while the room is still for sale, a lock with its price and a buy button.
// Tapping the entry selects it (a second tap plays it, see LevelSelectScene).
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace rb {

class GameObject;
namespace ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace ui

class LevelItem : public Component {
 public:
  static constexpr float kShakeSeconds = 0.5f;

  // Authored.
  Ref<ui::RectTransform> rectTransform;
  int sceneIndex = 1;  // the room's build index
  Ref<ui::Text> levelName;
  Ref<ui::Image> picture;
  Ref<GameObject> grayOverlay, borderNormal, borderHighlight, lockOverlay;
  Ref<ui::Text> shopPrice;
  Ref<ui::Image> shopIcon;
  Ref<ui::Button> purchaseBtn;
  // Run time: the running shake of the buy button, if any.
  Tween tween;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Fills an entry made from the build list: the room's build index, its name, its picture
  // (a path under assets/; a missing picture keeps the template's placeholder) and script ids.
  void Setup(int buildIndex, const std::string& name, const std::string& picturePath);

  // Whether the room is still for sale (locked in the shop).
  bool IsLocking() const;
  // Selected: highlighted border, no gray cover. Stops a running shake.
  void SetState(bool isSelecting);
  bool isSelected() const { return selected_; }
  void OnClick();
  void OnPurchase();
  // Shakes the buy button (ignored while a shake is playing).
  void TryToBreakLock();

 private:
  void UpdateLockState();
  ui::RectTransform* PurchaseRect() const;

  bool selected_ = false;
  bool haveRest_ = false;
  glm::vec2 purchaseRest_{0.f};
};

}  // namespace rb
