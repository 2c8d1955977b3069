#pragma once
// Interactive widgets: buttons and scroll views.
#include <glm/glm.hpp>

#include "engine/core/AuthoredEvent.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace rb::ui {

// Tints its target graphic by state and raises onClick once per completed click.
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // defaults to the graphic on the same object
  glm::vec4 normalColor{1.f, 1.f, 1.f, 1.f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  AuthoredEvent<> onClick;

  void Reflect(Fields& f) override;
  void Awake() override;
  void LateUpdate() override;
  // Interactable itself and not inside a non-interactable group.
  bool IsInteractable() const;
  bool pressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void ApplyTint();
  bool pressed_ = false;
};

// Drags a content rectangle inside a viewport, with inertia and clamping at the content edges.
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // defaults to this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Clamped;
  float elasticity = 0.1f;  // seconds to spring back (elastic)
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 20.f;   // canvas units per wheel step

  Event<glm::vec2> onValueChanged;  // normalized position

  void Reflect(Fields& f) override;
  void LateUpdate() override;

  // 0..1 per axis: x 0 = left edge shown, y 0 = bottom edge shown.
  glm::vec2 normalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 n);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
  void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
  glm::vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(glm::vec2 wheel) override;

 private:
  RectTransform* View() const;
  // How far content must move (canvas units, in the content parent's space) to sit in bounds.
  glm::vec2 CalculateOffset(glm::vec2 delta) const;
  void SetContentPosition(glm::vec2 p);
  glm::vec2 ParentLocal(glm::vec2 screen) const;

  bool dragging_ = false;
  glm::vec2 pointerStart_{};
  glm::vec2 contentStart_{};
  glm::vec2 prevPosition_{};
  glm::vec2 velocity_{};
  bool hasPrev_ = false;
};

}  // namespace rb::ui
