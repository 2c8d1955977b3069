#pragma once
// The game as the composition root makes it, for tests: an in-memory store, analytics and
// attribution sinks (nothing reaches a data folder), a scripted ad network that does nothing
// until the test says so, silent, cooking at the request so every run plays the same.
#include <functional>

#include "engine/core/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/services/Attribution.h"
#include "engine/services/ScriptedAdNetwork.h"
#include "game/common/KeyValueStore.h"
#include "game/root/ComposeGame.h"

namespace rbtest {

struct TestGame {
  rb::MemoryKeyValueStore store;
  rb::MemoryAnalytics analytics;
  rb::MemoryAttribution attribution;
  rb::ScriptedAdNetwork ads;

  // Changes a test makes to the configuration before the game is composed.
  std::function<void(rb::GameConfig&)> configure;

  rb::GameConfig Config(rb::GameConfig::Render render = rb::GameConfig::Render::None) {
    rb::GameConfig config;
    config.render = render;
    config.store = &store;
    config.analytics = &analytics;
    config.attribution = &attribution;
    config.adNetwork = &ads;
    config.cookOnWorkers = false;
    if (configure) configure(config);
    return config;
  }
  void Compose(rb::Engine& engine, rb::GameConfig::Render render = rb::GameConfig::Render::None) {
    analytics.CheckDependencies({});
    rb::ComposeGame(engine, Config(render));
  }
};

}  // namespace rbtest
