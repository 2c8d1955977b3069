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

// A fresh empty directory for one test (per process, so tests can run in parallel).
inline std::string ScratchDir(const std::string& name) {
  auto p = std::filesystem::temp_directory_path() / ("rubble-test-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

}  // namespace rbtest
