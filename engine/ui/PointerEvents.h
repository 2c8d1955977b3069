#pragma once
// Pointer events the UI routes to components. A component receives an event by deriving from
// the matching handler interface; the UI sends each event to the nearest object, from the
// topmost raycast target up through its parents, that has a handler for it.
//
// Press: OnPointerDown on the press handler. Moving past the drag threshold starts a drag on the
// nearest drag handler (OnBeginDrag, then OnDrag per move, OnEndDrag on release); a drag taken
// by another object than the pressed one releases the press without a click. Release:
// OnPointerUp, then OnPointerClick if the pointer is still over the same click handler.
#include <glm/glm.hpp>

#include "engine/core/Object.h"

namespace rb {
class GameObject;
}

namespace rb::ui {

struct PointerEventData {
  int pointerId = 0;
  glm::vec2 position{};       // screen pixels, top-left origin
  glm::vec2 delta{};          // since the last event, pixels
  glm::vec2 pressPosition{};  // where the press began
  bool dragging = false;
  bool eligibleForClick = true;
  Ref<GameObject> pointerCurrentRaycast;  // the topmost raycast target under the pointer
  Ref<GameObject> pointerPress;           // the object that took the press
  Ref<GameObject> pointerDrag;            // the object that takes the drag
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(glm::vec2 wheel) = 0;
};

}  // namespace rb::ui
