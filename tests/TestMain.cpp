#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/platform/DataDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  // Mesh colliders cooked on workers would be swapped in at whichever step finds the cook done;
  // cooked at the request, the swap is always the next step and every run plays the same.
  // The tests of the worker path switch this off for themselves.
  rb::Physics::cookOnCallingThread = true;
  // Whatever a test stores by default (settings, analytics lines, device id) goes to a private
  // directory of this process, never into the player's own data directory.
  auto data = std::filesystem::temp_directory_path() / ("rubble-test-data-" + std::to_string(getpid()));
  rb::SetDataDir(data.string());
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return rc;
}
