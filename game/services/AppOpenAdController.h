#pragma once
// Shows an app-open ad 3 s after the game starts, when the game comes back from the background,
// and when the back-quote key is pressed (for trying it on a desktop). One instance lives on the
// global data object.
#include <vector>

#include "engine/core/Object.h"
#include "game/common/Singleton.h"

namespace rb {

class AppOpenAdController : public Singleton<AppOpenAdController> {
 public:
  // Authored: objects GameActive switches on, and whether app-open ads are shown at all.
  std::vector<Ref<GameObject>> obj;
  bool isShowAoA = false;

  void Reflect(Fields& f) override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  void ShowAdIfReady();
  void GameActive();
};

}  // namespace rb
