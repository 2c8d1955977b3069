/*
 * Writes damaged text into a scratch directory's device-id file and checks that rb::DeviceId
 * replaces it with 32 characters plus a newline, keeping the old bytes in a sibling file. Setting
 * the same data directory again before the next DeviceId call stands in for a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestData.h"
#include "engine/platform/DataDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DataDirTest, DamagedDeviceIdIsKeptBesideItsReplacement) {
  const std::string dir = rbtest::ScratchDir("device-id");
  const fs::path file = fs::path(dir) / "device-id";
  // Records encoded under the old text read back only with it, so it must survive.
  for (const std::string damaged : {"not-an-id\n", "0123456789abcdef0123456789abcdeX\n"}) {
    SCOPED_TRACE(damaged);
    { std::ofstream(file, std::ios::binary) << damaged; }
    rb::SetDataDir(dir);
    const std::string id = rb::DeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(ReadAll(file), id + "\n");
    int kept = 0;
    // Comparing contents as well as the prefix keeps the first pass's file out of the second
    // pass's count.
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("device-id.broken-", 0) == 0 && ReadAll(e.path()) == damaged) ++kept;
    EXPECT_EQ(kept, 1);
    // The new id is stable across restarts.
    rb::SetDataDir(dir);
    EXPECT_EQ(rb::DeviceId(), id);
  }
  int keptTotal = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("device-id.broken-", 0) == 0) ++keptTotal;
  // Two damaged texts leave two files, so the second must not overwrite the first.
  EXPECT_EQ(keptTotal, 2);
  rb::SetDataDir("");
}

}  // namespace
