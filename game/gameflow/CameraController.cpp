/*
 * Turns drag deltas into camera rotation. Start subscribes to the drag component and reads the
 * camera's present angles, which fix the centre of the yaw range; each delta then moves the
 * tracked rotation within its limits and tweens the camera towards it.
 */
#include "game/gameflow/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/DragComponent.h"

namespace rb {

RB_COMPONENT(CameraController);

namespace {
// Angles in (-180, 180], so a camera tilted slightly up (350 degrees) reads as -10 and the clamp
// does not throw it to the limit.
float Signed(float deg) {
  float a = std::fmod(deg, 360.f);
  if (a < 0.f) a += 360.f;
  return a > 180.f ? a - 360.f : a;
}
}  // namespace

void CameraController::Reflect(Fields& f) {
  f("limitY", limitY);
  f("sensitivity", sensitivity);
  f("cameraTransform", cameraTransform);
  f("dragComponent", dragComponent);
  f("realRotation", realRotation);
}

Transform* CameraController::Target() const {
  if (auto* t = cameraTransform.Get()) return t;
  if (Camera* cam = Camera::main()) return &cam->transform();
  return nullptr;
}

void CameraController::Start() {
  if (auto* drag = dragComponent.Get()) {
    drag->onDelta.Add(this, &CameraController::OnDelta);
    subscribed_ = true;
  }
  if (Transform* t = Target()) {
    glm::vec3 e = t->localEulerAngles();
    realRotation = {Signed(e.x), Signed(e.y), Signed(e.z)};
  }
  // Without a target this is the authored yaw.
  startYaw_ = realRotation.y;
}

void CameraController::OnDestroy() {
  if (!subscribed_) return;
  if (auto* drag = dragComponent.Get()) drag->onDelta.Remove(this, &CameraController::OnDelta);
  subscribed_ = false;
}

void CameraController::OnDelta(glm::vec2 delta) {
  // The tracked angles are clamped, not just the camera's, so dragging past a limit builds up
  // nothing to drag back.
  realRotation.x = std::clamp(realRotation.x + delta.y * sensitivity, -90.f, 90.f);
  // Starting at yaw 30 with limitY 60, the range is -30 to 90.
  realRotation.y = std::clamp(realRotation.y - delta.x * sensitivity, startYaw_ - limitY, startYaw_ + limitY);
  if (Transform* t = Target()) DOLocalRotate(*t, realRotation, 0.1f);
}

}  // namespace rb
