#include "app/Setup.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"

namespace rb {

void AddGameModules(Engine& engine, const AppOptions& /*options*/) {
  // Input before the UI: the UI installs its pointer hook on Input and sees touches first.
  engine.AddModule<Input>();
  SetInputEventSink([](const InputEvent& e) { Input::QueueEvent(e); });
  engine.AddModule<ui::UiSystem>();
  engine.AddModule<PhysicsWorld>();
  engine.AddModule<Tweens>();
  engine.AddModule<Audio>();  // runs silent (and says so once) without an audio device
}

}  // namespace rb
