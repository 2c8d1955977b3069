/*
 * Tints buttons and raises their clicks, and moves a content rectangle inside a view. Button keeps
 * one pressed flag, changed by pointer events and the per-frame update, and recolours its graphic
 * from it. ScrollRect works out a proposed position from a drag, the wheel, a normalized value or
 * its own glide, and hands it to SetContentPosition, the one place that writes the content's
 * position. CalculateOffset supplies the correction that keeps content in bounds. A drag leaves
 * its speed in velocity_, which LateUpdate then spends as inertia.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRegister.h"

namespace rb::ui {

RB_UI_COMPONENT(Button);
RB_UI_COMPONENT(ScrollRect);

const std::vector<std::string>& EnumNames(ScrollRect::MovementType*) {
  static const std::vector<std::string> n{"Unrestricted", "Elastic", "Clamped"};
  return n;
}

// --- button --------------------------------------------------------------------------------------

void Button::Reflect(Fields& f) {
  f("interactable", interactable)("targetGraphic", targetGraphic)("normalColor", normalColor)(
      "pressedColor", pressedColor)("disabledColor", disabledColor);
  f("onClick", onClick);
}

void Button::Awake() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
  ApplyTint();
}

bool Button::IsInteractable() const { return interactable && CanvasGroup::EffectiveInteractable(gameObject()); }

void Button::ApplyTint() {
  if (Graphic* g = targetGraphic.Get())
    g->stateTint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Button::LateUpdate() {
  // A group can turn non-interactable in mid-press. Dropping the flag keeps the button from
  // looking pressed once it is interactable again.
  if (!IsInteractable()) pressed_ = false;
  ApplyTint();
}

void Button::OnPointerDown(PointerEventData&) {
  pressed_ = IsInteractable();
  ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Button::OnPointerClick(PointerEventData&) {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Raise();
}

// --- scroll rect ---------------------------------------------------------------------------------

namespace {

// Turns the distance pulled past an edge into a smaller stretch of the same sign that stays below
// viewSize. A pull of 100 in a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0.f) return 0.f;
  return (1.f - 1.f / (std::abs(overStretching) * 0.55f / viewSize + 1.f)) * viewSize *
         (overStretching < 0.f ? -1.f : 1.f);
}

// A critically damped spring toward target that finishes in about smoothTime seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x), about 0.368 at x = 1. It stays between 0 and 1 for positive x, so a long
  // frame cannot make the step blow up.
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  if ((target - current > 0.f) == (out > target)) {  // no overshoot
    out = target;
    velocity = 0.f;
  }
  return out;
}

glm::vec2 ParentScale(const RectTransform& rt) {
  RectTransform* p = rt.parentRect();
  glm::vec2 s = p ? p->ComputeFrame().scale : glm::vec2(1.f);
  // Callers divide by this scale, so a zero component becomes 1.
  if (s.x == 0.f) s.x = 1.f;
  if (s.y == 0.f) s.y = 1.f;
  return s;
}

}  // namespace

void ScrollRect::Reflect(Fields& f) {
  f("content", content)("viewport", viewport)("horizontal", horizontal)("vertical", vertical)(
      "movementType", movementType)("elasticity", elasticity)("inertia", inertia)("decelerationRate", decelerationRate)(
      "scrollSensitivity", scrollSensitivity);
}

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.Get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
  glm::vec2 offset{0.f};
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v || movementType == MovementType::Unrestricted) return offset;
  glm::vec2 ps = ParentScale(*c);
  Rect cb = c->CanvasRect();
  cb.min += delta * ps;
  cb.max += delta * ps;
  Rect vb = v->CanvasRect();
  for (int a = 0; a < 2; ++a) {
    if (!(a == 0 ? horizontal : vertical)) continue;
    float cmin = cb.min[a], cmax = cb.max[a];
    // Content smaller than the view is kept in bounds as if it were view-sized about its pivot.
    float excess = (vb.max[a] - vb.min[a]) - (cmax - cmin);
    // In a view 0..100, content 0..40 with pivot 1 is treated as -60..40. The offset is then +60,
    // and the content rests against the high edge at 60..100.
    if (excess > 0.f) {
      cmin -= excess * c->pivot[a];
      cmax += excess * (1.f - c->pivot[a]);
    }
    // The range is now at least as long as the view, so at most one side shows a gap. For a view
    // 0..100, content 20..320 gives -20 and content -230..70 gives +30. Gaps up to 0.001 are
    // ignored as rounding.
    float minOffset = vb.min[a] - cmin, maxOffset = vb.max[a] - cmax;
    if (minOffset < -0.001f)
      offset[a] = minOffset;
    else if (maxOffset > 0.001f)
      offset[a] = maxOffset;
  }
  return offset / ps;
}

void ScrollRect::SetContentPosition(glm::vec2 p) {
  RectTransform* c = content.Get();
  if (!c) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  if (p != c->anchoredPosition) {
    c->anchoredPosition = p;
    onValueChanged.Raise(normalizedPosition());
  }
}

// Measured in the parent's space because the content itself moves during a drag and would shift
// the reference. Without a parent the result is zero, so a drag moves nothing.
glm::vec2 ScrollRect::ParentLocal(glm::vec2 screen) const {
  RectTransform* c = content.Get();
  RectTransform* p = c ? c->parentRect() : nullptr;
  return p ? p->ScreenToLocal(screen) : glm::vec2(0.f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!content || !isActiveAndEnabled()) return;
  dragging_ = true;
  velocity_ = {};
  pointerStart_ = ParentLocal(e.position);
  contentStart_ = content->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !content) return;
  glm::vec2 pos = contentStart_ + (ParentLocal(e.position) - pointerStart_);
  glm::vec2 offset = CalculateOffset(pos - content->anchoredPosition);
  // Puts the content at the edge first; the elastic branch then lets it out again by the damped
  // amount. The offset points inward, so subtracting moves outward.
  pos += offset;
  if (movementType == MovementType::Elastic) {
    Rect vb = View()->CanvasRect();
    glm::vec2 viewSize = vb.size() / ParentScale(*content);
    for (int a = 0; a < 2; ++a)
      if (offset[a] != 0.f) pos[a] -= RubberDelta(offset[a], viewSize[a]);
  }
  SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(glm::vec2 wheel) {
  if (!content) return;
  glm::vec2 d = wheel * scrollSensitivity;
  if (vertical && !horizontal && d.y == 0.f) d.y = d.x;  // a sideways wheel scrolls a vertical list
  glm::vec2 pos = content->anchoredPosition + glm::vec2(d.x, -d.y);
  // Elastic mode is held to the edge here too, so the wheel does not stretch the content.
  if (movementType != MovementType::Unrestricted) pos += CalculateOffset(pos - content->anchoredPosition);
  velocity_ = {};
  SetContentPosition(pos);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (!c) return;
  float dt = Time::unscaledDeltaTime;
  if (dt <= 0.f) return;
  glm::vec2 offset = CalculateOffset(glm::vec2(0.f));
  if (!dragging_ && (offset != glm::vec2(0.f) || velocity_ != glm::vec2(0.f))) {
    glm::vec2 pos = c->anchoredPosition;
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && offset[a] != 0.f) {
        float speed = velocity_[a];
        pos[a] = SmoothDamp(pos[a], pos[a] + offset[a], speed, elasticity, dt);
        velocity_[a] = std::abs(speed) < 1.f ? 0.f : speed;
      } else if (inertia) {
        // The power of dt makes the decay independent of frame rate: at 0.135, a speed of 1000
        // falls to 135 in one second.
        velocity_[a] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity_[a]) < 1.f) velocity_[a] = 0.f;
        pos[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0.f;
      }
    }
    if (movementType == MovementType::Clamped) {
      // CalculateOffset adds its argument to the content's present rectangle, so passing the
      // difference tests pos before it is applied.
      glm::vec2 o = CalculateOffset(pos - c->anchoredPosition);
      pos += o;
      for (int a = 0; a < 2; ++a)
        if (o[a] != 0.f) velocity_[a] = 0.f;  // hit the edge
    }
    SetContentPosition(pos);
  }
  // Samples the speed from how far the content really moved, so holding still bleeds it off before
  // release. At dt = 0.02 the new sample weighs 20 percent.
  if (dragging_ && inertia && hasPrev_) {
    glm::vec2 v = (c->anchoredPosition - prevPosition_) / dt;
    velocity_ = glm::mix(velocity_, v, std::min(1.f, dt * 10.f));
  }
  prevPosition_ = c->anchoredPosition;
  hasPrev_ = true;
}

glm::vec2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v) return {0.f, 0.f};
  Rect cb = c->CanvasRect(), vb = v->CanvasRect();
  glm::vec2 n{0.f};
  for (int a = 0; a < 2; ++a) {
    // A view 0..100 over content -50..250 hides 200 units and gives 50 / 200 = 0.25. Content that
    // fits gives just 0 or 1.
    float hidden = cb.size()[a] - vb.size()[a];
    if (hidden <= 0.f)
      n[a] = vb.min[a] > cb.min[a] ? 1.f : 0.f;
    else
      n[a] = (vb.min[a] - cb.min[a]) / hidden;
  }
  return n;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 n) {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v) return;
  Rect cb = c->CanvasRect(), vb = v->CanvasRect();
  glm::vec2 ps = ParentScale(*c);
  glm::vec2 pos = c->anchoredPosition;
  for (int a = 0; a < 2; ++a) {
    float hidden = cb.size()[a] - vb.size()[a];
    if (hidden <= 0.f) continue;
    // The inverse of normalizedPosition: 0.25 with 200 units hidden puts the content's low edge 50
    // below the view's.
    float newMin = vb.min[a] - std::clamp(n[a], 0.f, 1.f) * hidden;
    pos[a] += (newMin - cb.min[a]) / ps[a];
  }
  velocity_ = {};
  SetContentPosition(pos);
}

}  // namespace rb::ui
