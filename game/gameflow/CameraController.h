#pragma once
// Looks around the room in view mode: drag deltas turn the camera, pitch within +-90 degrees and
// yaw within +-limitY degrees of where the camera faced when the controller started.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class DragComponent;
class Transform;

class CameraController : public Component {
 public:
  float limitY = 60.f;        // degrees of yaw either way
  float sensitivity = 0.1f;   // degrees per pixel
  Ref<Transform> cameraTransform;  // the main camera's when left empty
  Ref<DragComponent> dragComponent;
  glm::vec3 realRotation{0.f};  // pitch, yaw, roll as the controller tracks them

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  void OnDelta(glm::vec2 delta);

 private:
  Transform* Target() const;
  float startYaw_ = 0.f;
  bool subscribed_ = false;
};

}  // namespace rb
