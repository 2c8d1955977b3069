/*
 * Turns anchors, pivot, offsets and local scale into rectangles in canvas units and screen pixels.
 * Each query derives a Frame by recursing to the root and applying ChildFrame on the way back
 * down, then maps that frame's corners to canvas and screen space. Nothing is cached, so field
 * changes show at the next call, at a cost that grows with depth; walks over a whole tree should
 * pass frames down through ChildFrame instead.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRegister.h"

namespace rb::ui {

RB_UI_COMPONENT(RectTransform);

// Rectangles that do not overlap give a zero-size result instead of an inverted one: 0..10 with
// 20..30 becomes 20..20.
Rect Rect::Intersect(const Rect& o) const {
  Rect r{glm::max(min, o.min), glm::min(max, o.max)};
  r.max = glm::max(r.max, r.min);
  return r;
}

void RectTransform::Reflect(Fields& f) {
  f("anchorMin", anchorMin)("anchorMax", anchorMax)("pivot", pivot)("anchoredPosition", anchoredPosition)(
      "sizeDelta", sizeDelta);
}

void RectTransform::SetFill() {
  anchorMin = {0.f, 0.f};
  anchorMax = {1.f, 1.f};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0.f, 0.f};
  sizeDelta = {0.f, 0.f};
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// Walks to the top without stopping at the first match, so the outermost canvas wins when canvases
// are nested.
Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
  return found;
}

// A root takes its size from the canvas or screen and puts its origin at the bottom left; its own
// anchors, sizeDelta and scale are not used.
RectTransform::Frame RectTransform::ComputeFrame() const {
  RectTransform* parent = parentRect();
  if (!parent) {
    // A root: a canvas covers the screen; a stray rect uses the screen in pixels.
    Frame fr;
    fr.canvas = gameObject().GetComponent<Canvas>();
    fr.pivot = {0.f, 0.f};
    fr.size = fr.canvas ? fr.canvas->SizeInUnits()
                        : glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
    return fr;
  }
  return ChildFrame(parent->ComputeFrame());
}

// In a 200x100 parent with a centred pivot, the corner pmin is (-100,-50). A child anchored at
// (0,1) with sizeDelta (50,20) and anchoredPosition (35,-20) has its pivot at (-65,30) in the
// parent. The child's own scale affects its contents and extent, but not where its pivot lands.
RectTransform::Frame RectTransform::ChildFrame(const Frame& p) const {
  glm::vec2 pmin = -p.pivot * p.size;
  glm::vec2 aMin = pmin + anchorMin * p.size;
  glm::vec2 aMax = pmin + anchorMax * p.size;
  Frame fr;
  fr.canvas = p.canvas;
  fr.pivot = pivot;
  fr.size = (anchorMax - anchorMin) * p.size + sizeDelta;
  glm::vec2 pivotInParent = aMin + (aMax - aMin) * pivot + anchoredPosition;
  fr.origin = p.origin + p.scale * pivotInParent;
  glm::vec3 s = transform().localScale();
  fr.scale = p.scale * glm::vec2(s.x, s.y);
  return fr;
}

Rect RectTransform::rect() const {
  Frame fr = ComputeFrame();
  return {-fr.pivot * fr.size, (1.f - fr.pivot) * fr.size};
}

// Solves the size formula in ChildFrame for sizeDelta. With anchors 0..1 in a parent 300 wide, a
// size of 200 needs a sizeDelta of -100.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float s) {
  RectTransform* parent = parentRect();
  glm::vec2 psize = parent ? parent->size() : glm::vec2(0.f);
  int a = axis ? 1 : 0;
  sizeDelta[a] = s - (anchorMax[a] - anchorMin[a]) * psize[a];
}

Rect RectTransform::CanvasRect() const { return CanvasRectOf(ComputeFrame()); }

Rect RectTransform::CanvasRectOf(const Frame& fr) {
  glm::vec2 a = fr.origin + fr.scale * (-fr.pivot * fr.size);
  glm::vec2 b = fr.origin + fr.scale * ((1.f - fr.pivot) * fr.size);
  // A negative scale swaps the corners, so they are sorted again to keep min below max.
  return {glm::min(a, b), glm::max(a, b)};
}

// With a screen height of 600 and a scale factor of 2, canvas (10,20) becomes pixel (20,560).
glm::vec2 CanvasToScreen(const Canvas* c, glm::vec2 p) {
  float s = c ? c->ScaleFactor() : 1.f;
  return {p.x * s, static_cast<float>(Screen::height) - p.y * s};
}

glm::vec2 ScreenToCanvas(const Canvas* c, glm::vec2 p) {
  float s = c ? c->ScaleFactor() : 1.f;
  if (s <= 0.f) s = 1.f;
  return {p.x / s, (static_cast<float>(Screen::height) - p.y) / s};
}

Rect RectTransform::ScreenRect() const { return ScreenRectOf(ComputeFrame()); }

Rect RectTransform::ScreenRectOf(const Frame& fr) {
  Canvas* c = fr.canvas;
  Rect r = CanvasRectOf(fr);
  glm::vec2 a = CanvasToScreen(c, r.min), b = CanvasToScreen(c, r.max);
  // The y flip swaps top and bottom, so min and max must be picked again.
  return {glm::min(a, b), glm::max(a, b)};
}

void RectTransform::GetWorldCorners(glm::vec2 out[4]) const {
  Rect r = ScreenRect();
  out[0] = {r.min.x, r.max.y};
  out[1] = {r.min.x, r.min.y};
  out[2] = {r.max.x, r.min.y};
  out[3] = {r.max.x, r.max.y};
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const { return ScreenRect().Contains(screen); }

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 screen) const {
  Frame fr = ComputeFrame();
  glm::vec2 c = ScreenToCanvas(canvas(), screen);
  glm::vec2 s = fr.scale;
  // A zero scale has no inverse; a tiny one keeps the division finite.
  if (s.x == 0.f) s.x = 1e-6f;
  if (s.y == 0.f) s.y = 1e-6f;
  return (c - fr.origin) / s;
}

glm::vec2 RectTransform::LocalToScreen(glm::vec2 local) const {
  Frame fr = ComputeFrame();
  return CanvasToScreen(canvas(), fr.origin + fr.scale * local);
}

}  // namespace rb::ui
