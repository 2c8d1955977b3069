#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

int main(int, char**) {
  rb::Engine engine;
  engine.RunFrames(3);
  rb::Log::Info("rubble: engine started");
  return 0;
}
