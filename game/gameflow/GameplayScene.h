#pragma once
// The room's controller, one per room scene: the effect pools the weapons draw from, the
// effects sound source, view mode, break sounds, the coin and gem drops, the physics-step
// divider for loose-voxel gravity, and leaving (reload, menu) with the "out_event" report.
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/common/EffectPools.h"
#include "game/common/Pool.h"

namespace rb {

class AudioSource;
class Camera;
class CameraController;
namespace ui {
class Button;
class RectTransform;
}  // namespace ui

// What the room controller asks of the screens around it: the loading panel that covers a
// scene change, and where its effect sounds go. The defaults cover at once, hide nothing and
// leave the sounds to the room's own source; the game's screens install their own.
class RoomPresenter {
 public:
  virtual ~RoomPresenter() = default;
  // Covers the screen, then runs whenCovered.
  virtual void ShowLoadingPanel(std::function<void()> whenCovered) { whenCovered(); }
  // Takes the panel away with its fade.
  virtual void HideLoadingPanel() {}
  // True when the presenter played the clip; false leaves it to the room's sfxSource.
  virtual bool PlaySfx(const std::shared_ptr<AudioClip>& /*clip*/, float /*volume*/) { return false; }
};

class GameplayScene : public Component {
 public:
  static GameplayScene* Instance() { return instance_.Get(); }

  // The effect pools the weapons ask for by name, as authored, and the pools made from them when
  // the room starts.
  std::vector<EffectPoolEntry> effectPools;
  EffectPools fxPools;

  Ref<Camera> mainCamera;  // the engine's main camera when left empty
  Ref<CameraController> cameraController;
  std::vector<Ref<GameObject>> hideWhenViewMode;
  bool isViewMode = false;

  Ref<AudioSource> sfxSource;
  std::vector<AssetRef<AudioClip>> voxelSFX, voxelSFXBig;

  // Reward presentation: the counters the drops fly to, the drop templates, the screen effects.
  Ref<ui::RectTransform> coinImage, gemImage;
  AssetRef<Template> coinModel, gemModel;
  Ref<GameObject> coinParticle, gemParticle;

  // Screen buttons bound to ViewModeToggle, Reload and BackToMenu.
  Ref<ui::Button> viewModeButton, reloadButton, menuButton;

  // Game-time bookkeeping of the drops.
  int startGameTime = 0;
  float lastDropTime = 0.f;
  float randomRewardCurrencyAdjust = 0.f;
  static constexpr float rewardCurrencyCountDown = 3.f;
  static constexpr int maxCoinOnDrop = 8;

  // Loose-voxel gravity runs on every (MaxFrame + 1)-th physics step.
  static inline int FrameCounter = 0;
  static inline int MaxFrame = 4;
  // Raised on those steps; the loose-cube pool updates its cubes' gravity.
  static inline Event<> OnLooseGravityStep;

  // Raised when view mode changes; the weapon control releases a held weapon on entering.
  static inline Event<bool> OnViewModeChanged;
  // The screens around every room (not owned; null: the defaults). Never null when read.
  static void SetPresenter(RoomPresenter* presenter);
  static RoomPresenter& Presenter();

  // The step divider, the presenter, the listeners and the instance of a fresh game.
  static void ResetGlobals();

  void Reflect(Fields& f) override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void PlaySfx(const std::shared_ptr<AudioClip>& clip, float volume = 1.f);
  void PlaySfx(const AssetRef<AudioClip>& clip, float volume = 1.f) { PlaySfx(clip.ptr, volume); }
  void StopSfx();

  void ViewModeToggle() { ViewModeChange(!isViewMode); }
  void ViewModeChange(bool isView);

  void Reload();
  void BackToMenu();
  // Back (Escape, the phone's back button) with no screen open over the room leaves it like
  // the menu button; with a screen open, Back closes that screen instead.
  void OnEnable() override;
  void OnDisable() override;

  // After each destruction batch: break sounds, and maybe a coin or a gem at the hit point.
  void OnVoxelBreak(int count);
  void CreateRewardAtPosition(const glm::vec3& position);

  // Screen pixels (top-left origin) of the coin and gem counters.
  glm::vec2 GetCoinTextWorldPosition() const;
  glm::vec2 GetGemTextWorldPosition() const;

  // Coins paid by a drop that arrives `secondsSinceDrop` after the latest drop, for a draw r in 0..99.
  static int CoinReward(float secondsSinceDrop, int r);
  // Number of break sounds scheduled for a batch: small ones and whether a big one follows.
  struct BreakSounds {
    int small = 0;
    bool big = false;
  };
  static BreakSounds BreakSoundsFor(int count);

  // Drops created in this room so far (tests, dumps).
  int dropsCreated() const { return dropsCreated_; }

 private:
  void LeaveTo(int buildIndex);
  void GiveCoin();
  void GiveGem();
  static glm::vec2 ScreenPositionOf(const ui::RectTransform* widget);
  std::shared_ptr<AudioClip> PickClip(const std::vector<AssetRef<AudioClip>>& clips) const;

  static inline Ref<GameplayScene> instance_;
  static inline RoomPresenter* presenter_ = nullptr;
  int dropsCreated_ = 0;
};

}  // namespace rb
