#pragma once
// Owns the current weapon and turns the touch zone's tap, hold and release into shots: a ray
// from the camera through the touch, started 2 units out (nothing closer is ever hit), handed to
// the weapon's TryToShoot. Full-auto weapons try every frame while held; others get Hold().
// A weapon that needs an ad is equipped only after a rewarded ad was watched. Leaving a weapon
// (by a change or by leaving the room) reports "weaponTime" with the seconds it was used.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace rb {

class TouchZone;
class Weapon;

class WeaponControl : public Component {
 public:
  // Raised after every change of the current weapon (also when the same one is equipped again).
  static inline Event<> OnWeaponChanged;
  // The equipped weapon; null until the first SetWeapon and again once the control is gone.
  static Weapon* CurrentWeapon() { return current_; }

  // No weapon and no listeners (a new game).
  static void ResetGlobals();

  // Authored.
  Ref<TouchZone> touchZone;
  // Run time.
  Ref<Camera> mainCamera;
  float weaponStartTime = 0.f;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  // Equips a weapon (after a rewarded ad if it is locked); onOk runs once it is equipped.
  void SetWeapon(Weapon* weapon, std::function<void()> onOk = {});

  void OnTap();
  void OnHold();
  void OnRelease();

  // The shot ray for a screen pixel (top-left origin): the camera ray moved 2 units forward.
  bool ShotRay(glm::vec2 pixel, Ray& out) const;

 private:
  bool CanFire() const;
  bool CurrentShotRay(Ray& out) const;
  void LeaveCurrentWeapon();

  static inline Weapon* current_ = nullptr;
  bool subscribed_ = false;
  Connection viewMode_;
};

}  // namespace rb
