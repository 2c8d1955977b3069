/*
 * Loads the scene with the authored build index when the button on the same object is clicked.
 * Awake subscribes OnClick and OnDestroy removes it; the index is checked at each click, not at
 * load.
 */
#include "game/ui/SceneButton.h"

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_METHOD(SceneButton, OnClick);

RB_COMPONENT(SceneButton);

void SceneButton::Reflect(Fields& f) { f("buildIndex", buildIndex, NameOf("scene")); }

void SceneButton::Awake() {
  button_ = Ref<ui::Button>(GetComponent<ui::Button>());
  if (ui::Button* b = button_.Get())
    b->onClick.Add(this, &SceneButton::OnClick);
  else
    Diagnostics::Report(*this, "", "has no Button next to it");
}

void SceneButton::OnDestroy() {
  if (ui::Button* b = button_.Get()) b->onClick.Remove(this, &SceneButton::OnClick);
}

void SceneButton::OnClick() {
  SceneManager& sm = Engine::Get().scenes();
  // Valid indices run from 0 to the count minus one: with three scenes, 2 loads and 3 is logged
  // and ignored.
  if (buildIndex < 0 || buildIndex >= sm.sceneCountInBuildSettings()) {
    Log::Error("SceneButton on \"", gameObject().name, "\": no scene with build index ", buildIndex);
    return;
  }
  sm.LoadScene(buildIndex);
}

}  // namespace rb
