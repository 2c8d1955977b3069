#pragma once
// UI rectangles. Canvas space is measured in reference units with the origin at the bottom
// left of the canvas and +Y up (anchors (0,0) are the bottom-left corner of the parent);
// screen space is pixels with the origin at the top left, as InputEvent and UiDrawList use.
// A RectTransform sits next to the object's Transform and uses its local scale (x, y) and its
// local rotation about the pivot (the turn about z; a wheel, a tilted badge). Children inherit
// both. Rectangles (CanvasRect, ScreenRect) of a turned rectangle are the boxes around its
// corners; the corners, local <-> screen mappings, hit tests and drawing follow the turn.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb::ui {

class Canvas;

struct Rect {
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
  Rect Intersect(const Rect& o) const;
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.f, 0.f};
  glm::vec2 sizeDelta{100.f, 100.f};

  void Reflect(Fields& f) override;

  // Plain accessors (tweens drive these).
  glm::vec2 GetAnchoredPosition() const { return anchoredPosition; }
  void SetAnchoredPosition(glm::vec2 p) { anchoredPosition = p; }
  // Stretches to fill the parent (anchors 0..1, no size delta, centred pivot).
  void SetFill();

  // The rectangle's size in its own units and its local rect relative to the pivot.
  glm::vec2 size() const { return ComputeFrame().size; }
  Rect rect() const;
  // Sets the size along an axis (0 = x, 1 = y) keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // Canvas-space rectangle (reference units, y up).
  Rect CanvasRect() const;
  // Screen-space rectangle in pixels (top-left origin).
  Rect ScreenRect() const;
  // Screen-space corners of the (possibly turned) rectangle: its own bottom-left, top-left,
  // top-right and bottom-right.
  void GetWorldCorners(glm::vec2 out[4]) const;
  // The turn about z of this rectangle alone, degrees counter-clockwise on screen.
  float LocalAngle() const;
  bool ContainsScreenPoint(glm::vec2 screen) const;
  // Screen pixel <-> local point relative to the pivot (own units, y up).
  glm::vec2 ScreenToLocal(glm::vec2 screen) const;
  glm::vec2 LocalToScreen(glm::vec2 local) const;

  RectTransform* parentRect() const;
  // The root canvas above (or on) this object; null outside any canvas.
  Canvas* canvas() const;

  // Local-to-canvas mapping: canvas = origin + basis * local, local relative to the pivot.
  // `basis` carries the scales and turns of this rectangle and its parents; `scale` is the
  // scales alone (the size of one local unit along each axis), `rotated` whether any turn is in.
  struct Frame {
    glm::vec2 origin{0.f};
    glm::vec2 scale{1.f};
    glm::mat2 basis{1.f};
    bool rotated = false;
    glm::vec2 size{0.f};
    glm::vec2 pivot{0.5f};
    Canvas* canvas = nullptr;
  };
  Frame ComputeFrame() const;
  // This rectangle's frame given its parent's (walks that build frames top-down use this).
  Frame ChildFrame(const Frame& parent) const;
  static Rect CanvasRectOf(const Frame& f);
  static Rect ScreenRectOf(const Frame& f);
  // The frame with its turns taken out (same origin and scales): where the rectangle would be
  // drawn unturned. Drawing emits there and turns the vertices about the pivot.
  static Frame Unrotated(const Frame& f);
  // Screen-space corners in the order of GetWorldCorners.
  static void ScreenCornersOf(const Frame& f, glm::vec2 out[4]);
  // The screen-space linear map that turns the unrotated frame's pixels about its pivot into
  // the real ones: screen = pivot + m * (unrotatedScreen - pivot). Identity when not rotated
  // or when a scale is zero.
  static glm::mat2 ScreenTurn(const Frame& f);
  // The pivot in screen pixels.
  static glm::vec2 ScreenPivot(const Frame& f);
};

// Converts between canvas units and screen pixels of the given root canvas (null: 1:1).
glm::vec2 CanvasToScreen(const Canvas* c, glm::vec2 p);
glm::vec2 ScreenToCanvas(const Canvas* c, glm::vec2 p);

}  // namespace rb::ui
