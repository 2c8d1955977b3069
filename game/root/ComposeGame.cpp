#include "game/root/ComposeGame.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/common/PrefsStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/root/GameLinks.h"
#include "game/services/ServiceManager.h"

namespace rb {

ComposedGame ComposeGame(Engine& engine, const GameConfig& config) {
  ComposedGame out;
  Physics::cookOnCallingThread = !config.cookOnWorkers;

  // Module order is call order within each phase of the frame. The renderer comes first, as the
  // platform always had it; input before the UI, which installs its pointer hook on Input and so
  // sees touches first.
  if (config.render == GameConfig::Render::Gl)
    out.renderer = engine.AddModule<Renderer>();
  else if (config.render == GameConfig::Render::Null)
    engine.AddModule<NullRenderer>();
  engine.AddModule<Input>();
  SetInputEventSink([](const InputEvent& e) { Input::QueueEvent(e); });
  engine.AddModule<ui::UiSystem>();
  engine.AddModule<PhysicsWorld>();
  engine.AddModule<Tweens>();
  engine.AddModule<Audio>(config.sound == GameConfig::Sound::Device ? Audio::Mode::Device : Audio::Mode::Silent);
  engine.AddModule<ServiceManagerModule>();  // scripted ad answers arrive at the end of a frame
  Physics::LoadLayers();

  if (config.store)
    SetKeyValueStore(config.store);
  else
    BindPrefsStore();
  ServiceManager::SetAnalytics(config.analytics);
  ServiceManager::SetRewardedAnswer(config.scriptedRewardedAnswer);

  engine.AddModule<GameLinks>();  // the subsystems' connections, for as long as this engine lives
  ServiceManager::Install();      // the wallet's rewarded ads, also before a global data object starts
  // The wallet is read before any scene starts, so a session that begins in a room (a replay,
  // a test) has the same coins as one that came through the menu.
  if (!PlayerGlobalInfo::IsInitialized()) PlayerGlobalInfo::Load();
  return out;
}

}  // namespace rb
