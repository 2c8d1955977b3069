/*
 * Drives the overlay with two separate tweens, one for the group's opacity and one for the bar's
 * fill. Show hangs the caller's callback on the end of the fade in, SetProgress then moves the
 * bar, and Hide fills it and fades back out. A missing group or bar is tolerated: the setters do
 * nothing and the getters give 0. The presenter forwards to the one instance, or runs the callback
 * directly when there is none.
 */
#include "game/gameflow/LoadingPanel.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/gameflow/DestructProgress.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_COMPONENT(LoadingPanel);

void LoadingPanel::Reflect(Fields& f) {
  f("canvasGroup", canvasGroup);
  f("progressBar", progressBar);
  f("currentProgress", currentProgress);
}

void LoadingPanel::Awake() { ClaimInstance(); }

void LoadingPanel::Start() {
  // A duplicate that did not become the instance leaves its overlay as it is.
  if (Instance() != this) return;
  // Nothing is loading when the panel first appears.
  if (auto* g = canvasGroup.Get()) {
    g->gameObject().SetActive(false);
    g->blocksRaycasts = false;
  }
}

float LoadingPanel::opacity() const {
  const auto* g = canvasGroup.Get();
  return g ? g->GetAlpha() : 0.f;
}

float LoadingPanel::barFill() const {
  const auto* bar = progressBar.Get();
  return bar ? bar->GetFillAmount() : 0.f;
}

bool LoadingPanel::IsShown() const {
  const auto* g = canvasGroup.Get();
  return g && g->gameObject().activeSelf();
}

bool LoadingPanel::IsCovering() const { return IsShown() && opacity() >= 1.f; }

void LoadingPanel::SetOpacity(float a) {
  if (auto* g = canvasGroup.Get()) g->SetAlpha(a);
}

void LoadingPanel::SetFill(float f) {
  if (auto* bar = progressBar.Get()) bar->SetFillAmount(f);
}

void LoadingPanel::AnimateBar(float to, float delay) {
  // Without the kill, the old tween and the new one would both write the fill.
  bar_.Kill();
  bar_ = DOFillAmount([this] { return barFill(); }, [this](float v) { SetFill(v); }, to, kBarSeconds)
             .SetDelay(delay)
             .SetTarget(this);
}

void LoadingPanel::Show(std::function<void()> onShown) {
  // The next scene counts its own voxels from zero.
  DestructProgress::ClearCounters();
  // Hide leaves this at 1, so without the reset SetProgress would refuse everything below 1 during
  // the next load.
  currentProgress = 0.f;
  ui::CanvasGroup* group = canvasGroup.Get();
  if (group) {
    group->gameObject().SetActive(true);
    group->blocksRaycasts = true;
  }
  fade_.Kill();
  auto covered = [onShown = std::move(onShown)] {
    if (onShown) onShown();
  };
  if (group)
    fade_ = DOFade([this] { return opacity(); }, [this](float a) { SetOpacity(a); }, 1.f, kFadeSeconds)
                .SetTarget(this)
                .OnComplete(covered);
  else covered();  // nothing to fade: the load goes ahead at once
  // The bar starts empty and jumps part of the way, so the player sees something move.
  bar_.Kill();
  SetFill(0.f);
  // This jump does not touch currentProgress, so even a small SetProgress still takes over the
  // bar.
  AnimateBar(Random::Range(0.1f, 0.8f), 0.1f);
  ServiceManager::ShowInter();
}

void LoadingPanel::Hide() {
  SetProgress(1.f);
  fade_.Kill();
  ui::CanvasGroup* group = canvasGroup.Get();
  if (!group) return;
  // Input passes through from the start of the fade out, not from its end.
  group->blocksRaycasts = false;
  fade_ = DOFade([this] { return opacity(); }, [this](float a) { SetOpacity(a); }, 0.f, kFadeSeconds)
              .SetTarget(this)
              .OnComplete([this] {
                if (auto* g = canvasGroup.Get()) g->gameObject().SetActive(false);
              });
}

void LoadingPanel::SetProgress(float p) {
  // After 0.6, a call with 0.4 is dropped, while a second 0.6 passes and restarts the tween.
  if (p < currentProgress) return;
  currentProgress = p;
  AnimateBar(std::clamp(p, 0.f, 1.f), 0.f);
}

void LoadingPanelPresenter::ShowLoadingPanel(std::function<void()> whenCovered) {
  if (LoadingPanel* panel = LoadingPanel::Instance()) panel->Show(std::move(whenCovered));
  else if (whenCovered) whenCovered();
}

void LoadingPanelPresenter::HideLoadingPanel() {
  if (LoadingPanel* panel = LoadingPanel::Instance()) panel->Hide();
}

}  // namespace rb
