#pragma once
// The settings panel: the quality slider and the music and effects volume sliders. The applied
// values are global (game/common/QualitySettings.h) and outlive scenes; the first panel to start
// in a run of the program loads them from the store and applies them, later panels only show them.
//
// Start-up, in order: frame rate 30; the panel hides itself; on the first start the stored
// preset (default 2) is applied, the render resolution becomes 0.85 of the display and the
// stored volumes are read; the sliders show the values; this panel becomes Instance(); the
// screen is kept awake.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/common/QualitySettings.h"

namespace rb {

class DumbSlider;
class GameSettingPreset;

class GameSettings : public Component {
 public:
  // Authored: the stepped sliders of the panel (quality: one step per preset; volumes: 0..5).
  Ref<DumbSlider> graphicQuality;
  Ref<DumbSlider> bgmVolumeSlider;
  Ref<DumbSlider> sfxVolumeSlider;

  // The global values, under the names the rest of the game uses.
  static inline bool& VoxelShadowEnable = QualitySettings::VoxelShadowEnable;
  static inline bool& ObjectShadowEnable = QualitySettings::ObjectShadowEnable;
  static inline bool& ObjectReceiveShadowEnable = QualitySettings::ObjectReceiveShadowEnable;
  static inline bool& AllShadowEnable = QualitySettings::AllShadowEnable;
  static inline int& VoxelPoolSize = QualitySettings::VoxelPoolSize;
  static inline int& defaultSolverIterations = QualitySettings::defaultSolverIterations;
  static inline int& presetIndex = QualitySettings::presetIndex;
  // Display resolution at the first start and the render resolution chosen from it.
  static inline int OriginalScreenWidth = 0;
  static inline int OriginalScreenHeight = 0;
  static inline int RenderWidth = 0;
  static inline int RenderHeight = 0;
  static constexpr double kFirstStartRenderScale = 0.85;
  static constexpr int kTargetFrameRate = 30;
  static constexpr int kVolumeSteps = 5;

  static float bgmVolume() { return QualitySettings::bgmVolume; }
  static float sfxVolume() { return QualitySettings::sfxVolume; }
  // The panel that started last (null when none lives).
  static GameSettings* Instance() { return instance_.Get(); }

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  // Applies GlobalData's preset at `index` (out of range: clamped, logged), stores the index.
  static void ApplyPreset(int index);
  // The quality slider's form: rounds half to even, then the int form.
  static void ApplyPreset(float index);
  // Copies a preset's six values into the globals, then ApplySettingIngame().
  static void ApplyPreset(const GameSettingPreset& settingPreset);
  // Raises OnSettingUpdate, then gives new bodies the preset's solver iteration count.
  static void ApplySettingIngame();
  // Volume slider steps 0..5: volume = step / 5, stored and signalled.
  static void ApplyBGM(float value);
  static void ApplySFX(float value);

  // A volume shown as a slider step: round(volume * 5), halves to even.
  static int VolumeToStep(float volume);
  // round(size * 0.85), halves to even.
  static int ScaledRenderSize(int size);

  // Back to a fresh run of the program: the next panel to start loads and applies again, and
  // the screen's render scale, frame rate and keep-awake and the bodies' solver iterations are
  // back at their defaults.
  static void ResetGlobals();

 private:
  void ShowValues();
  void ListenToSliders();
  void StopListening();

  static inline Ref<GameSettings> instance_;
  bool listening_ = false;
  Connection quality_, bgm_, sfx_;
};

}  // namespace rb
