#pragma once
// One room entry of the menu's room selection: the room's picture and name, a highlight while
// selected, and, while the room is still for sale, a lock with its price and a buy button.
// Tapping the entry selects it (a second tap plays it, see LevelSelectScene). The buy button
// asks for a confirmation and buys the room's shop entry; the lock goes with the purchase.
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/economy/ProductType.h"

namespace rb {

class ConfirmPopup;
class DialogPopup;
class GameObject;
class ShopItemData;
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
  // The shop entry that sells this room (may be empty: the room is free), and the popups of the
  // purchase (the menu's, when the entry was made from the build list).
  AssetRef<ShopItemData> shopItemData;
  Ref<ConfirmPopup> confirmPopup;
  Ref<DialogPopup> dialogPopup;
  // Run time: the running shake of the buy button, if any.
  Tween tween;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Fills an entry made from the build list: the room's build index, its name, its picture
  // (a path under assets/; a missing picture keeps the template's placeholder) and script ids.
  void Setup(int buildIndex, const std::string& name, const std::string& picturePath);
  // The shop entry of a room (a ShopItemDataForIndexer whose value is the build index) in the
  // game's catalogue, or none.
  static AssetRef<ShopItemData> ShopEntryOf(int buildIndex);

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
  void UpdateLockState(ProductType type);
  ui::RectTransform* PurchaseRect() const;

  bool subscribed_ = false;
  bool selected_ = false;
  bool haveRest_ = false;
  glm::vec2 purchaseRest_{0.f};
};

}  // namespace rb
