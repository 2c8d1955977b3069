#pragma once
// The composition root: the one place that decides what a run of the game is made of. It adds
// the engine modules in their frame order, binds the store and the analytics sink, picks the ad
// network, the renderer and where collision meshes are cooked, connects the game's subsystems
// to each other, and loads the wallet. The game, scripted sessions, scenario tests, benchmarks
// and the asset checker all call it, so they all run the same game.
#include <optional>

namespace rb {

class Engine;
class IAnalytics;
class IKeyValueStore;
class Renderer;

struct GameConfig {
  // A window plays sound through the device (silent, saying so once, without one); headless
  // runs stay silent without opening a device.
  enum class Sound { Device, Silent };
  // Gl needs the platform's GL context (App::Open with renderer off); Null draws nothing.
  enum class Render { None, Null, Gl };

  Sound sound = Sound::Silent;
  Render render = Render::None;
  // The caller's store and sink (not owned). Null: the SQLite store and the JSON-lines file in
  // the data folder.
  IKeyValueStore* store = nullptr;
  IAnalytics* analytics = nullptr;
  // The rewarded-ad network. Unset: the house stand-in, which never has an ad ready. Set: a
  // scripted network whose ads show and answer on the next frame whether they were watched.
  std::optional<bool> scriptedRewardedAnswer;
  // Cook mesh colliders on worker threads (the game and its scripted sessions; a cook lands at a
  // fixed physics step either way) or at the request, where the next step always has it (tests).
  bool cookOnWorkers = true;
};

struct ComposedGame {
  Renderer* renderer = nullptr;  // the GL renderer when one was asked for
};

// Call once on a fresh engine, after the platform has opened its window or surface.
ComposedGame ComposeGame(Engine& engine, const GameConfig& config);

}  // namespace rb
