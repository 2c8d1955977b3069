#include "app/Setup.h"

namespace rb {

GameConfig GameConfigFor(const AppOptions& /*options*/, bool headless) {
  GameConfig config;
  config.render = GameConfig::Render::Gl;
  // Headless runs make pictures and dumps; they do not open a sound device at all.
  config.sound = headless ? GameConfig::Sound::Silent : GameConfig::Sound::Device;
  // Scripted sessions cook on workers like the game: a cook lands at a fixed physics step.
  config.cookOnWorkers = true;
  // The game's own ads. Headless runs have nobody to close them: they close as soon as they allow.
  config.houseAds = true;
  config.askConsent = true;
  config.houseAdsCloseThemselves = headless;
  return config;  // the SQLite store and the analytics file in the data folder
}

}  // namespace rb
