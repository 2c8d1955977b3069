/*
 * Keeps the equipped weapon in a static pointer shared by the whole game and routes touch-zone
 * events to it. Start subscribes to the zone and to view-mode changes, and OnDestroy undoes both.
 * Taps and holds pass CanFire, become a camera ray and end in the weapon, while SetWeapon swaps
 * the pointer and tells listeners.
 */
#include "game/weapons/WeaponControl.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"
#include "game/weapons/TouchZone.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponRoom.h"

namespace rb {

RB_FRESH_START(WeaponControl) {
  WeaponControl::ResetGlobals();
}

RB_COMPONENT(WeaponControl);

// Drops the pointer without LeaveCurrentWeapon, so a reset asks for no interstitial and reports no
// use time.
void WeaponControl::ResetGlobals() {
  current_ = nullptr;
  OnWeaponChanged.Clear();
}

void WeaponControl::Reflect(Fields& f) {
  f("touchZone", touchZone);
}

void WeaponControl::Start() {
  if (!mainCamera) mainCamera = Ref<Camera>(Camera::main());
  if (TouchZone* z = touchZone.Get()) {
    z->onTap.Add(this, &WeaponControl::OnTap);
    z->onHold.Add(this, &WeaponControl::OnHold);
    z->onRelease.Add(this, &WeaponControl::OnRelease);
    subscribed_ = true;
  }
  viewMode_ = GameplayScene::OnViewModeChanged.Connect([this](bool isView) {
    // Entering view mode lets go of a held weapon (a charging railgun fires, a beam stops).
    if (!isView) return;
    // Cleared before the release so that the zone no longer counts as held once the weapon has let
    // go.
    if (TouchZone* z = touchZone.Get()) z->isHolding = false;
    OnRelease();
  });
}

void WeaponControl::OnDestroy() {
  viewMode_.Disconnect();
  if (subscribed_) {
    if (TouchZone* z = touchZone.Get()) {
      z->onTap.Remove(this, &WeaponControl::OnTap);
      z->onHold.Remove(this, &WeaponControl::OnHold);
      z->onRelease.Remove(this, &WeaponControl::OnRelease);
    }
    subscribed_ = false;
  }
  if (current_) {
    LeaveCurrentWeapon();
    current_ = nullptr;
  }
}

// Reads current_ and weaponStartTime, so callers must run it before overwriting either. The cast
// drops the fraction: 12.9 seconds is reported as 12.
void WeaponControl::LeaveCurrentWeapon() {
  float elapsed = Time::time - weaponStartTime;
  ServiceManager::ShowInter();
  // The service manager logs (and otherwise ignores) an analytics service that is not ready.
  ServiceManager::TryLog("weaponTime",
                         {AnalyticsParam("name", current_->name), AnalyticsParam("time", static_cast<int>(elapsed))});
}

void WeaponControl::SetWeapon(Weapon* weapon, std::function<void()> onOk) {
  if (!weapon) return;
  if (!weapon->IsUnlocked()) {
    // The control may be destroyed while the ad plays. The Ref then yields null: the weapon is
    // still unlocked, but nothing is equipped.
    Ref<WeaponControl> self(this);
    ServiceManager::ShowReward([self, weapon, onOk](bool watched) {
      if (!watched) return;
      weapon->Unlock();
      ServiceManager::SetCounterInter();
      if (WeaponControl* c = self.Get()) c->SetWeapon(weapon, onOk);
    });
    return;
  }
  if (current_) LeaveCurrentWeapon();
  current_ = weapon;
  // Raised after current_ is set, because listeners read CurrentWeapon() to learn the new weapon.
  OnWeaponChanged.Raise();
  if (onOk) onOk();
  weaponStartTime = Time::time;
}

bool WeaponControl::CanFire() const {
  if (!current_) return false;
  WeaponRoom* room = WeaponRoom::Current();
  return !(room && room->IsViewMode());
}

bool WeaponControl::ShotRay(glm::vec2 pixel, Ray& out) const {
  Camera* cam = mainCamera.Get();
  if (!cam) cam = Camera::main();
  if (!cam) return false;
  Ray r = cam->ScreenPointToRay(pixel);
  out.origin = r.origin + r.direction * 2.f;
  out.direction = r.direction;
  return true;
}

bool WeaponControl::CurrentShotRay(Ray& out) const {
  // The most recent finger, else the mouse.
  int n = Input::touchCount();
  glm::vec2 pixel = n > 0 ? Input::GetTouch(n - 1).position : Input::mousePosition();
  return ShotRay(pixel, out);
}

void WeaponControl::OnTap() {
  if (!CanFire()) return;
  Ray ray;
  if (!CurrentShotRay(ray)) return;
  current_->TryToShoot(ray);
}

void WeaponControl::OnHold() {
  if (!CanFire()) return;
  if (current_->isFullAuto)
    OnTap();
  else
    current_->Hold();
}

// Does not ask CanFire, which refuses in view mode: the release sent on entering that mode must
// still reach the weapon.
void WeaponControl::OnRelease() {
  if (current_) current_->Release();
}

}  // namespace rb
