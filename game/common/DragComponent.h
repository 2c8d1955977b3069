#pragma once
// Turns touches on a screen area into drag events: onDragStarted when a single touch presses on
// the area, onDelta per frame of movement while dragging, onDropped when the touch ends. A
// second finger raises onSecondTab when it lands, onSecondTabHold every frame it stays and
// onSecondTabRelease when the first finger lifts while it is down.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"

namespace rb {

// Put it on a UI element covering the drag area (a transparent image takes presses).
class DragComponent : public Component, public ui::IPointerDownHandler {
 public:
  struct TouchState {
    enum class Phase { Began, Moved, Stationary, Ended, Canceled };
    Phase phase = Phase::Began;
    glm::vec2 position{0.f};
    glm::vec2 deltaPosition{0.f};  // since the last frame, pixels
  };

  Event<glm::vec2> onDragStarted, onDropped, onDelta;
  Event<> onSecondTab, onSecondTabHold, onSecondTabRelease;

  bool isDragging = false;
  glm::vec2 startPoint{0.f};
  bool secondTouch = false;

  // Reads this frame's touches (all of them: the drag area is itself a UI element).
  void Update() override;
  void OnPointerDown(ui::PointerEventData& e) override;

  // One frame of touch handling, with the touches down this frame (first finger first).
  void Step(const std::vector<TouchState>& touches);
  // A pointer pressed on the component's screen area while `touchCount` touches are down.
  void PointerDown(glm::vec2 position, int touchCount);
};

}  // namespace rb
