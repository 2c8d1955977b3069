/*
 * Each frame Update copies the engine's touches into plain TouchState values and hands them to
 * Step, which raises the events without reading Input itself. A drag starts in PointerDown, and
 * the isDragging flag set there gates the movement and drop events in Step.
 */
#include "game/common/DragComponent.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/input/Input.h"

namespace rb {

RB_COMPONENT(DragComponent);

void DragComponent::Update() {
  std::vector<TouchState> touches;
  int n = Input::touchCount();
  touches.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Touch t = Input::GetTouch(i);
    // The phase is carried over by number, so TouchState::Phase must keep the same order as the
    // engine's enum.
    touches.push_back({static_cast<TouchState::Phase>(static_cast<int>(t.phase)), t.position, t.deltaPosition});
  }
  Step(touches);
}

void DragComponent::OnPointerDown(ui::PointerEventData& e) { PointerDown(e.position, Input::touchCount()); }

void DragComponent::Step(const std::vector<TouchState>& touches) {
  using Phase = TouchState::Phase;
  if (!touches.empty()) {
    const TouchState& first = touches[0];
    if (first.phase == Phase::Moved && isDragging) {
      onDelta.Raise(first.deltaPosition);
    } else if ((first.phase == Phase::Ended || first.phase == Phase::Canceled) && isDragging) {
      // A cancelled touch (focus lost) ends the drag too, or the next touch would inherit it.
      isDragging = false;
      onDropped.Raise(first.position);
    }
    if (touches.size() >= 2) {
      secondTouch = true;
      if (touches[1].phase == Phase::Began)
        onSecondTab.Raise();
      else if (first.phase == Phase::Ended)
        onSecondTabRelease.Raise();
    }
  }
  if (secondTouch) onSecondTabHold.Raise();
  // Two or more touches set the flag again next frame, so the hold event stops on the first frame
  // with fewer.
  secondTouch = false;
}

void DragComponent::PointerDown(glm::vec2 position, int touchCount) {
  if (touchCount != 1) return;
  isDragging = true;
  startPoint = position;
  onDragStarted.Raise(position);
}

}  // namespace rb
