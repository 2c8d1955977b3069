#pragma once
// The overlay that covers every scene change: it fades in over the screen (blocking input),
// runs the caller's load once it covers everything, shows a progress bar while the next scene
// gets ready, gives an interstitial its chance, and fades out when the next scene calls Hide.
// One panel lives for the whole run: it comes with the first scene and survives scene loads.
#include <functional>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/common/Singleton.h"
#include "game/gameflow/GameplayScene.h"

namespace rb {

namespace ui {
class CanvasGroup;
class Image;
}  // namespace ui

class LoadingPanel : public Singleton<LoadingPanel> {
 public:
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kBarSeconds = 0.2f;

  // Authored: the overlay's opacity group (its object is the overlay) and the bar's fill.
  Ref<ui::CanvasGroup> canvasGroup;
  Ref<ui::Image> progressBar;
  // The highest progress shown since the last Show.
  float currentProgress = 0.f;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;

  // Covers the screen, then runs onShown (once, at the end of the fade; a later Show or a Hide
  // before then replaces it).
  void Show(std::function<void()> onShown = {});
  // Fills the bar and fades the overlay out; the overlay deactivates when the fade ends.
  void Hide();
  // Moves the bar forward to p (a lower p than already shown is ignored).
  void SetProgress(float p);

  // The overlay is up (from Show until the end of Hide's fade).
  bool IsShown() const;
  // The overlay fully covers the screen.
  bool IsCovering() const;
  float opacity() const;
  float barFill() const;

 private:
  void SetOpacity(float a);
  void SetFill(float f);
  void AnimateBar(float to, float delay);

  Tween fade_;
  Tween bar_;
};

// The room controller's screens as the game has them: scene changes go behind the loading panel
// (straight on when there is none).
class LoadingPanelPresenter : public RoomPresenter {
 public:
  void ShowLoadingPanel(std::function<void()> whenCovered) override;
  void HideLoadingPanel() override;
};

}  // namespace rb
