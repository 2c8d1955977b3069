#include "game/root/ComposeGame.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/common/PrefsStore.h"
#include "game/common/StoredKeys.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/root/GameLinks.h"
#include "game/services/AdConfig.h"
#include "game/services/ServiceManager.h"

namespace rb {

static_assert(StoredKeys::ConsentState.name == LocalConsent::kStatusKey);
static_assert(StoredKeys::ConsentPersonalised.name == LocalConsent::kAnswerKey);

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
  // The ad network's clock and the services' main-thread step run at the end of a frame.
  auto* services = engine.AddModule<ServiceManagerModule>();
  Physics::LoadLayers();

  if (config.store)
    SetKeyValueStore(config.store);
  else
    BindPrefsStore();

  std::shared_ptr<AdConfig> adConfig;
  if (config.houseAds || !config.analytics) adConfig = AdConfig::Load();
  if (config.analytics) {
    ServiceManager::SetAnalytics(config.analytics);
  } else {
    auto sink = std::make_unique<AnalyticsFileSink>();  // DataDir()/analytics.jsonl
    sink->failDependencyCheck = adConfig->failAnalyticsDependencyCheck;
    services->UseAnalytics(std::move(sink));
  }
  if (config.attribution) services->UseAttribution(config.attribution);
  else if (!config.analytics)
    services->UseAttribution(std::make_unique<AttributionFileSink>());  // DataDir()/attribution.jsonl
  if (config.houseAds) {
    services->UseNetwork(std::make_unique<HouseAdNetwork>(adConfig->house.ToNetworkConfig()));
  } else {
    services->UseNetwork(config.adNetwork);
  }
  // The player's privacy answer lives in the game's store with the rest of their progress.
  if (config.askConsent)
    services->UseConsent(std::make_unique<LocalConsent>(
        ConsentStorage{[](const std::string& k, int d) { return KeyValueStore().GetInt(k, d); },
                       [](const std::string& k, int v) { KeyValueStore().SetInt(k, v); },
                       [](const std::string& k) { KeyValueStore().DeleteKey(k); }}));
  if (config.scriptedRewardedAnswer) ServiceManager::SetRewardedAnswer(config.scriptedRewardedAnswer);

  engine.AddModule<GameLinks>();  // the subsystems' connections, for as long as this engine lives
  ServiceManager::Install();      // the wallet's rewarded ads, also before a global data object starts
  // The wallet is read before any scene starts, so a session that begins in a room (a replay,
  // a test) has the same coins as one that came through the menu.
  if (!PlayerGlobalInfo::IsInitialized()) PlayerGlobalInfo::Load();
  return out;
}

}  // namespace rb
