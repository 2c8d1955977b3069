#include "game/gameflow/CurrencyDrop.h"

#include <algorithm>

#include <glm/gtx/quaternion.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/tween/Shortcuts.h"
#include "game/common/Commons.h"
#include "game/gameflow/GameplayScene.h"

namespace rb {

RB_COMPONENT(CurrencyDrop);

namespace {
// How close to the camera a pickup ends its flight (world units), so it reads as reaching the counter.
constexpr float kCounterDepth = 1.f;
// Size of the pickup on the screen, as a fraction of the screen height: what it may start at
// (a drop far away or right in front of the lens) and what it ends at, about the counter's icon.
constexpr float kMinScreenSize = 0.03f;
constexpr float kMaxScreenSize = 0.09f;
constexpr float kCounterScreenSize = 0.06f;

Camera* RoomCamera() {
  if (auto* gs = GameplayScene::Instance())
    if (auto* cam = gs->mainCamera.Get()) return cam;
  return Camera::main();
}
}  // namespace

void CurrencyDrop::Reflect(Fields& f) {
  f("UICurrencyImage", UICurrencyImage);
  f("currencyModel", currencyModel);
  f("Trail", Trail);
  f("receiveSFX", receiveSFX);
}

void CurrencyDrop::SetTrail(bool on) {
  GameObject* t = Trail.Get();
  if (!t) return;
  if (auto* tr = t->GetComponent<TrailRenderer>()) tr->emitting = on;
  t->SetActive(on);
}

void CurrencyDrop::SetCollider(bool on) {
  for (Collider* c : gameObject().GetComponents<Collider>()) c->SetEnabled(on);
}

void CurrencyDrop::Init(std::function<void()> callback, glm::vec2 targetPosition) {
  callback_ = std::move(callback);
  target_ = targetPosition;
  stage_ = Stage::Launched;
  // The collider goes first: changing a body's shape rebuilds it, which would drop the force.
  SetCollider(false);
  SetTrail(true);
  if (auto* body = GetComponent<Rigidbody>()) {
    body->SetKinematic(false);
    body->AddForce(glm::vec3(0.f, kLaunchForce, 0.f), ForceMode::Force);
  }
  Commons::SetTimeout(this, kLandAfter, [this] {
    stage_ = Stage::Landing;
    SetCollider(true);
  });
  Commons::SetTimeout(this, kPickupAfter, [this] { StartToCounter(); });
}

void CurrencyDrop::StartToCounter() {
  stage_ = Stage::ToCounter;
  if (auto* body = GetComponent<Rigidbody>()) body->SetKinematic(true);
  // On its way to the counter the pickup belongs to the screen: it must not shove the wreckage.
  SetCollider(false);
  SetTrail(false);
  if (auto* g = UICurrencyImage.Get()) g->SetActive(true);
  GameObject* model = currencyModel.Get();
  if (model) model->SetActive(true);

  Camera* cam = RoomCamera();
  glm::vec3 world = transform().position();
  glm::vec3 onScreen = cam ? cam->WorldToScreenPoint(world) : glm::vec3(target_, kCounterDepth);
  screen_ = glm::vec2(onScreen);
  transform().SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));

  glm::vec2 from = screen_;
  float fromDepth = onScreen.z > 0.f ? onScreen.z : kCounterDepth;
  float toDepth = std::min(fromDepth, kCounterDepth);

  // The pickup comes towards the camera so nothing in the room hides it, but its size on the
  // screen must not grow with it: a coin a metre from the lens would cover half the room. The
  // drop is scaled with its depth so that it keeps the size it had in the room (within the
  // limits of a readable pickup) and ends as large as the counter's icon.
  const glm::vec3 baseScale = transform().localScale();
  float rawPx = 0.f, startPx = 0.f, endPx = 0.f;
  if (cam && onScreen.z > 0.f) {
    const float height = static_cast<float>(std::max(1, cam->pixelSize().y));
    float extent = std::max({baseScale.x, baseScale.y, baseScale.z});
    if (model) {
      const glm::vec3 m = model->transform().localScale();
      extent *= std::max({m.x, m.y, m.z});
    }
    rawPx = glm::length(glm::vec2(cam->WorldToScreenPoint(world + cam->transform().up() * extent)) - from);
    startPx = std::clamp(rawPx, kMinScreenSize * height, kMaxScreenSize * height);
    endPx = kCounterScreenSize * height;
    // A flat coin seen edge-on is a thin bar: lay the model's face in the screen's plane, so it
    // shows as a round coin anywhere on its way, even near the edge of the view.
    if (model)
      model->transform().SetLocalRotation(glm::rotation(glm::vec3(0.f, 1.f, 0.f), -cam->transform().forward()));
  }

  Ref<Camera> camRef(cam);
  auto progress = std::make_shared<float>(0.f);
  DOFloat([progress] { return *progress; },
          [this, progress, from, fromDepth, toDepth, camRef, baseScale, rawPx, startPx, endPx](float t) {
            *progress = t;
            screen_ = from + (target_ - from) * t;
            Camera* c = camRef.Get();
            if (!c) return;
            // Most of the way towards the camera early, so the pickup is soon in front of the room.
            const float ease = 1.f - (1.f - t) * (1.f - t) * (1.f - t);
            const float depth = fromDepth + (toDepth - fromDepth) * ease;
            transform().SetPosition(c->ScreenToWorldPoint(glm::vec3(screen_, depth)));
            if (rawPx > 0.f) {
              // Screen size goes as world size over depth.
              const float px = startPx + (endPx - startPx) * t;
              transform().SetLocalScale(baseScale * (px / rawPx) * (depth / fromDepth));
            }
          },
          1.f, kFlyToCounter)
      .SetTarget(this)
      .OnComplete([this] { Arrive(); });
}

void CurrencyDrop::Arrive() {
  if (stage_ == Stage::Arrived) return;
  stage_ = Stage::Arrived;
  if (auto cb = std::move(callback_)) cb();
  if (auto* gs = GameplayScene::Instance()) gs->PlaySfx(receiveSFX);
  Destroy(&gameObject());
}

}  // namespace rb
