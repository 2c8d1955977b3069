#pragma once
// Each fuzz target defines LLVMFuzzerTestOneInput. Errors a reader reports the way the game
// expects (AssetError, or a failed decode) are ordinary outcomes; anything else that escapes,
// a crash, or a sanitizer report is a fault. The same target runs under libFuzzer (scripts/fuzz)
// and, through ReplayMain.cpp, replays its committed corpus in the plain build's test run.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/Log.h"

namespace rbfuzz {
// Keeps the log off stderr (millions of error lines would swamp the run) and gives the target a
// scratch folder of its own.
inline std::string& ScratchDir() {
  static std::string dir;
  return dir;
}
inline std::string Setup(const char* name) {
  rb::Log::SetStderrLevel(static_cast<rb::LogLevel>(-1));  // below Error: nothing reaches stderr
  auto dir = std::filesystem::temp_directory_path() / (std::string("rubble-fuzz-") + name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ScratchDir() = dir.string();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
  });
  return dir.string();
}
}  // namespace rbfuzz
