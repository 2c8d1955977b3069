#include "app/Setup.h"

#include "engine/core/Engine.h"

namespace rb {

void AddGameModules(Engine& /*engine*/, const AppOptions& /*options*/) {
  // Modules of other subsystems are added here as they arrive (the renderer comes from App).
}

}  // namespace rb
