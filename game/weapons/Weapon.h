#pragma once
// A weapon is a shared data asset, not a scene object: its run-time fields (readyTime and each
// class's own state) last as long as the process and are shared by every room; whether the
// player unlocked it is state of the game being played (ProductStates); nothing of it is saved. The fire cycle (fire delay, the shot sound) lives here once;
// each class says what a shot does in Shoot(), and charging weapons use Hold() and Release().
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/render/Camera.h"
#include "game/economy/ShopProductRef.h"

namespace rb {

class AudioClip;

class Weapon : public ShopProductRef {
 public:
  // Authored.
  bool isUnlocked = false;      // unlocked from the start (else needAds asks for a rewarded ad)
  std::string icon;             // picture on the weapon button (an emoji or a sprite path)
  bool isFullAuto = false;      // holding the finger keeps firing
  float fireDelay = 0.2f;       // minimum seconds between two shots
  bool needAds = false;         // one rewarded ad before it can be equipped
  AssetRef<AudioClip> shootSound;
  std::string name = "Weapon";  // display and analytics name
  int appearSpecificSceneIndex = 0;  // 0: every room; else only the room with this build index

  // Run time.
  float readyTime = 0.f;  // earliest game time of the next shot (a shot needs now > readyTime)

  // World offset from the shot ray's origin to the muzzle, where tracers start.
  static inline glm::vec3 shootLineOffset{2.f, -2.f, 0.f};

  void Reflect(Fields& f) override;

  bool IsUnlocked() const { return isUnlocked || !needAds || ProductStates::Of(*this).adWatched; }
  const std::string& Name() const { return name; }
  std::string ProductName() const override { return name; }
  std::string Icon() const override { return icon; }
  // The player watched the rewarded ad: unlocked for the rest of this game.
  void Unlock() { ProductStates::Of(*this).adWatched = true; }

  // The only entry of the fire control: applies the fire delay, plays the shot sound, shoots.
  // False (and nothing happens) while the delay runs.
  bool TryToShoot(const Ray& ray);

  virtual void Shoot(const Ray& ray) = 0;
  virtual void Hold() {}     // every frame a non-full-auto weapon is held
  virtual void Release() {}  // when the finger lifts
  // Where tracers and effects start, relative to the shot ray's origin.
  virtual glm::vec3 ShootLineOffset() const { return shootLineOffset; }
};

}  // namespace rb
