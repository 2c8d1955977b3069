/*
 * Runs one room from Start to OnDestroy: it publishes itself as the static instance, through which
 * voxel hooks report broken cubes and hit points, and turns those reports into sounds and currency
 * drops. A drop gets a callback and pays out when that is invoked, through GiveCoin or GiveGem.
 * Reload and BackToMenu both go through LeaveTo, which hands the scene change to the presenter so
 * that it happens behind the loading panel. The step counter, events, presenter and instance are
 * static and outlive a single room.
 */
#include "game/gameflow/GameplayScene.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"
#include "game/common/Commons.h"
#include "game/common/StoredKeys.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/CameraController.h"
#include "game/gameflow/CurrencyDrop.h"
#include "game/gameflow/DestructProgress.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_FRESH_START(GameplayScene) {
  GameplayScene::ResetGlobals();
}

RB_COMPONENT(GameplayScene);

void GameplayScene::Reflect(Fields& f) {
  f("effectPools", effectPools);
  f("mainCamera", mainCamera);
  f("cameraController", cameraController);
  f("hideWhenViewMode", hideWhenViewMode);
  f("isViewMode", isViewMode);
  f("sfxSource", sfxSource);
  f("voxelSFX", voxelSFX);
  f("voxelSFXBig", voxelSFXBig);
  f("coinImage", coinImage);
  f("gemImage", gemImage);
  f("coinModel", coinModel);
  f("gemModel", gemModel);
  f("coinParticle", coinParticle);
  f("gemParticle", gemParticle);
  f("viewModeButton", viewModeButton);
  f("reloadButton", reloadButton);
  f("menuButton", menuButton);
  f("startGameTime", startGameTime);
  f("lastDropTime", lastDropTime);
  f("randomRewardCurrencyAdjust", randomRewardCurrencyAdjust);
}

void GameplayScene::ResetGlobals() {
  FrameCounter = 0;
  MaxFrame = 4;
  OnLooseGravityStep.Clear();
  OnViewModeChanged.Clear();
  presenter_ = nullptr;
  instance_.Reset();
}

void GameplayScene::SetPresenter(RoomPresenter* presenter) { presenter_ = presenter; }

RoomPresenter& GameplayScene::Presenter() {
  // Stands in while no presenter is installed, so callers can use the returned reference without a
  // null test.
  static RoomPresenter defaults;
  return presenter_ ? *presenter_ : defaults;
}

void GameplayScene::Start() {
  instance_ = Ref<GameplayScene>(this);
  fxPools.Make(effectPools, *this, "effectPools");
  Presenter().HideLoadingPanel();
  if (!mainCamera) mainCamera = Ref<Camera>(Camera::main());
  startGameTime = static_cast<int>(Time::time);
  DestructProgress::LastCalculateProgress = 0.f;
  // The first drop of a room waits up to 5 seconds on top of the fixed countdown; later ones wait
  // up to 3. This draw replaces whatever value was authored.
  randomRewardCurrencyAdjust = Random::Range(0.f, 5.f);
  ServiceManager::ShowBanner();
  if (auto* b = viewModeButton.Get()) b->onClick.Add(this, &GameplayScene::ViewModeToggle);
  if (auto* b = reloadButton.Get()) b->onClick.Add(this, &GameplayScene::Reload);
  if (auto* b = menuButton.Get()) b->onClick.Add(this, &GameplayScene::BackToMenu);
}

void GameplayScene::FixedUpdate() {
  // With MaxFrame at 4 the counter passes 1, 2, 3 and 4 quietly; the fifth step makes it 5, which
  // resets it and raises the event.
  if (++FrameCounter > MaxFrame) {
    FrameCounter = 0;
    OnLooseGravityStep.Raise();
  }
}

void GameplayScene::OnDestroy() {
  // However the room is left, report how long it was played and how far it got.
  const Scene* scene = gameObject().scene();
  std::string map = scene ? scene->name : Engine::Get().activeScene().name;
  // The last calculated progress is reported, not Progress(): LeaveTo has already cleared the
  // voxel counters by the time it asks for the next scene, so a fresh calculation would give 0.
  ServiceManager::TryLog("out_event", {AnalyticsParam("time", static_cast<int>(Time::time - static_cast<float>(startGameTime))),
                                       AnalyticsParam("progress", DestructProgress::LastCalculateProgress),
                                       AnalyticsParam("map", map),
                                       AnalyticsParam("preset", Read(StoredKeys::GameSettingPreset))});
  if (auto* b = viewModeButton.Get()) b->onClick.Remove(this, &GameplayScene::ViewModeToggle);
  if (auto* b = reloadButton.Get()) b->onClick.Remove(this, &GameplayScene::Reload);
  if (auto* b = menuButton.Get()) b->onClick.Remove(this, &GameplayScene::BackToMenu);
  // The next room may have published itself already; its reference must not be wiped by the one
  // that is leaving.
  if (instance_.Get() == this) instance_.Reset();
}

void GameplayScene::OnEnable() {
  // Bound on enable and released in OnDisable, so a disabled room does not react to Back.
  if (auto* screens = ui::ScreenStack::Current()) screens->onBackUnhandled.Add(this, &GameplayScene::BackToMenu);
}

void GameplayScene::OnDisable() {
  if (auto* screens = ui::ScreenStack::Current()) screens->onBackUnhandled.Remove(this, &GameplayScene::BackToMenu);
}

void GameplayScene::PlaySfx(const std::shared_ptr<AudioClip>& clip, float volume) {
  // PickClip returns null for an empty list, and that ends here in silence.
  if (!clip) return;
  if (Presenter().PlaySfx(clip, volume)) return;
  if (auto* src = sfxSource.Get()) src->PlayOneShot(clip, volume);
}

void GameplayScene::StopSfx() {
  if (auto* src = sfxSource.Get()) src->Stop();
}

void GameplayScene::ViewModeChange(bool isView) {
  // Set before the event is raised, so a listener that reads the flag sees the new mode.
  isViewMode = isView;
  if (auto* cc = cameraController.Get()) cc->gameObject().SetActive(isView);
  for (auto& obj : hideWhenViewMode)
    if (auto* g = obj.Get()) g->SetActive(!isView);
  OnViewModeChanged.Raise(isView);
}

void GameplayScene::Reload() { LeaveTo(Engine::Get().activeScene().buildIndex); }

void GameplayScene::BackToMenu() { LeaveTo(0); }

void GameplayScene::LeaveTo(int buildIndex) {
  // The presenter decides when this runs, so it captures the index by value and uses nothing of
  // the room itself.
  auto load = [buildIndex] {
    // The next scene counts its own voxels from zero.
    DestructProgress::ClearCounters();
    Engine::Get().scenes().LoadScene(buildIndex);
  };
  Presenter().ShowLoadingPanel(load);
}

GameplayScene::BreakSounds GameplayScene::BreakSoundsFor(int count) {
  if (count < 10) return {};
  // One sound per ten voxels, at most four of them small; from 50 voxels on a big one is added. A
  // batch of 9 is silent, 10 gives one small sound, 45 gives four, and 50 gives n = 5, which means
  // four small and the big one.
  int n = std::max(1, std::min(count / 10, 7));
  BreakSounds s;
  s.small = std::min(n, 4);
  s.big = n > 4;
  return s;
}

std::shared_ptr<AudioClip> GameplayScene::PickClip(const std::vector<AssetRef<AudioClip>>& clips) const {
  if (clips.empty()) return nullptr;
  // The upper bound of the integer draw is exclusive, so the index stays inside the list.
  return clips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clips.size())))].ptr;
}

void GameplayScene::OnVoxelBreak(int count) {
  BreakSounds s = BreakSoundsFor(count);
  for (int i = 0; i < s.small; ++i) {
    auto clip = PickClip(voxelSFX);
    if (i == 0) {
      PlaySfx(clip);
      continue;
    }
    // The small sounds are spread out: four of them start at 0, 0.05, 0.10 and 0.15 seconds. The
    // clip is chosen now and held by the callback.
    Commons::SetTimeout(this, [this, clip] { PlaySfx(clip); }, 0.05f * static_cast<float>(i));
  }
  // Starts in this same call, together with the first small sound and ahead of the delayed ones.
  if (s.big) PlaySfx(PickClip(voxelSFXBig));
}

int GameplayScene::CoinReward(float secondsSinceDrop, int r) {
  // The waiting time counts one coin per second up to maxCoinOnDrop, then the draw adds a bonus:
  // 25 for 15 draws in 100, 15 for 5, 10 for 79 and nothing for r = 99. Twelve seconds with r = 50
  // pays 8 + 10 = 18.
  int t = std::min(RoundHalfEven(secondsSinceDrop), maxCoinOnDrop);
  if (r < 15) return t + 25;
  if (r < 20) return t + 15;
  if (r < 99) return t + 10;
  return t;
}

glm::vec2 GameplayScene::ScreenPositionOf(const ui::RectTransform* widget) {
  if (!widget) return {0.f, 0.f};
  return widget->ScreenRect().center();
}

glm::vec2 GameplayScene::GetCoinTextWorldPosition() const { return ScreenPositionOf(coinImage.Get()); }
glm::vec2 GameplayScene::GetGemTextWorldPosition() const { return ScreenPositionOf(gemImage.Get()); }

void GameplayScene::CreateRewardAtPosition(const glm::vec3& position) {
  float now = Time::time;
  // With the latest drop at 10 s and an adjustment of 1.5, batches up to and including 14.5 s
  // bring nothing.
  if (!(now > lastDropTime + rewardCurrencyCountDown + randomRewardCurrencyAdjust)) return;
  bool gem = Random::Range(0, 100) < 2;
  const AssetRef<Template>& templ = gem ? gemModel : coinModel;
  if (!templ) {
    Diagnostics::Report(*this, gem ? "gemModel" : "coinModel", "no template, no drop");
  } else {
    GameObject* obj = Instantiate(*templ, position, glm::quat(1.f, 0.f, 0.f, 0.f), &transform());
    auto* drop = obj ? obj->GetComponent<CurrencyDrop>() : nullptr;
    if (!drop) {
      Log::Error("GameplayScene \"", gameObject().name, "\": template \"", templ.path, "\" has no CurrencyDrop");
      if (obj) Destroy(obj);
    } else {
      // The drop may pay out after the room is gone; the reference then yields null and no
      // currency is given.
      Ref<GameplayScene> self(this);
      auto reward = [self, gem] {
        if (auto* s = self.Get()) gem ? s->GiveGem() : s->GiveCoin();
      };
      drop->Init(reward, gem ? GetGemTextWorldPosition() : GetCoinTextWorldPosition());
      ++dropsCreated_;
    }
  }
  // The wait starts over even when no drop could be made, so a missing template is reported once
  // per countdown and not for every batch.
  lastDropTime = now;
  randomRewardCurrencyAdjust = Random::Range(0.f, 3.f);
}

namespace {
void PlayEffect(GameObject* effect) {
  if (!effect) return;
  effect->SetActive(true);
  if (auto* ps = effect->GetComponent<ParticleSystem>()) ps->Play();
}
}  // namespace

void GameplayScene::GiveGem() {
  PlayEffect(gemParticle.Get());
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, 2);
}

void GameplayScene::GiveCoin() {
  PlayEffect(coinParticle.Get());
  // Measured from the latest drop, which need not be the one arriving: if another has been created
  // meanwhile, the time counts from that one.
  int coins = CoinReward(Time::time - lastDropTime, Random::Range(0, 100));
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, coins);
  // A running total of coins earned in rooms, kept apart from the balance changed above.
  Write(StoredKeys::CoinsFromPlaying, Read(StoredKeys::CoinsFromPlaying) + coins);
}

}  // namespace rb
