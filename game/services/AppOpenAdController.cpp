/*
 * Shows the app-open ad at three moments: three unscaled seconds after Start, on the back-quote
 * key, and when the application resumes. All of them go through ShowAdIfReady, which decides
 * whether an ad may appear.
 */
#include "game/services/AppOpenAdController.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/common/Commons.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_COMPONENT(AppOpenAdController);

void AppOpenAdController::Reflect(Fields& f) {
  f("obj", obj);
  f("isShowAoA", isShowAoA);
}

void AppOpenAdController::Start() {
  if (Instance() != this) return;
  // The game does not run in the background, so there is nothing to catch up on when it returns.
  Commons::SetTimeoutUnscaledTime(
      this, [this] { ShowAdIfReady(); }, 3.f);
}

void AppOpenAdController::Update() {
  if (Input::GetKeyDown(Key::BackQuote)) ShowAdIfReady();
}

void AppOpenAdController::OnApplicationPause(bool paused) {
  if (!paused && ServiceManager::ads()) ShowAdIfReady();
}

void AppOpenAdController::ShowAdIfReady() {
  // Staging sessions show no app-open ad; without a manager instance this test is skipped and the
  // null check on ads decides.
  if (ServiceManager::Instance() && ServiceManager::IsStaging()) return;
  IAd* ads = ServiceManager::ads();
  if (ads && ads->IsAppOpenAdsReady() && isShowAoA) ServiceManager::ShowAppOpen();
}

void AppOpenAdController::GameActive() {
  // Entries whose object no longer resolves are skipped.
  for (const Ref<GameObject>& o : obj)
    if (GameObject* g = o.Get()) g->SetActive(true);
}

}  // namespace rb
