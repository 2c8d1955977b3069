#pragma once
// Touches, pointer and keyboard as the game reads them each frame.
//
// The platform layer (or a scripted session) queues raw InputEvents at any time; the Input
// module's BeginFrame turns everything queued since the last frame into this frame's state.
// The mouse acts as one touch (finger id kMouseFingerId) while its left button is held.
//
// The UI gets every touch first through the pointer hook. A touch whose press the hook takes
// (it began over a UI element that blocks raycasts) is flagged `overUI` for its whole life.
// touchCount/GetTouch and the mouse calls list every touch, flagged, because UI elements
// themselves read them (a drag surface follows its finger through GetTouch); code that acts on
// the world directly uses worldTouchCount/GetWorldTouch, which leave out the UI's touches.
// The usual world path is a full-screen touch zone in the UI, so anything drawn above it takes
// the press first and the zone never hears of it.
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/input/InputEvent.h"

namespace rb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  glm::vec2 position{};       // pixels, top-left origin
  glm::vec2 deltaPosition{};  // movement since the last frame
  glm::vec2 pressPosition{};  // where it began
  bool overUI = false;        // the UI took this touch when it began
};

class Input : public EngineModule {
 public:
  static constexpr int kMouseFingerId = 0;

  Input();
  ~Input() override;
  void BeginFrame() override;
  // Pointer routing to the UI (and its click handlers) runs in here.
  FramePhase framePhase() const override { return FramePhase::UI; }
  // Losing focus cancels every touch (phase Canceled next frame) and releases keys and buttons.
  void OnApplicationPause(bool paused) override;

  // Feeding (any time; applied at the next BeginFrame).
  static void QueueEvent(const InputEvent& e);

  // Every touch this frame, in the order they began (taken ones flagged overUI).
  static int touchCount();
  static Touch GetTouch(int i);
  // The touches the UI did not take.
  static int worldTouchCount();
  static Touch GetWorldTouch(int i);

  static glm::vec2 mousePosition();
  static glm::vec2 mouseScrollDelta();
  static bool mousePresent();
  // Buttons: 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);
  static bool GetKeyUp(Key k);
  static bool anyKeyDown();

  // The UI's pointer hook: called in BeginFrame once per touch for this frame (every phase).
  // Returning true for a touch in phase Began claims it for the UI.
  using PointerHook = std::function<bool(const Touch&)>;
  static void SetPointerHook(PointerHook hook);
  static bool hasPointerHook();
  // True while the touch with this id was taken by the UI (the mouse is kMouseFingerId).
  static bool IsPointerOverUI(int fingerId);

  // Cancels touches and releases keys and buttons at the next BeginFrame.
  static void CancelAll();
  // Drops every held touch, key and button at once, without reporting them (tests).
  static void Reset();
};

}  // namespace rb
