#pragma once
// The composition root: which engine modules and game systems a run of the game has.
#include "engine/platform/AppOptions.h"

namespace rb {
class Engine;
// Adds the engine and game modules (physics, input, UI, audio, tweens...) after the platform
// has opened its window and renderer. Extend here when a subsystem needs a module.
void AddGameModules(Engine& engine, const AppOptions& options);
}  // namespace rb
