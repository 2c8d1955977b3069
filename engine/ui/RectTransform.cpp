/*
 * Works out where UI rectangles lie on the canvas and on the screen. Queries such as rect,
 * CanvasRect and ScreenRect start from ComputeFrame, which climbs the parent rectangles
 * recursively to a root and applies ChildFrame on the way back down. Frames are not cached here,
 * so a changed field counts at the next query, and the cost grows with depth. The static functions
 * take a finished frame, so a top-down walk can reuse the parent's. Canvas space has y up and
 * screen space y down, so conversions between them flip y and swap which edge is the minimum.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRegister.h"

namespace rb::ui {

RB_UI_COMPONENT(RectTransform);

Rect Rect::Intersect(const Rect& o) const {
  Rect r{glm::max(min, o.min), glm::min(max, o.max)};
  // Disjoint inputs leave max below min; x ranges 0..10 and 20..30 give min 20 and max 10, raised
  // here to 20. The size is therefore zero, not negative.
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

// Looks one level up only, so a parent object without a RectTransform makes this rectangle a root
// for ComputeFrame.
RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
  // The walk does not stop at the first match: later finds overwrite earlier ones, so with nested
  // canvases the outermost wins.
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
  return found;
}

RectTransform::Frame RectTransform::ComputeFrame() const {
  RectTransform* parent = parentRect();
  if (!parent) {
    // A root: a canvas covers the screen; a stray rect uses the screen in pixels.
    Frame fr;
    fr.canvas = gameObject().GetComponent<Canvas>();
    // Pivot and origin both at zero put the root's local origin at its bottom-left corner, the
    // origin of canvas space.
    fr.pivot = {0.f, 0.f};
    fr.size = fr.canvas ? fr.canvas->SizeInUnits()
                        : glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
    return fr;
  }
  return ChildFrame(parent->ComputeFrame());
}

RectTransform::Frame RectTransform::ChildFrame(const Frame& p) const {
  // The parent's lower corner relative to its pivot. For a parent 200 wide with pivot 0.5 it is
  // -100; anchors 0 and 1 then land at -100 and 100, and a sizeDelta of -20 gives a width of 180.
  glm::vec2 pmin = -p.pivot * p.size;
  glm::vec2 aMin = pmin + anchorMin * p.size;
  glm::vec2 aMax = pmin + anchorMax * p.size;
  Frame fr;
  fr.canvas = p.canvas;
  fr.pivot = pivot;
  fr.size = (anchorMax - anchorMin) * p.size + sizeDelta;
  glm::vec2 pivotInParent = aMin + (aMax - aMin) * pivot + anchoredPosition;
  // Only the parent's basis moves the pivot. This rectangle's own scale and turn act about the
  // pivot and leave it in place.
  fr.origin = p.origin + p.basis * pivotInParent;
  glm::vec3 s = transform().localScale();
  fr.scale = p.scale * glm::vec2(s.x, s.y);
  // The object's rotation seen from the canvas: where its x and y axes point in the plane.
  const glm::quat& q = transform().localRotation();
  glm::vec3 ax = q * glm::vec3(1.f, 0.f, 0.f), ay = q * glm::vec3(0.f, 1.f, 0.f);
  glm::mat2 turn{glm::vec2(ax), glm::vec2(ay)};
  // Rounding noise in the off-diagonals does not count as a turn. A half turn also has them near
  // zero, so negative diagonals are tested as well.
  bool turned = std::abs(turn[0][1]) > 1e-6f || std::abs(turn[1][0]) > 1e-6f || turn[0][0] < 0.f || turn[1][1] < 0.f;
  fr.rotated = p.rotated || turned;
  // Read right to left: own scale, own turn, then the parent's mapping. Using an exact identity
  // when unturned keeps the basis diagonal, which lets CanvasRectOf get by with two corners.
  fr.basis = p.basis * (turned ? turn : glm::mat2(1.f)) * glm::mat2(glm::vec2(s.x, 0.f), glm::vec2(0.f, s.y));
  return fr;
}

float RectTransform::LocalAngle() const {
  glm::vec3 ax = transform().localRotation() * glm::vec3(1.f, 0.f, 0.f);
  float deg = glm::degrees(std::atan2(ax.y, ax.x));
  // atan2 yields -180 to 180 degrees; negative results are moved up a full turn, so -90 becomes
  // 270.
  return deg < 0.f ? deg + 360.f : deg;
}

RectTransform::Frame RectTransform::Unrotated(const Frame& f) {
  Frame u = f;
  u.basis = glm::mat2(glm::vec2(f.scale.x, 0.f), glm::vec2(0.f, f.scale.y));
  u.rotated = false;
  return u;
}

glm::vec2 RectTransform::ScreenPivot(const Frame& f) { return CanvasToScreen(f.canvas, f.origin); }

glm::mat2 RectTransform::ScreenTurn(const Frame& f) {
  if (!f.rotated || f.scale.x == 0.f || f.scale.y == 0.f) return glm::mat2(1.f);
  // Canvas-space map from unrotated to real offsets, conjugated by the y flip of the screen.
  glm::mat2 q = f.basis * glm::mat2(glm::vec2(1.f / f.scale.x, 0.f), glm::vec2(0.f, 1.f / f.scale.y));
  glm::mat2 flip{glm::vec2(1.f, 0.f), glm::vec2(0.f, -1.f)};
  return flip * q * flip;
}

void RectTransform::ScreenCornersOf(const Frame& fr, glm::vec2 out[4]) {
  glm::vec2 lo = -fr.pivot * fr.size, hi = (1.f - fr.pivot) * fr.size;
  const glm::vec2 local[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
  for (int i = 0; i < 4; ++i) out[i] = CanvasToScreen(fr.canvas, fr.origin + fr.basis * local[i]);
}

Rect RectTransform::rect() const {
  Frame fr = ComputeFrame();
  return {-fr.pivot * fr.size, (1.f - fr.pivot) * fr.size};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float s) {
  RectTransform* parent = parentRect();
  glm::vec2 psize = parent ? parent->size() : glm::vec2(0.f);
  int a = axis ? 1 : 0;
  // The size formula of ChildFrame solved for sizeDelta: with a parent 400 wide, anchors 0 and 1
  // and a wanted width of 300, it becomes -100. With equal anchors or no parent rectangle it is
  // simply the wanted size.
  sizeDelta[a] = s - (anchorMax[a] - anchorMin[a]) * psize[a];
}

Rect RectTransform::CanvasRect() const { return CanvasRectOf(ComputeFrame()); }

Rect RectTransform::CanvasRectOf(const Frame& fr) {
  glm::vec2 lo = -fr.pivot * fr.size, hi = (1.f - fr.pivot) * fr.size;
  glm::vec2 a = fr.origin + fr.basis * lo, b = fr.origin + fr.basis * hi;
  // A negative scale mirrors the rectangle and swaps the corners, hence the min and max.
  Rect r{glm::min(a, b), glm::max(a, b)};
  // Two opposite corners bound an unturned rectangle; once turned, the other two can stick out
  // further.
  if (fr.rotated) {
    for (glm::vec2 c : {fr.origin + fr.basis * glm::vec2(lo.x, hi.y), fr.origin + fr.basis * glm::vec2(hi.x, lo.y)}) {
      r.min = glm::min(r.min, c);
      r.max = glm::max(r.max, c);
    }
  }
  return r;
}

glm::vec2 CanvasToScreen(const Canvas* c, glm::vec2 p) {
  float s = c ? c->ScaleFactor() : 1.f;
  return {p.x * s, static_cast<float>(Screen::height) - p.y * s};
}

glm::vec2 ScreenToCanvas(const Canvas* c, glm::vec2 p) {
  float s = c ? c->ScaleFactor() : 1.f;
  // Keeps the divisions below valid when the scale factor is zero or negative.
  if (s <= 0.f) s = 1.f;
  return {p.x / s, (static_cast<float>(Screen::height) - p.y) / s};
}

Rect RectTransform::ScreenRect() const { return ScreenRectOf(ComputeFrame()); }

Rect RectTransform::ScreenRectOf(const Frame& fr) {
  Canvas* c = fr.canvas;
  Rect r = CanvasRectOf(fr);
  glm::vec2 a = CanvasToScreen(c, r.min), b = CanvasToScreen(c, r.max);
  return {glm::min(a, b), glm::max(a, b)};
}

void RectTransform::GetWorldCorners(glm::vec2 out[4]) const { ScreenCornersOf(ComputeFrame(), out); }

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
  Frame fr = ComputeFrame();
  if (!fr.rotated) return ScreenRectOf(fr).Contains(screen);
  // A turned rectangle with a zero scale covers no area, so it is never hit. The test comes before
  // ScreenToLocal, which would still produce a point for a collapsed axis.
  if (fr.scale.x == 0.f || fr.scale.y == 0.f) return false;
  glm::vec2 l = ScreenToLocal(screen);
  return Rect{-fr.pivot * fr.size, (1.f - fr.pivot) * fr.size}.Contains(l);
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 screen) const {
  Frame fr = ComputeFrame();
  glm::vec2 c = ScreenToCanvas(canvas(), screen);
  glm::mat2 b = fr.basis;
  // An axis scaled to zero gets a tiny length so that the basis can still be inverted when only
  // that axis has collapsed.
  if (b[0][0] == 0.f && b[0][1] == 0.f) b[0][0] = 1e-6f;
  if (b[1][0] == 0.f && b[1][1] == 0.f) b[1][1] = 1e-6f;
  if (std::abs(glm::determinant(b)) < 1e-12f) return glm::vec2(0.f);
  return glm::inverse(b) * (c - fr.origin);
}

glm::vec2 RectTransform::LocalToScreen(glm::vec2 local) const {
  Frame fr = ComputeFrame();
  return CanvasToScreen(canvas(), fr.origin + fr.basis * local);
}

}  // namespace rb::ui
