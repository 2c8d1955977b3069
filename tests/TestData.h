#pragma once
// Where tests find the shared test data (real files nobody here wrote) and scratch space.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace rbtest {

// $RUBBLE_SHARED if set, else the shared folder next to the repository.
inline std::string SharedDir() {
  if (const char* s = std::getenv("RUBBLE_SHARED"); s && *s) return s;
  return RUBBLE_SHARED_DIR;
}

// The shared sample files are there (a clone of the repository alone has none of them).
inline bool SharedDataPresent() { return std::filesystem::is_directory(SharedDir() + "/testdata"); }
// CI runs every test: missing shared data there is a failure, not a skip.
inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}


// This process's own folder in the temp folder; the test main removes it when the run ends, so
// a run leaves nothing behind (and processes running in parallel never share one).
inline std::filesystem::path ProcessScratchRoot() {
  return std::filesystem::temp_directory_path() / ("rubble-test-" + std::to_string(getpid()));
}

// The data folder every test of the run starts with (never the player's own).
inline std::string RunDataDir() { return (ProcessScratchRoot() / "data").string(); }

// A fresh empty directory for one test, inside the process's scratch root.
inline std::string ScratchDir(const std::string& name) {
  auto p = ProcessScratchRoot() / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

}  // namespace rbtest

// First line of a test that reads the shared sample files: without them it is skipped with one
// line saying where they were looked for, except under CI, where it fails.
#define RBTEST_NEEDS_SHARED_DATA()                                                                    \
  do {                                                                                                \
    if (!::rbtest::SharedDataPresent()) {                                                             \
      if (::rbtest::InCi()) FAIL() << "shared test data missing: " << ::rbtest::SharedDir() << "/testdata"; \
      GTEST_SKIP() << "shared test data not found at " << ::rbtest::SharedDir()                       \
                   << "/testdata (set RUBBLE_SHARED to point elsewhere)";                            \
    }                                                                                                 \
  } while (0)
