#pragma once
// One fresh game for a scripted session, composed as the game composes itself, with a private
// data folder (removed afterwards), an in-memory store and analytics sink, silent audio, cooking
// at the request, and the weapon range as build index 1 (or the game's own build list).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Camera.h"
#include "tests/TestGame.h"
#include "game/script/ScriptRunner.h"
#include "tests/TestData.h"

namespace rbtest {

class ScriptSession {
 public:
  // prepare runs on the test game before it is composed (its scripted ads, its configuration).
  explicit ScriptSession(const std::string& name, bool gameBuildList = false,
                         const std::function<void(TestGame&)>& prepare = {}) {
    using namespace rb;
    Screen::width = 1280;
    Screen::height = 720;
    previousDataDir_ = DataDir();
    data = ScratchDir(name);
    SetDataDir(data);
    AssetDatabase::Clear();  // weapons keep run-time state (ready times, counters) per process
    engine = std::make_unique<Engine>();
    if (prepare) prepare(game);
    game.Compose(*engine);
    if (gameBuildList)
      engine->scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    else
      engine->scenes().SetBuildList({"scenes/menu.json", "scenes/weapon_range.json"});
    out = ScratchDir(name + "-out");
    runner = std::make_unique<ScriptRunner>(*engine, out);
  }
  ~ScriptSession() {
    runner.reset();
    engine.reset();
    // Back to the folder the test run had, never to the player's own.
    rb::SetDataDir(previousDataDir_);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::remove_all(out, ec);
  }
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  void Play(const nlohmann::json& script, const std::string& file = "test-script.json") {
    runner->Run(rb::Script::Parse(script.dump(), file));
  }
  nlohmann::json Dump() const { return nlohmann::json::parse(runner->Dump()); }
  // Where a world point appears on screen, 0..1 with 0,0 top left (as scripts write taps).
  nlohmann::json ScreenPoint(const glm::vec3& world) const {
    glm::vec3 p = rb::Camera::main()->WorldToScreenPoint(world);
    return nlohmann::json::array({p.x / rb::Screen::width, p.y / rb::Screen::height});
  }
  nlohmann::json ScreenPointOf(const std::string& name) const {
    rb::GameObject* g = engine->Find(name);
    EXPECT_NE(g, nullptr) << name;
    return g ? ScreenPoint(g->transform().position()) : nlohmann::json::array({0.5, 0.5});
  }
  // A model's entry in a dump, or null.
  static const nlohmann::json* Model(const nlohmann::json& dump, const std::string& name) {
    for (auto& o : dump["voxelObjects"])
      if (o["name"] == name) return &o;
    return nullptr;
  }

  TestGame game;
  rb::MemoryKeyValueStore& store = game.store;
  rb::MemoryAnalytics& analytics = game.analytics;
  std::unique_ptr<rb::Engine> engine;
  std::unique_ptr<rb::ScriptRunner> runner;
  std::string data, out;

 private:
  std::string previousDataDir_;
};

}  // namespace rbtest
