#include "game/gameflow/CurrencyDrop.h"

#include <algorithm>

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
  if (auto* g = currencyModel.Get()) g->SetActive(true);

  Camera* cam = RoomCamera();
  glm::vec3 world = transform().position();
  glm::vec3 onScreen = cam ? cam->WorldToScreenPoint(world) : glm::vec3(target_, kCounterDepth);
  screen_ = glm::vec2(onScreen);
  transform().SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));

  glm::vec2 from = screen_;
  float fromDepth = onScreen.z > 0.f ? onScreen.z : kCounterDepth;
  float toDepth = std::min(fromDepth, kCounterDepth);
  Ref<Camera> camRef(cam);
  auto progress = std::make_shared<float>(0.f);
  DOFloat([progress] { return *progress; },
          [this, progress, from, fromDepth, toDepth, camRef](float t) {
            *progress = t;
            screen_ = from + (target_ - from) * t;
            if (Camera* c = camRef.Get())
              transform().SetPosition(c->ScreenToWorldPoint(glm::vec3(screen_, fromDepth + (toDepth - fromDepth) * t)));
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
