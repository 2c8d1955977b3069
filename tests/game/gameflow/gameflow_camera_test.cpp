// Looking around in view mode: drag events from touches, and the camera's pitch and yaw limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "game/common/DragComponent.h"
#include "game/gameflow/CameraController.h"

using namespace rb;

namespace {

using Phase = DragComponent::TouchState::Phase;
// Checks how touches become drag events and how those events turn the camera. DragComponent is
// first stepped with hand-made touch lists, then fed by the Input module through queued events,
// and its callbacks are logged or summed for comparison. The camera test links a CameraController
// to such a zone and raises onDelta directly, following the value from realRotation, which changes
// at once, to the camera transform, which is tweened towards it. T fills in zeros for a position
// or delta that a step does not depend on.
DragComponent::TouchState T(Phase p, glm::vec2 pos = {0, 0}, glm::vec2 delta = {0, 0}) { return {p, pos, delta}; }

// All three callbacks write to one log, so a single comparison checks the order of events as well
// as their number.
TEST(DragComponentTest, PressDragAndDropWithOneFinger) {
  Engine e;
  auto* drag = CreateObject("zone")->AddComponent<DragComponent>();
  std::vector<std::string> log;
  drag->onDragStarted.Add([&](glm::vec2 p) { log.push_back("start " + std::to_string(int(p.x))); });
  drag->onDelta.Add([&](glm::vec2 d) { log.push_back("delta " + std::to_string(int(d.x))); });
  drag->onDropped.Add([&](glm::vec2 p) { log.push_back("drop " + std::to_string(int(p.x))); });

  drag->Step({T(Phase::Moved, {5, 0}, {5, 0})});  // not dragging yet: nothing
  drag->PointerDown({10, 0}, 2);                   // two fingers down: no drag starts
  // A touch that begins does not start a drag by itself; that takes a PointerDown with one finger.
  drag->Step({T(Phase::Began, {10, 0})});
  drag->PointerDown({10, 0}, 1);
  EXPECT_TRUE(drag->isDragging);
  EXPECT_EQ(drag->startPoint, glm::vec2(10, 0));
  drag->Step({T(Phase::Moved, {14, 0}, {4, 0})});
  // A finger at rest raises no onDelta, so the log holds no "delta 0".
  drag->Step({T(Phase::Stationary, {14, 0})});
  drag->Step({T(Phase::Ended, {14, 0})});
  drag->Step({T(Phase::Ended, {14, 0})});  // already dropped
  EXPECT_EQ(log, (std::vector<std::string>{"start 10", "delta 4", "drop 14"}));
  EXPECT_FALSE(drag->isDragging);

  // A cancelled touch (focus lost) ends the drag as well.
  drag->PointerDown({1, 0}, 1);
  drag->Step({T(Phase::Canceled, {2, 0})});
  EXPECT_FALSE(drag->isDragging);
  // The drop reports where the touch was cancelled, x = 2, not where the press began.
  EXPECT_EQ(log.back(), "drop 2");
}

TEST(DragComponentTest, FollowsRealTouchesFromTheInputModule) {
  Engine e;
  e.AddModule<Input>();
  // Input keeps static state, so touches from another test are cleared before this one and again
  // at its end.
  Input::Reset();
  auto* drag = CreateObject("zone")->AddComponent<DragComponent>();
  glm::vec2 moved{0.f}, dropped{-1.f};
  drag->onDelta.Add([&](glm::vec2 d) { moved += d; });
  drag->onDropped.Add([&](glm::vec2 p) { dropped = p; });
  // The same id in every event makes them one finger, not several.
  auto send = [](InputEvent::Type type, glm::vec2 pos) {
    InputEvent ev;
    ev.type = type;
    ev.id = 3;
    ev.position = pos;
    Input::QueueEvent(ev);
  };
  send(InputEvent::Type::TouchDown, {100, 100});
  // The down event is processed by a frame before touchCount is read for the press.
  e.RunFrames(1, 0.02f);
  drag->PointerDown({100, 100}, Input::touchCount());  // what the UI does for a press on the zone
  send(InputEvent::Type::TouchMove, {130, 90});
  e.RunFrames(1, 0.02f);
  send(InputEvent::Type::TouchMove, {140, 95});
  e.RunFrames(1, 0.02f);
  send(InputEvent::Type::TouchUp, {140, 95});
  e.RunFrames(1, 0.02f);
  // The two moves add up to (30, -10) + (10, 5) = (40, -5); the press and the release add nothing.
  EXPECT_EQ(moved, glm::vec2(40, -5));
  EXPECT_EQ(dropped, glm::vec2(140, 95));
  Input::Reset();
}

// No PointerDown is made here, so the second finger's events do not depend on a drag being under
// way.
TEST(DragComponentTest, SecondFingerTapHoldAndRelease) {
  Engine e;
  auto* drag = CreateObject("zone")->AddComponent<DragComponent>();
  int tab = 0, hold = 0, release = 0;
  drag->onSecondTab.Add([&] { ++tab; });
  drag->onSecondTabHold.Add([&] { ++hold; });
  drag->onSecondTabRelease.Add([&] { ++release; });
  drag->Step({T(Phase::Stationary), T(Phase::Began)});
  drag->Step({T(Phase::Stationary), T(Phase::Stationary)});
  drag->Step({T(Phase::Ended), T(Phase::Stationary)});
  // An empty list means both fingers are gone, and that alone raises the release, with no Ended
  // phase for the second finger.
  drag->Step({});
  EXPECT_EQ(tab, 1);
  // Three steps carry two touches: hold counts from the step in which the second finger lands, and
  // goes on while the first one lifts.
  EXPECT_EQ(hold, 3);
  EXPECT_EQ(release, 1);
  EXPECT_FALSE(drag->secondTouch);
}

TEST(CameraControllerTest, DragTurnsTheCameraWithinItsLimits) {
  Engine e;
  e.AddModule<Tweens>();
  auto* cam = CreateObject("camera");
  cam->transform().SetLocalEulerAngles({350.f, 0.f, 0.f});  // tilted slightly up
  auto* zone = CreateObject("zone")->AddComponent<DragComponent>();
  auto* ctrl = CreateObject("controller")->AddComponent<CameraController>();
  ctrl->cameraTransform = Ref<Transform>(&cam->transform());
  ctrl->dragComponent = Ref<DragComponent>(zone);
  // The references are set after AddComponent, so the controller can read the camera's starting
  // angles only once this frame runs.
  e.RunFrames(1, 0.02f);
  EXPECT_NEAR(ctrl->realRotation.x, -10.f, 1e-3f) << "read as -10, not 350";

  // Vertical drag adds to the pitch, -10 + 3 = -7. Horizontal drag turns the yaw the other way, so
  // -20 pixels give +2.
  zone->onDelta.Raise({-20.f, 30.f});  // 0.1 degree per pixel
  EXPECT_NEAR(ctrl->realRotation.x, -7.f, 1e-3f);
  EXPECT_NEAR(ctrl->realRotation.y, 2.f, 1e-3f);
  e.RunFrames(6, 0.02f);  // the turn takes 0.1 s
  glm::vec3 eul = cam->transform().localEulerAngles();
  // The transform reports angles from 0 to 360, so a pitch of -7 reads as 353.
  EXPECT_NEAR(eul.x, 353.f, 0.05f);
  EXPECT_NEAR(eul.y, 2.f, 0.05f);

  // The cases build on one another, starting from pitch -7 and yaw 2. Pitch stops at 90 either way
  // and yaw at 60. The clamped value is what is stored: after the overshoot to -90, a drag of 100
  // pixels gives -80 straight away.
  struct Case {
    glm::vec2 delta;
    float pitch, yaw;
  } cases[] = {
      {{0.f, 5000.f}, 90.f, 2.f},     {{0.f, -20000.f}, -90.f, 2.f},
      {{-9000.f, 0.f}, -90.f, 60.f},  {{9000.f, 0.f}, -90.f, -60.f},
      {{100.f, 100.f}, -80.f, -60.f},
  };
  for (const Case& c : cases) {
    zone->onDelta.Raise(c.delta);
    EXPECT_NEAR(ctrl->realRotation.x, c.pitch, 1e-3f);
    EXPECT_NEAR(ctrl->realRotation.y, c.yaw, 1e-3f);
  }
  // Once destroyed the controller stops listening.
  Destroy(&ctrl->gameObject());
  // The destroyed object is removed by the frame, so the listener count is read after it.
  e.RunFrames(1, 0.02f);
  EXPECT_EQ(zone->onDelta.Count(), 0u);
}

}  // namespace
