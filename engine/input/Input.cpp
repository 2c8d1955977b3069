/*
 * Collects raw events in a locked queue and turns them into per-frame touch, mouse and key state.
 * BeginFrame takes the queue, ages last frame's touches, clears the one-frame flags, applies the
 * events in order, then handles a pending cancel, works out movement and offers each touch to the
 * UI hook. Those steps depend on this order. The static getters read the result, which stays the
 * same until the next BeginFrame or Reset. All of it lives in one shared State, not in the Input
 * object.
 */
#include "engine/input/Input.h"

#include "engine/core/FreshStart.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace rb {

RB_FRESH_START(Input) {
  Input::Reset();
}
namespace {

struct TouchState {
  Touch t;
  glm::vec2 prev{};
  bool endNextFrame = false;  // went up in the frame it began: report Began now, Ended next frame
};

struct State {
  // Guards the queue alone. The other fields are read and written without a lock, so BeginFrame,
  // Reset and the getters belong on one thread.
  std::mutex queueMutex;
  std::vector<InputEvent> queue;
  std::vector<TouchState> touches;
  std::vector<Touch> world;  // touches not taken by the UI, rebuilt each frame
  glm::vec2 mousePos{};
  glm::vec2 scroll{};
  bool mouseSeen = false;
  std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
  std::array<bool, static_cast<std::size_t>(Key::Count)> keyHeld{}, keyDown{}, keyUp{};
  Input::PointerHook hook;
  bool cancelAll = false;
};

State& S() {
  static State s;
  return s;
}

// Out-of-range keys fall back to slot 0 instead of indexing past the arrays.
std::size_t KeyIndex(Key k) {
  auto i = static_cast<std::size_t>(k);
  return i < static_cast<std::size_t>(Key::Count) ? i : 0;
}

// Skips finished touches, which stay listed for the frame that reports them. A finger that lifts
// and presses again within that frame therefore gets a new entry with the same id.
TouchState* FindTouch(int id) {
  for (auto& t : S().touches)
    if (t.t.fingerId == id && t.t.phase != TouchPhase::Ended && t.t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

void TouchDown(int id, glm::vec2 p) {
  if (TouchState* t = FindTouch(id)) {  // a lost up event: treat the new press as a move
    t->t.position = p;
    return;
  }
  TouchState t;
  t.t.fingerId = id;
  t.t.phase = TouchPhase::Began;
  t.t.position = t.t.pressPosition = t.prev = p;
  S().touches.push_back(t);
}

void TouchMove(int id, glm::vec2 p) {
  if (TouchState* t = FindTouch(id)) t->t.position = p;
}

void TouchUp(int id, glm::vec2 p) {
  TouchState* t = FindTouch(id);
  if (!t) return;
  t->t.position = p;
  // A quick tap can go down and up between two frames. Ending it here would hide Began from the
  // game, so the end waits for the next BeginFrame.
  if (t->t.phase == TouchPhase::Began)
    t->endNextFrame = true;
  else
    t->t.phase = TouchPhase::Ended;
}

bool ValidButton(int b) { return b >= 0 && b < 3; }

}  // namespace

// The state is static, so creating or destroying an Input clears it for all callers.
Input::Input() { Reset(); }
Input::~Input() { Reset(); }

// The pointer hook, the mouse position and the mouse-seen flag survive a reset.
void Input::Reset() {
  State& s = S();
  {
    std::lock_guard lock(s.queueMutex);
    s.queue.clear();
  }
  s.touches.clear();
  s.world.clear();
  s.scroll = {};
  s.mouseHeld = s.mouseDown = s.mouseUp = {};
  s.keyHeld = s.keyDown = s.keyUp = {};
  s.cancelAll = false;
}

// Only sets a flag; BeginFrame does the work, so the game still sees the Canceled phase and the
// key and button releases.
void Input::CancelAll() { S().cancelAll = true; }

void Input::OnApplicationPause(bool paused) {
  if (paused) CancelAll();
}

void Input::QueueEvent(const InputEvent& e) {
  std::lock_guard lock(S().queueMutex);
  S().queue.push_back(e);
}

void Input::BeginFrame() {
  State& s = S();
  std::vector<InputEvent> events;
  {
    std::lock_guard lock(s.queueMutex);
    // Swapping keeps the lock short and lets the hook queue events without deadlock; they wait for
    // the next frame.
    events.swap(s.queue);
  }

  // Touches reported as ended last frame are gone now; the rest start the frame stationary.
  std::erase_if(s.touches, [](const TouchState& t) {
    return t.t.phase == TouchPhase::Ended || t.t.phase == TouchPhase::Canceled;
  });
  for (auto& t : s.touches) {
    // Taken before the new events are applied, so the delta covers all movement within this frame.
    t.prev = t.t.position;
    if (t.endNextFrame) {
      t.endNextFrame = false;
      t.t.phase = TouchPhase::Ended;
    } else {
      t.t.phase = TouchPhase::Stationary;
    }
  }
  s.mouseDown = s.mouseUp = {};
  s.keyDown = s.keyUp = {};
  s.scroll = {};

  for (const InputEvent& e : events) {
    switch (e.type) {
      case InputEvent::Type::TouchDown: TouchDown(e.id, e.position); break;
      case InputEvent::Type::TouchMove: TouchMove(e.id, e.position); break;
      case InputEvent::Type::TouchUp: TouchUp(e.id, e.position); break;
      case InputEvent::Type::PointerDown:
        s.mousePos = e.position;
        s.mouseSeen = true;
        if (!ValidButton(e.id)) break;
        // A repeated press while held raises no second down flag. A press and release in one frame
        // leaves both down and up set, with held false.
        if (!s.mouseHeld[e.id]) s.mouseDown[e.id] = true;
        s.mouseHeld[e.id] = true;
        if (e.id == 0) TouchDown(kMouseFingerId, e.position);
        break;
      case InputEvent::Type::PointerUp:
        s.mousePos = e.position;
        if (!ValidButton(e.id)) break;
        if (s.mouseHeld[e.id]) s.mouseUp[e.id] = true;
        s.mouseHeld[e.id] = false;
        if (e.id == 0) TouchUp(kMouseFingerId, e.position);
        break;
      case InputEvent::Type::PointerMove:
        s.mousePos = e.position;
        s.mouseSeen = true;
        // Moving without the left button updates the mouse position but no touch.
        if (s.mouseHeld[0]) TouchMove(kMouseFingerId, e.position);
        break;
      case InputEvent::Type::KeyDown: {
        std::size_t k = KeyIndex(e.key);
        if (!s.keyHeld[k]) s.keyDown[k] = true;
        s.keyHeld[k] = true;
        break;
      }
      case InputEvent::Type::KeyUp: {
        std::size_t k = KeyIndex(e.key);
        if (s.keyHeld[k]) s.keyUp[k] = true;
        s.keyHeld[k] = false;
        break;
      }
      case InputEvent::Type::Wheel: s.scroll += e.wheel; break;
    }
  }

  // Runs after the queued events, so a press that arrived in the same batch is canceled too.
  if (s.cancelAll) {
    // Whatever was held when focus went is let go: touches end as canceled, keys and buttons rise.
    s.cancelAll = false;
    for (auto& t : s.touches) {
      t.t.phase = TouchPhase::Canceled;
      t.endNextFrame = false;
    }
    for (std::size_t b = 0; b < s.mouseHeld.size(); ++b)
      if (s.mouseHeld[b]) {
        s.mouseUp[b] = true;
        s.mouseHeld[b] = false;
      }
    for (std::size_t k = 0; k < s.keyHeld.size(); ++k)
      if (s.keyHeld[k]) {
        s.keyUp[k] = true;
        s.keyHeld[k] = false;
      }
  }

  for (auto& t : s.touches) {
    if (t.t.phase == TouchPhase::Canceled) {
      t.t.deltaPosition = {};
      continue;
    }
    // Movement in the frame of the press is not reported as a delta. Pressed at (10, 10) and moved
    // to (14, 10) at once, the touch shows position 14 and delta 0, and the next frame measures
    // from 14; pressPosition still holds 10.
    if (t.t.phase == TouchPhase::Began) {
      t.t.deltaPosition = {};
      continue;
    }
    t.t.deltaPosition = t.t.position - t.prev;
    // Only net movement counts: a finger that moves away and back within one frame stays
    // Stationary. Ended touches keep their phase but still get a delta.
    if (t.t.phase == TouchPhase::Stationary && t.t.deltaPosition != glm::vec2(0.f)) t.t.phase = TouchPhase::Moved;
  }

  // The UI sees every touch first; a press it takes stays with it until the touch ends.
  s.world.clear();
  for (auto& t : s.touches) {
    // The hook runs for each touch in each phase, but its answer counts only at Began. A press it
    // declines stays with the world even if the finger later slides over the UI.
    if (s.hook && s.hook(t.t) && t.t.phase == TouchPhase::Began) t.t.overUI = true;
    if (!t.t.overUI) s.world.push_back(t.t);
  }
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  auto& t = S().touches;
  // An index out of range yields a default Touch, with finger id 0 and phase Began, which looks
  // like a fresh mouse press. Check the count first.
  if (i < 0 || i >= static_cast<int>(t.size())) return Touch{};
  return t[static_cast<std::size_t>(i)].t;
}
int Input::worldTouchCount() { return static_cast<int>(S().world.size()); }
Touch Input::GetWorldTouch(int i) {
  auto& w = S().world;
  if (i < 0 || i >= static_cast<int>(w.size())) return Touch{};
  return w[static_cast<std::size_t>(i)];
}

glm::vec2 Input::mousePosition() { return S().mousePos; }
glm::vec2 Input::mouseScrollDelta() { return S().scroll; }
bool Input::mousePresent() { return S().mouseSeen; }

bool Input::GetMouseButton(int b) { return ValidButton(b) && S().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().mouseUp[b]; }

// Unknown never reads as pressed here, though anyKeyDown still counts it.
bool Input::GetKey(Key k) { return S().keyHeld[KeyIndex(k)] && k != Key::Unknown; }
bool Input::GetKeyDown(Key k) { return S().keyDown[KeyIndex(k)] && k != Key::Unknown; }
bool Input::GetKeyUp(Key k) { return S().keyUp[KeyIndex(k)] && k != Key::Unknown; }
bool Input::anyKeyDown() {
  auto& s = S();
  return std::any_of(s.keyDown.begin(), s.keyDown.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

void Input::SetPointerHook(PointerHook hook) { S().hook = std::move(hook); }
bool Input::hasPointerHook() { return static_cast<bool>(S().hook); }
bool Input::IsPointerOverUI(int fingerId) {
  for (auto& t : S().touches)
    if (t.t.fingerId == fingerId) return t.t.overUI;
  return false;
}

}  // namespace rb
