/*
 * Queues input events by hand, runs engine frames one at a time and reads the outcome through
 * Input's static queries. An event shows up only once a frame has run, so the tests alternate
 * between queueing and stepping. They follow touches, mouse buttons and keys through their phases,
 * then the pointer hook that claims presses and the cancelling done on pause.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

using namespace rb;

namespace {

class InputTest : public ::testing::Test {
 protected:
  Engine engine;
  InputTest() { engine.AddModule<Input>(); }
  // The hook is static and may capture a test's locals by reference, so it must not outlive the
  // test that set it.
  ~InputTest() override { Input::SetPointerHook(nullptr); }
  // The default id stands for a finger; for the pointer button events the id is the button, 0 or
  // 1.
  static void Send(InputEvent::Type t, glm::vec2 p, int id = 3, Key k = Key::Unknown) {
    InputEvent e;
    e.type = t;
    e.id = id;
    e.position = p;
    e.key = k;
    Input::QueueEvent(e);
  }
  void Step() { engine.RunFrames(1); }
};

TEST_F(InputTest, TouchPhasesAcrossFrames) {
  Send(InputEvent::Type::TouchDown, {100, 200});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 3);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, glm::vec2(100, 200));
  EXPECT_EQ(t.deltaPosition, glm::vec2(0, 0));

  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  Send(InputEvent::Type::TouchMove, {110, 190});
  Send(InputEvent::Type::TouchMove, {130, 180});
  Step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  // Two moves fell in one frame, so the delta runs from the last frame's (100, 200) to (130, 180),
  // not from (110, 190).
  EXPECT_EQ(t.deltaPosition, glm::vec2(30, -20));  // whole movement since the last frame

  Send(InputEvent::Type::TouchUp, {130, 180});
  Step();
  // An ended touch stays listed for one frame so that its last phase can be read, and is gone in
  // the next.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameIsNotLost) {
  // Both events arrive before one frame. The press is reported first and the release is held over
  // to the following frame, so code polling once a frame sees both.
  Send(InputEvent::Type::TouchDown, {5, 5});
  Send(InputEvent::Type::TouchUp, {5, 5});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, MouseActsAsOneTouchAndButtonsHaveEdges) {
  Send(InputEvent::Type::PointerMove, {40, 50}, 0);
  Step();
  EXPECT_EQ(Input::touchCount(), 0);  // hovering is not a touch
  EXPECT_EQ(Input::mousePosition(), glm::vec2(40, 50));

  Send(InputEvent::Type::PointerDown, {40, 50}, 0);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, Input::kMouseFingerId);

  Send(InputEvent::Type::PointerMove, {60, 50}, 0);
  Step();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(20, 0));

  Send(InputEvent::Type::PointerUp, {60, 50}, 0);
  Send(InputEvent::Type::PointerDown, {60, 50}, 1);  // right button is not a touch
  Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The one touch counted is the left button's, still listed in its Ended frame; the right press
  // adds none.
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, KeysHaveDownHeldAndUp) {
  Send(InputEvent::Type::KeyDown, {}, 0, Key::Space);
  Step();
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey(Key::Space));
  Send(InputEvent::Type::KeyDown, {}, 0, Key::Space);  // key repeat is not a new press
  Step();
  EXPECT_FALSE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey(Key::Space));
  Send(InputEvent::Type::KeyUp, {}, 0, Key::Space);
  Step();
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::Enter));
}

TEST_F(InputTest, PressesTakenByThePointerHookStayOutOfTheWorldTouches) {
  std::vector<TouchPhase> seen;
  // Returning true claims the touch for the UI. The test uses pressPosition, which stays where the
  // press began, so a drag cannot change the answer.
  Input::SetPointerHook([&](const Touch& t) {
    seen.push_back(t.phase);
    return t.pressPosition.x < 100.f;  // a "UI" strip on the left
  });
  Send(InputEvent::Type::PointerDown, {50, 10}, 0);
  Send(InputEvent::Type::TouchDown, {500, 10}, 7);
  Step();
  ASSERT_EQ(Input::touchCount(), 2);  // UI elements still read every touch...
  EXPECT_TRUE(Input::GetTouch(0).overUI);
  EXPECT_FALSE(Input::GetTouch(1).overUI);
  ASSERT_EQ(Input::worldTouchCount(), 1);  // ...the world only its own
  EXPECT_EQ(Input::GetWorldTouch(0).fingerId, 7);
  EXPECT_TRUE(Input::IsPointerOverUI(Input::kMouseFingerId));
  EXPECT_FALSE(Input::IsPointerOverUI(7));

  // Leaving the strip does not hand the press to the world.
  Send(InputEvent::Type::PointerMove, {400, 10}, 0);
  Step();
  // The pointer is now at x = 400 but was pressed at 50, so only finger 7 counts.
  EXPECT_EQ(Input::worldTouchCount(), 1);
  Send(InputEvent::Type::PointerUp, {400, 10}, 0);
  Step();
  EXPECT_EQ(Input::worldTouchCount(), 1);
  // Three frames with two touches each make six calls, the frame in which the mouse touch ended
  // included.
  EXPECT_EQ(seen.size(), 6u);  // the hook saw both touches every frame

  // The next press outside the strip is the world's.
  Send(InputEvent::Type::PointerDown, {400, 10}, 0);
  Step();
  // Finger 7 was never released, so it counts along with the new mouse press.
  EXPECT_EQ(Input::worldTouchCount(), 2);
  EXPECT_FALSE(Input::IsPointerOverUI(Input::kMouseFingerId));
}

TEST_F(InputTest, FocusLossCancelsTouchesAndReleasesKeys) {
  Send(InputEvent::Type::TouchDown, {1, 1});
  Send(InputEvent::Type::KeyDown, {}, 0, Key::W);
  Step();
  // No TouchUp or KeyUp is queued: pausing alone has to end both, and the next frame reports it.
  engine.SetPaused(true);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_TRUE(Input::GetKeyUp(Key::W));
  EXPECT_FALSE(Input::GetKey(Key::W));
  // A cancelled touch, like an ended one, is listed for a single frame.
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  engine.SetPaused(false);
}

}  // namespace
