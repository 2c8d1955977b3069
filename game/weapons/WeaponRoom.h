#pragma once
// What the weapons need of the room they fire in: view mode, the effects sound, the effect pools
// (looked up by name from the room's authored list), the camera, and a component to run timers
// and blast routines on (so they die with the room). The room controller implements it; WeaponRoomStandIn is a small
// room that has only these parts, for rooms and tests without the full controller.
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/common/EffectPools.h"

namespace rb {

class AudioClip;
class AudioSource;
class Camera;
class Pool;
class Template;

// The names weapons ask the room's effect pools for.
namespace effect_pools {
inline constexpr std::string_view Bullet = "bullet";  // BulletFx tracers, one per shot, 40 in rotation
inline constexpr std::string_view Lazer = "lazer";    // the one reused laser beam
}  // namespace effect_pools

class WeaponRoom {
 public:
  virtual ~WeaponRoom() = default;
  // The room of the current scene (the last one to start that is still alive), or null.
  static WeaponRoom* Current();

  virtual bool IsViewMode() const = 0;
  virtual void PlaySfx(const std::shared_ptr<AudioClip>& clip) = 0;
  virtual void StopSfx() = 0;
  // The room's pool of that name, or null when it has none.
  virtual Pool* EffectPool(std::string_view name) = 0;
  virtual Camera* MainCamera() = 0;
  virtual Component* Host() = 0;     // timers and blast routines run on it

 protected:
  // Rooms call these when they start and when they go.
  void BecomeCurrent();
  void LeaveCurrent();
};

class WeaponRoomStandIn : public Component, public WeaponRoom {
 public:
  // Authored.
  std::vector<EffectPoolEntry> effectPools;
  Ref<AudioSource> sfxSource;
  bool isViewMode = false;

  WeaponRoomStandIn();
  ~WeaponRoomStandIn() override;
  void Reflect(Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  bool IsViewMode() const override { return isViewMode; }
  void PlaySfx(const std::shared_ptr<AudioClip>& clip) override;
  void StopSfx() override;
  Pool* EffectPool(std::string_view name) override { return pools_.Get(name); }
  Camera* MainCamera() override;
  Component* Host() override { return this; }

  // Clips played through PlaySfx, in order (the effects sound is hard to observe otherwise).
  std::vector<std::string> playedSfx;
  int stopSfxCount = 0;

 private:
  EffectPools pools_;
};

}  // namespace rb
