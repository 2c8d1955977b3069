#pragma once
// A fresh game composed as it runs (the composition root), with an in-memory store and analytics
// sink so a benchmark never touches the player's data folder. The store and sink outlive the
// engine: rooms report to them while they are torn down.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/services/Analytics.h"
#include "game/common/KeyValueStore.h"
#include "game/root/ComposeGame.h"

namespace rb {

struct BenchGame {
  MemoryKeyValueStore store;
  MemoryAnalytics analytics;
  std::unique_ptr<Engine> engine;
  Renderer* renderer = nullptr;

  explicit BenchGame(GameConfig::Render render = GameConfig::Render::Null) {
    analytics.CheckDependencies({});
    engine = std::make_unique<Engine>();
    GameConfig config;
    config.render = render;
    config.store = &store;
    config.analytics = &analytics;
    renderer = ComposeGame(*engine, config).renderer;
  }
  ~BenchGame() { engine.reset(); }
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;
};

}  // namespace rb
