#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  // Whatever a test stores by default (settings, analytics lines, device id) goes to a private
  // directory of this process, never into the player's own data directory.
  auto data = std::filesystem::temp_directory_path() / ("rubble-test-data-" + std::to_string(getpid()));
  rb::SetDataDir(data.string());
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return rc;
}
