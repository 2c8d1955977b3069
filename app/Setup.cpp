#include "app/Setup.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/PrefsStore.h"
#include "game/gameflow/GameHooks.h"
#include "game/services/ServiceManager.h"

namespace rb {

void AddGameModules(Engine& engine, const AppOptions& /*options*/) {
  // Input before the UI: the UI installs its pointer hook on Input and sees touches first.
  engine.AddModule<Input>();
  SetInputEventSink([](const InputEvent& e) { Input::QueueEvent(e); });
  engine.AddModule<ui::UiSystem>();
  engine.AddModule<PhysicsWorld>();
  engine.AddModule<Tweens>();
  // A window plays sound (silent, saying so once, without a device); headless runs make
  // pictures and dumps, so they do not open a sound device at all.
  engine.AddModule<Audio>(Screen::headless ? Audio::Mode::Silent : Audio::Mode::Device);
  engine.AddModule<ServiceManagerModule>();

  // Stored progress goes to the SQLite store in the data directory; the global data object of
  // the first scene then loads the wallet and starts the services through these hooks.
  BindPrefsStore();
  ServiceManager::ConnectStartupHooks();
  ConnectGameHooks();
}

}  // namespace rb
