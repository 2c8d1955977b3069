#include "app/Setup.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/PrefsStore.h"
#include "game/gameflow/RoomHooks.h"
#include "game/services/ServiceManager.h"

namespace rb {

void AddGameModules(Engine& engine, const AppOptions& /*options*/) {
  // Input before the UI: the UI installs its pointer hook on Input and sees touches first.
  engine.AddModule<Input>();
  SetInputEventSink([](const InputEvent& e) { Input::QueueEvent(e); });
  engine.AddModule<ui::UiSystem>();
  engine.AddModule<PhysicsWorld>();
  engine.AddModule<Tweens>();
  engine.AddModule<Audio>();  // runs silent (and says so once) without an audio device
  engine.AddModule<ServiceManagerModule>();

  // Stored progress goes to the SQLite store in the data directory; the global data object of
  // the first scene then loads the wallet and starts the services through these hooks.
  BindPrefsStore();
  ServiceManager::ConnectStartupHooks();
  ConnectRoomHooks();  // voxel models report to the room's progress, sounds and drops
}

}  // namespace rb
