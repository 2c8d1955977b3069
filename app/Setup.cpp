#include "app/Setup.h"

#include "game/script/ScriptRunner.h"

namespace rb {

GameConfig GameConfigFor(const AppOptions& options, bool headless) {
  GameConfig config;
  config.render = GameConfig::Render::Gl;
  // Headless runs make pictures and dumps; they do not open a sound device at all.
  config.sound = headless ? GameConfig::Sound::Silent : GameConfig::Sound::Device;
  // Scripted sessions cook on workers like the game: a cook lands at a fixed physics step.
  config.cookOnWorkers = true;
  // The game's own ads and the privacy form, in a window. A headless run has nobody to answer
  // them: a script gets them when it answers them itself (an "ad" or a "consent" command), and a
  // plain headless screenshot gets neither, so the picture shows the room.
  if (!headless) {
    config.houseAds = true;
    config.askConsent = true;
  } else if (!options.script.empty()) {
    try {
      for (const ScriptCommand& c : Script::Load(options.script).commands) {
        if (c.kind == ScriptCommand::Kind::Ad) config.houseAds = true;
        if (c.kind == ScriptCommand::Kind::Consent) config.askConsent = true;
      }
    } catch (const std::exception&) {
      // The session reports the bad script itself before anything runs.
    }
  }
  return config;  // the SQLite store and the analytics file in the data folder
}

}  // namespace rb
