#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Screen.h"
#include "engine/physics/Physics.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/settings/GlobalData.h"
#include "game/settings/VolumePlayers.h"
#include "game/ui/DumbSlider.h"

namespace rb {

RB_FRESH_START(GameSettings) {
  GameSettings::ResetGlobals();  // quality values, volumes, what the first start changed
}

RB_COMPONENT(GameSettings);

void GameSettings::Reflect(Fields& f) {
  f("graphicQuality", graphicQuality);
  f("bgmVolumeSlider", bgmVolumeSlider);
  f("sfxVolumeSlider", sfxVolumeSlider);
}

namespace {
// A volume from the store, kept inside 0..1: a damaged value must not blast or break the mix.
float StoredVolume(const FloatKey& key) {
  const float v = Read(key);
  if (v >= 0.f && v <= 1.f) return v;
  const float fixed = std::isnan(v) ? key.defaultValue : std::clamp(v, 0.f, 1.f);
  Log::Warning("GameSettings: stored ", key.name, " ", v, " is outside 0..1; using ", fixed);
  return fixed;
}
}  // namespace

void GameSettings::Start() {
  Screen::targetFrameRate = kTargetFrameRate;
  gameObject().SetActive(false);

  if (presetIndex == -1) {  // first start in this run of the program
    presetIndex = Read(StoredKeys::GameSettingPreset);
    OriginalScreenWidth = Screen::width;
    OriginalScreenHeight = Screen::height;
    RenderWidth = ScaledRenderSize(OriginalScreenWidth);
    RenderHeight = ScaledRenderSize(OriginalScreenHeight);
    // The renderer draws at a fraction of the window and scales up; the window itself stays.
    // Headless runs (tests, screenshots, demos) keep full size: their pictures are the output.
    if (!Screen::headless) Screen::renderScale = static_cast<float>(kFirstStartRenderScale);
    ApplyPreset(presetIndex);
    QualitySettings::bgmVolume = StoredVolume(StoredKeys::BGMVolume);
    QualitySettings::sfxVolume = StoredVolume(StoredKeys::SFXVolume);
  }
  ApplyEffectsVolume();

  // Show the values before listening: showing them must not write them back (a stored 0.7
  // shows as step 4 and must stay 0.7 until the player moves the slider).
  ShowValues();
  ListenToSliders();
  instance_ = Ref<GameSettings>(this);
  Screen::keepAwake = true;
}

void GameSettings::OnDestroy() {
  StopListening();
  if (instance_.Get() == this) instance_.Reset();
}

void GameSettings::ShowValues() {
  if (DumbSlider* s = graphicQuality.Get()) s->SetValue(presetIndex);
  if (DumbSlider* s = bgmVolumeSlider.Get()) s->SetValue(VolumeToStep(QualitySettings::bgmVolume));
  if (DumbSlider* s = sfxVolumeSlider.Get()) s->SetValue(VolumeToStep(QualitySettings::sfxVolume));
}

namespace {
void OnQualitySlider(int v) { GameSettings::ApplyPreset(static_cast<float>(v)); }
void OnBgmSlider(int v) { GameSettings::ApplyBGM(static_cast<float>(v)); }
void OnSfxSlider(int v) { GameSettings::ApplySFX(static_cast<float>(v)); }
}  // namespace

void GameSettings::ListenToSliders() {
  if (listening_) return;
  listening_ = true;
  if (DumbSlider* s = graphicQuality.Get()) quality_ = s->onValueChange.Connect(&OnQualitySlider);
  if (DumbSlider* s = bgmVolumeSlider.Get()) bgm_ = s->onValueChange.Connect(&OnBgmSlider);
  if (DumbSlider* s = sfxVolumeSlider.Get()) sfx_ = s->onValueChange.Connect(&OnSfxSlider);
}

void GameSettings::StopListening() {
  if (!listening_) return;
  listening_ = false;
  quality_.Disconnect();
  bgm_.Disconnect();
  sfx_.Disconnect();
}

void GameSettings::ApplyPreset(int index) {
  Log::Info("Apply preset: ", index);
  GlobalData* data = GlobalData::Instance();
  if (!data || data->PresetCount() == 0) {
    Log::Error("GameSettings: no quality presets (", data ? "GlobalData.gameSettingPresets is empty" : "no GlobalData",
               "); preset ", index, " not applied");
    return;
  }
  const int clamped = std::clamp(index, 0, data->PresetCount() - 1);
  if (clamped != index)
    Log::Warning("GameSettings: preset index ", index, " is outside the ", data->PresetCount(),
                 " presets; using preset ", clamped);
  const GameSettingPreset* preset = data->Preset(clamped);
  if (!preset) {
    Log::Error("GameSettings: GlobalData.gameSettingPresets/", clamped, " is not set");
    return;
  }
  ApplyPreset(*preset);
  Write(StoredKeys::GameSettingPreset, clamped);
  presetIndex = clamped;
}

void GameSettings::ApplyPreset(float index) { ApplyPreset(RoundHalfEven(index)); }

void GameSettings::ApplyPreset(const GameSettingPreset& p) {
  QualitySettings::VoxelShadowEnable = p.VoxelShadowEnable;
  QualitySettings::ObjectShadowEnable = p.ObjectShadowEnable;
  QualitySettings::ObjectReceiveShadowEnable = p.ObjectReceiveShadowEnable;
  QualitySettings::AllShadowEnable = p.AllShadowEnable;
  QualitySettings::VoxelPoolSize = p.VoxelPoolSize;
  QualitySettings::defaultSolverIterations = p.defaultSolverIterations;
  ApplySettingIngame();
}

void GameSettings::ApplySettingIngame() {
  SignalHub::OnSettingUpdate.Raise();
  Physics::defaultSolverIterations = QualitySettings::defaultSolverIterations;
}

void GameSettings::ApplyBGM(float value) {
  QualitySettings::bgmVolume = value / static_cast<float>(kVolumeSteps);
  Write(StoredKeys::BGMVolume, QualitySettings::bgmVolume);
  SignalHub::OnBGMVolumeChange.Raise();
}

void GameSettings::ApplySFX(float value) {
  QualitySettings::sfxVolume = value / static_cast<float>(kVolumeSteps);
  Write(StoredKeys::SFXVolume, QualitySettings::sfxVolume);
  ApplyEffectsVolume();
  SignalHub::OnSFXVolumeChange.Raise();
}

int GameSettings::VolumeToStep(float volume) {
  // In single precision on purpose: a stored 0.7f times 5 is exactly 3.5f and shows as step 4.
  const float scaled = volume * static_cast<float>(kVolumeSteps);
  return RoundHalfEven(scaled);
}

int GameSettings::ScaledRenderSize(int size) { return RoundHalfEven(size * kFirstStartRenderScale); }

void GameSettings::ResetGlobals() {
  QualitySettings::Reset();
  // What the first start changed outside the panel goes back too: a later first start (another
  // test, a restarted session) must not draw at the previous run's render scale.
  Screen::renderScale = 1.f;
  Screen::targetFrameRate = 30;
  Screen::keepAwake = false;
  Physics::defaultSolverIterations = 10;
  OriginalScreenWidth = OriginalScreenHeight = RenderWidth = RenderHeight = 0;
  instance_.Reset();
}

}  // namespace rb
