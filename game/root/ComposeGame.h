#pragma once
// The composition root: the one place that decides what a run of the game is made of. It adds
// the engine modules in their frame order, binds the store and the analytics sink, picks the ad
// network, the renderer and where collision meshes are cooked, connects the game's subsystems
// to each other, and loads the wallet. The game, scripted sessions, scenario tests, benchmarks
// and the asset checker all call it, so they all run the same game.
#include <optional>

namespace rb {

class Engine;
class IAdNetwork;
class IAnalytics;
class IAttribution;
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
  // Where ad revenue is reported (not owned). Null: attribution.jsonl in the data folder when the
  // analytics sink is the data folder's too; nowhere when the caller gave its own analytics sink.
  IAttribution* attribution = nullptr;
  // The ad network. houseAds: the game's own network, set up from AdConfig (the game). Otherwise
  // the caller's (not owned; tests pass a ScriptedAdNetwork), or none: no ad is ever ready.
  bool houseAds = false;
  IAdNetwork* adNetwork = nullptr;
  // Ask for privacy consent on first start (the game). Off: no consent service, no form.
  bool askConsent = false;
  // Rewarded ads answer this at the end of the frame they were asked for, whatever the network
  // (sessions that only need an answer); unset: the network decides.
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
