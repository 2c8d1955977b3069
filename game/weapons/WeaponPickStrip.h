#pragma once
// TEMPORARY weapon pick, until the weapon box replaces it: a plain strip of buttons, one per
// weapon of the catalogue offered in this room (in catalogue order), and the number keys 1-9
// for the first nine. Each calls WeaponControl::SetWeapon; the current weapon's button is lit.
// Only weapons the player owns are offered, and those the shop sells for rewarded ads: a pick
// of one of these shows an ad, counts it towards the price ("(ad 1/3)" on its button) and
// equips the weapon once the last ad is watched. A weapon that needs a rewarded ad while no ad
// can be shown says so above the strip instead of doing nothing; weapons named in `hidden` stay
// off the strip (they remain in the catalogue).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

class ShopData;
class ShopItemData;
class Weapon;
class WeaponControl;
enum class ProductType : int;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

class WeaponPickStrip : public Component {
 public:
  // Authored.
  Ref<WeaponControl> control;
  std::string catalogue = "weapons/weapon_define.json";  // used when the global data has none
  float buttonWidth = 160.f;
  float buttonHeight = 84.f;
  float rowWidth = 1460.f;  // canvas units a row may use before wrapping (left of the corner buttons)
  std::vector<std::string> hidden;  // weapon names kept off the strip
  float noticeSeconds = 3.f;        // how long a notice stays up (real time)

  void Reflect(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The weapons on the strip, in order.
  const std::vector<Weapon*>& weapons() const { return weapons_; }
  // What a click on button i does.
  void Pick(int i);
  // The notice shown above the strip (empty when none is up).
  const std::string& notice() const { return notice_; }

 private:
  void Highlight();
  void ShowNotice(const std::string& text);
  void Relabel();
  void OnPurchased(ProductType type);
  // The shop entry that sells w for ads while it is not owned, or null.
  const ShopItemData* AdPrice(const Weapon& w) const;
  std::vector<Weapon*> weapons_;
  std::vector<Ref<ui::Text>> labels_;
  ShopData* shop_ = nullptr;
  Connection purchased_;
  Ref<ui::Text> noticeText_;
  std::string notice_;
  float noticeLeft_ = 0.f;
  std::vector<Ref<ui::Image>> backgrounds_;
  Connection changed_;
};

}  // namespace rb
