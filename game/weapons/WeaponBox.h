#pragma once
// The in-room panel the player picks weapons from: one button per group of the weapon catalogue;
// tapping a group opens a scrolling strip of its weapons, tapping one equips it through
// WeaponControl::SetWeapon (a weapon that needs a rewarded ad asks for it first, and the buttons
// change only once it is really equipped). Tapping the open group closes the strip.
//
// Listed: the weapons of the open group the player owns that belong to this room (its
// appearSpecificSceneIndex is 0 or this room's build index), and, with a lock on their button,
// the ones the shop sells for rewarded ads: each tap on such a button shows one ad towards its
// price ("1/3" on the button) and the last one owns and equips it. Weapons sold for coins or gems
// are bought in the shop and appear once owned.
//
// waitShowChangeWeapon seconds after the last choice the box suggests a random owned weapon in
// ChangeWeaponPanel (yes equips it; yes and no both ask for an interstitial if one is due).
//
// A tap that needs a rewarded ad while none can be shown says so in the notice above the box
// for noticeSeconds (real time), and so does each ad watched towards a price.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace rb {

class GameObject;
class ShopData;
class ShopItemData;
class Template;
class Weapon;
class WeaponControl;
class WeaponDefine;
class ChangeWeaponPanel;
enum class ProductType : int;
namespace ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace ui

// One button of the box (a group or a weapon) and the parts the box changes on it.
class DataButton : public Component {
 public:
  Ref<ui::Button> button;
  glm::vec4 selectedBackground{0.95f, 0.62f, 0.15f, 0.95f};
  glm::vec4 notSelectedBackground{0.1f, 0.12f, 0.16f, 0.8f};
  Ref<ui::Image> icon;
  Ref<GameObject> adsIcon;  // shown while the weapon needs an ad
  Ref<ui::Image> background;
  Ref<ui::Text> text;
  Ref<GameObject> LockImage;  // shown while the shop has not sold it
  int index = 0;              // a group's index, or a weapon's index in its group's full list

  void Reflect(Fields& f) override;
  void SetSelectedState(bool state);
  void SetLockInShop(bool isUnlock);
};

class WeaponBox : public Component {
 public:
  // Authored.
  AssetRef<Template> weaponGroupTemplate;  // root carries a DataButton
  Ref<GameObject> weaponGroupContainer;
  Ref<ui::RectTransform> weaponContainer;   // the strip, scrolled by its anchored x
  Ref<ui::RectTransform> weaponScrollRect;  // the strip's visible window
  AssetRef<Template> weaponTemplate;        // root carries a DataButton
  Ref<WeaponControl> weaponControl;
  Ref<GameObject> weaponContainerTab;
  Ref<ChangeWeaponPanel> changeWeaponPanel;
  float waitShowChangeWeapon = 120.f;
  float weaponButtonWidth = 170.f;  // the strip's buttons sit side by side at this pitch
  float weaponButtonSpacing = 10.f;
  std::string catalogue = "weapons/weapon_define.json";  // used when the global data has none
  std::vector<std::string> hidden;  // weapon names kept out of the box (they remain in the catalogue)
  Ref<ui::Text> notice;
  float noticeSeconds = 3.f;

  // Run time.
  std::vector<Ref<DataButton>> initializedGroup;
  std::vector<Ref<DataButton>> initializedWeapon;
  Weapon* currentWeapon = nullptr;
  Ref<DataButton> selectedGroup;
  Ref<DataButton> selectedWeapon;

  // The first box that started and is still alive.
  static WeaponBox* Instance();

  void Reflect(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnSelectGroup(DataButton* groupBtn);
  void OnSelectWeapon(DataButton* weaponBtn, Weapon* weapon);
  // Scrolls the strip by one window width (dir -1 back, +1 on), never past its ends.
  void MovePage(int dir);
  void MovePagePrevious() { MovePage(-1); }
  void MovePageNext() { MovePage(1); }
  // Opens the group if needed, scrolls the weapon's button to the strip's start and selects it.
  void EquipWeapon(int groupIndex, int weaponIndex);
  // Equips without the strip: no button is selected.
  void EquipWeapon(Weapon* weapon);
  // Out of range: the group's first weapon (null for a group out of range or empty).
  Weapon* GetWeapon(int groupIndex, int weaponIndex) const;
  std::vector<Weapon*> GetWeaponInGroup(int groupId) const;
  const std::vector<Ref<DataButton>>& GetInitializedGroup() const { return initializedGroup; }
  // Lets go of the last weapon chosen here (the room calls it when view mode changes).
  void ReleaseCurrentWeapon();

  // The listing rule: owned, in this room and not hidden.
  bool Offered(const Weapon& w) const;
  // The shop entry that sells w for ads while it is not owned, or null.
  const ShopItemData* AdPrice(const Weapon& w) const;
  // True while the suggestion countdown runs.
  bool SuggestionPending() const { return countdown_.IsRunning(); }
  // The notice shown now (empty when none is up).
  const std::string& NoticeText() const { return noticeText_; }
  void ShowNotice(const std::string& text);

 private:
  void RebuildStrip();
  void Relabel(DataButton& b, const Weapon& w) const;
  void RestartCountdown();
  Routine Countdown();
  void MoveStripTo(float x);
  int GroupOf(const DataButton* b) const;

  WeaponDefine* def_ = nullptr;
  ShopData* shop_ = nullptr;
  int room_ = -1;
  RoutineHandle countdown_;
  std::string noticeText_;
  float noticeLeft_ = 0.f;
  Connection viewMode_;
  Connection purchased_;
  Connection locksBuilt_;
};

// The suggestion: a random owned weapon with yes and no.
class ChangeWeaponPanel : public Component {
 public:
  // Authored.
  Ref<ui::Button> yesButton;
  Ref<ui::Button> noButton;
  Ref<ui::Image> weaponIcon;
  Ref<ui::Text> weaponName;
  Ref<WeaponBox> box;

  // Run time.
  int randomGroup = 0;
  int randomWeapon = 0;  // position in tempFreeWeapon
  std::vector<int> tempFreeWeapon;

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  // Draws the suggestion; false (and nothing to suggest) when the drawn group has no eligible weapon.
  bool Setup();
  // The drawn weapon, or null.
  Weapon* Suggested() const;
  void OnYes();
  void OnNo();
};

}  // namespace rb
