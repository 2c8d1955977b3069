/*
 * Works out how large a canvas unit is on the current screen and combines group settings up the
 * transform tree. Enabled canvases are held in one static list, filled by OnEnable and emptied by
 * OnDisable or the destructor. ScaleFactor feeds SizeInUnits, while the CanvasGroup queries start
 * at the given object and climb its parents afresh on every call, so nothing is cached between
 * calls.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRegister.h"

namespace rb::ui {

RB_UI_COMPONENT(Canvas);
RB_UI_COMPONENT(CanvasGroup);
RB_UI_COMPONENT(Mask);

const std::vector<std::string>& EnumNames(Canvas::ScaleMode*) {
  static const std::vector<std::string> n{"ConstantPixelSize", "ScaleWithScreenSize"};
  return n;
}

namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}
}  // namespace

void Canvas::Reflect(Fields& f) {
  f("uiScaleMode", uiScaleMode)("referenceResolution", referenceResolution)("matchWidthOrHeight", matchWidthOrHeight)(
      "scaleFactor", scaleFactor)("sortingOrder", sortingOrder);
}

void Canvas::OnEnable() {
  // Every canvas needs a rectangle; add one so authored scenes may leave it out.
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  // Adding at the back is what gives All() its enable order.
  Registry().push_back(this);
}

void Canvas::OnDisable() { std::erase(Registry(), this); }
// Erases again in case the canvas dies while still listed; if OnDisable already removed it, this
// does nothing.
Canvas::~Canvas() { std::erase(Registry(), this); }

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

float Canvas::ScaleFactor() const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.f ? scaleFactor : 1.f;
  // The lower bounds of 1 keep both logarithms finite when a screen or reference size is zero.
  float w = static_cast<float>(std::max(Screen::width, 1));
  float h = static_cast<float>(std::max(Screen::height, 1));
  float rw = std::max(referenceResolution.x, 1.f), rh = std::max(referenceResolution.y, 1.f);
  float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  // Blending logarithms gives a geometric mean: 3840x1080 against 1920x1080 with a match of 0.5
  // gives 2^(1 * 0.5 + 0 * 0.5), about 1.41.
  float logScale = std::log2(w / rw) * (1.f - m) + std::log2(h / rh) * m;
  return std::exp2(logScale);
}

glm::vec2 Canvas::SizeInUnits() const {
  float s = ScaleFactor();
  return glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)) / s;
}

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

void CanvasGroup::Reflect(Fields& f) {
  f("alpha", alpha)("interactable", interactable)("blocksRaycasts", blocksRaycasts)(
      "ignoreParentGroups", ignoreParentGroups);
}

float CanvasGroup::EffectiveAlpha(const GameObject& g) {
  float a = 1.f;
  for (const Transform* t = &g.transform(); t; t = t->parent()) {
    CanvasGroup* cg = t->gameObject().GetComponent<CanvasGroup>();
    // A disabled group is passed over entirely, so its ignoreParentGroups does not stop the climb
    // either.
    if (!cg || !cg->enabled()) continue;
    a *= std::clamp(cg->alpha, 0.f, 1.f);
    if (cg->ignoreParentGroups) break;
  }
  return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->parent()) {
    CanvasGroup* cg = t->gameObject().GetComponent<CanvasGroup>();
    if (!cg || !cg->enabled()) continue;
    // The group's own flag is tested before ignoreParentGroups, which cuts off only the groups
    // above it.
    if (!cg->interactable) return false;
    if (cg->ignoreParentGroups) break;
  }
  return true;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->parent()) {
    CanvasGroup* cg = t->gameObject().GetComponent<CanvasGroup>();
    if (!cg || !cg->enabled()) continue;
    if (!cg->blocksRaycasts) return false;
    if (cg->ignoreParentGroups) break;
  }
  return true;
}

void Mask::Reflect(Fields& f) { f("showMaskGraphic", showMaskGraphic); }

}  // namespace rb::ui
