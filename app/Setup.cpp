#include "app/Setup.h"

namespace rb {

GameConfig GameConfigFor(const AppOptions& options, bool headless) {
  GameConfig config;
  config.render = GameConfig::Render::Gl;
  // Headless runs make pictures and dumps; they do not open a sound device at all.
  config.sound = headless ? GameConfig::Sound::Silent : GameConfig::Sound::Device;
  // A scripted session is a replay: it must not depend on how fast the workers cook.
  config.cookOnWorkers = options.script.empty();
  return config;  // the SQLite store and the analytics file in the data folder
}

}  // namespace rb
