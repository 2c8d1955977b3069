#pragma once
// The root of a UI tree, opacity groups and clipping masks.
//
// A screen-space Canvas covers the whole screen. With ScaleWithScreenSize it is laid out at a
// reference resolution (1920x1080 by default) and scaled by
//   scale = 2^lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight)
// so 0 matches the width, 1 the height, and any aspect ratio keeps the layout usable.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb::ui {

class Canvas : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  glm::vec2 referenceResolution{1920.f, 1080.f};
  float matchWidthOrHeight = 0.f;
  float scaleFactor = 1.f;  // the scale in ConstantPixelSize mode
  int sortingOrder = 0;     // higher draws later (on top) and is hit first

  ~Canvas() override;
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // Pixels per canvas unit for the current screen.
  float ScaleFactor() const;
  // The canvas size in canvas units.
  glm::vec2 SizeInUnits() const;
  bool isRootCanvas() const;

  // Enabled canvases (any depth), in enable order.
  static const std::vector<Canvas*>& All();
};

// Multiplies the opacity of everything under it; can make it non-interactable or let pointer
// presses pass through. Nested groups multiply unless a group ignores its parents.
class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Reflect(Fields& f) override;
  float GetAlpha() const { return alpha; }
  void SetAlpha(float a) { alpha = a; }

  // The combined state of the groups on and above an object.
  static float EffectiveAlpha(const GameObject& g);
  static bool EffectiveInteractable(const GameObject& g);
  static bool EffectiveBlocksRaycasts(const GameObject& g);
};

// Clips drawing and hit testing of the children to this object's rectangle (scissor).
class Mask : public Component {
 public:
  bool showMaskGraphic = true;
  void Reflect(Fields& f) override;
};

}  // namespace rb::ui
