/*
 * Keeps the running voxel counts of a room and shows the destroyed share as an animated bar and
 * label. The counts are static, so code without a component can report through Destruct, which
 * raises OnDestruct; the component in the scene subscribes in Start and reacts in HandleDestruct.
 * That handler also triggers the room offer at 25% and logs the play time once past 95%.
 */
#include "game/gameflow/DestructProgress.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/gameflow/ChangeRoomPanel.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_FRESH_START(DestructProgress) {
  DestructProgress::ResetGlobals();
  DestructProgress::OnDestruct.Clear();
}

RB_COMPONENT(DestructProgress);

void DestructProgress::Destruct(int voxel) {
  DestroyedVoxel += voxel;
  // Holds the size of the latest hit alone, and is set before the event so that listeners can read
  // it.
  CachingDestroyedVoxel = voxel;
  OnDestruct.Raise();
}

// Divides both counts alike, so the share stays the same apart from integer truncation: 250 of
// 1000 reduced by 3 becomes 83 of 333, about 24.9%.
void DestructProgress::ReduceBy(int divider) {
  if (divider < 1) return;
  TotalVoxel /= divider;
  DestroyedVoxel /= divider;
}

void DestructProgress::ClearCounters() {
  TotalVoxel = 0;
  DestroyedVoxel = 0;
}

void DestructProgress::ResetGlobals() {
  ClearCounters();
  CachingDestroyedVoxel = 0;
  LastCalculateProgress = 0.f;
}

float DestructProgress::Progress() {
  if (TotalVoxel <= 0) return 0.f;  // nothing built yet: no progress rather than a division by zero
  return std::clamp(static_cast<float>(DestroyedVoxel) / static_cast<float>(TotalVoxel), 0.f, 1.f);
}

std::string DestructProgress::FormatPercent(float p) {
  std::ostringstream s;  // the global locale gives the player's decimal separator
  s << std::fixed << std::setprecision(1) << (p * 100.f) << "%";
  return s.str();
}

void DestructProgress::Reflect(Fields& f) {
  f("ChangeRoomPanel", ChangeRoomPanel);
  f("didShowChangeRoomPanel", didShowChangeRoomPanel);
  f("progressBar", progressBar);
  f("canvasGroup", canvasGroup);
  f("text", text);
  f("startTime", startTime);
}

void DestructProgress::Start() {
  SetOpacity(0.f);
  SetFill(0.f);
  startTime = Time::time;
  OnDestruct.Add(this, &DestructProgress::HandleDestruct);
  subscribed_ = true;
}

// OnDestruct outlives the component, so a handler left in it would be called on a destroyed
// object.
void DestructProgress::OnDestroy() {
  if (subscribed_) OnDestruct.Remove(this, &DestructProgress::HandleDestruct);
  subscribed_ = false;
}

void DestructProgress::SetOpacity(float a) {
  opacity_ = a;
  if (auto* g = canvasGroup.Get()) g->SetAlpha(a);
}
void DestructProgress::SetFill(float f) {
  fill_ = f;
  if (auto* bar = progressBar.Get()) bar->SetFillAmount(f);
}
void DestructProgress::SetLabel(std::string s) {
  label_ = std::move(s);
  if (auto* t = text.Get()) t->SetText(label_);
}

void DestructProgress::HandleDestruct() {
  // The bar appears with the first destruction.
  if (opacity_ <= 0.f) {
    // Just above zero, so another destruction before the fade has moved does not start a second
    // fade.
    SetOpacity(0.01f);
    DOFade([this] { return opacity_; }, [this](float a) { SetOpacity(a); }, 0.85f, 0.5f).SetTarget(this);
  }
  // Stops the previous animation first, or two tweens would write fill_ at once; the new one
  // continues from the fill now shown.
  fillTween_.Kill();
  float p = Progress();
  if (p >= 0.25f && !didShowChangeRoomPanel) {
    didShowChangeRoomPanel = true;
    if (auto* panel = ChangeRoomPanel.Get()) panel->Setup();
  }
  // A zero share is not stored, so the last real progress stays readable after the counters are
  // cleared.
  if (p != 0.f) LastCalculateProgress = p;
  fillTween_ = DOFillAmount([this] { return fill_; }, [this](float v) { SetFill(v); }, p, 0.5f)
                   .SetTarget(this)
                   .OnUpdate([this] { SetLabel(FormatPercent(fill_)); })
                   .OnComplete([this, p] { SetLabel(FormatPercent(p)); });
  // Sent once per room; a room that starts at game time 0 counts too (-1 marks "sent").
  if (p > 0.95f && startTime >= 0.f) {
    const Scene* scene = gameObject().scene();
    std::string map = scene ? scene->name : Engine::Get().activeScene().name;
    ServiceManager::TryLog("playtime", {AnalyticsParam("value", RoundHalfEven(Time::time - startTime)),
                                        AnalyticsParam("map", map)});
    startTime = -1.f;
  }
}

}  // namespace rb
