#pragma once
// The room's destruction counters and the progress bar. The counters are static and shared by
// the whole process: every voxel object adds its voxel count to TotalVoxel when its model loads,
// and every destruction batch goes through Destruct(), which raises OnDestruct. Whoever shows a
// new room clears them first, so each room counts from zero.
//
// The component shows the bar: it appears (fades in) with the first destruction, fills to the
// progress with a label such as "25.0%", offers another room once a quarter is destroyed and
// sends "playtime" the first time the room passes 95 %.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace rb {

class ChangeRoomPanel;
namespace ui {
class CanvasGroup;
class Image;
class Text;
}  // namespace ui

class DestructProgress : public Component {
 public:
  static inline int TotalVoxel = 0;
  static inline int DestroyedVoxel = 0;
  static inline int CachingDestroyedVoxel = 0;  // size of the latest batch
  static inline float LastCalculateProgress = 0.f;
  static inline Event<> OnDestruct;

  static void Destruct(int voxel);
  // The balloon room shrinks both counters (integer division); a divider below 1 is ignored.
  static void ReduceBy(int divider);
  // Both counters back to zero (a new room is about to load).
  static void ClearCounters();
  // Every static of the bar back to a fresh run of the program (counters, last progress).
  static void ResetGlobals();
  // Destroyed / total, 0 while nothing is counted, never above 1.
  static float Progress();

  // Authored.
  Ref<rb::ChangeRoomPanel> ChangeRoomPanel;
  bool didShowChangeRoomPanel = false;
  Ref<ui::Image> progressBar;        // filled image
  Ref<ui::CanvasGroup> canvasGroup;  // fades the bar
  Ref<ui::Text> text;                // percentage label
  float startTime = 0.f;        // -1 once the play time was reported

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  // What the bar shows now (widgets mirror these).
  float barOpacity() const { return opacity_; }
  float barFill() const { return fill_; }
  const std::string& label() const { return label_; }

  // p * 100 with one decimal in the current number format, then "%".
  static std::string FormatPercent(float p);

 private:
  void HandleDestruct();
  void SetOpacity(float a);
  void SetFill(float f);
  void SetLabel(std::string s);

  float opacity_ = 0.f;
  float fill_ = 0.f;
  std::string label_;
  Tween fillTween_;
  bool subscribed_ = false;
};

}  // namespace rb
