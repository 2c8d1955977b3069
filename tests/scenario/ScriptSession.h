#pragma once
// One fresh game for a scripted session: the modules as the game has them, a private data folder
// and store, silent audio, and the weapon range as build index 1 (or the game's own build list).
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/script/ScriptRunner.h"
#include "game/services/ServiceManager.h"
#include "tests/TestData.h"

namespace rbtest {

class ScriptSession {
 public:
  explicit ScriptSession(const std::string& name, bool gameBuildList = false) {
    using namespace rb;
    Screen::width = 1280;
    Screen::height = 720;
    SetDataDir(ScratchDir(name));
    SetKeyValueStore(&store);
    AssetDatabase::Clear();  // weapons keep run-time state (ready times, counters) per process
    ServiceManager::Reset();
    analytics.CheckDependencies({});
    ServiceManager::SetAnalytics(&analytics);
    PlayerGlobalInfo::Reset();
    DestructProgress::ClearCounters();
    engine = std::make_unique<Engine>();
    engine->AddModule<Input>();
    engine->AddModule<ui::UiSystem>();
    engine->AddModule<PhysicsWorld>();
    engine->AddModule<Tweens>();
    engine->AddModule<Audio>(Audio::Mode::Silent);
    Physics::LoadLayers();
    if (gameBuildList)
      engine->scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    else
      engine->scenes().SetBuildList({"scenes/menu.json", "scenes/weapon_range.json"});
    out = ScratchDir(name + "-out");
    runner = std::make_unique<ScriptRunner>(*engine, out);
  }
  ~ScriptSession() {
    using namespace rb;
    runner.reset();
    engine.reset();
    Input::Reset();
    ServiceManager::Reset();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir("");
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

  rb::MemoryKeyValueStore store;
  rb::MemoryAnalytics analytics;
  std::unique_ptr<rb::Engine> engine;
  std::unique_ptr<rb::ScriptRunner> runner;
  std::string out;
};

}  // namespace rbtest
