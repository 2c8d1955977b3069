#pragma once
// What the command line asks of the game, as the composition root's configuration.
#include "engine/platform/AppOptions.h"
#include "game/root/ComposeGame.h"

namespace rb {
// headless: whether the platform fell back to (or was asked for) a surface without a window.
GameConfig GameConfigFor(const AppOptions& options, bool headless);
}  // namespace rb
