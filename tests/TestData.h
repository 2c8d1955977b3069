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

// A fresh empty directory for one test (per process, so tests can run in parallel).
inline std::string ScratchDir(const std::string& name) {
  auto p = std::filesystem::temp_directory_path() / ("rubble-test-" + name + "-" + std::to_string(getpid()));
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
