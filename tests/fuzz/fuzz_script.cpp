// Scripted sessions: the reader of `rubble --script`, which must refuse every bad script with an
// error naming the file and the place.
#include <string>

#include "FuzzTarget.h"
#include "engine/assets/AssetError.h"
#include "game/script/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = rbfuzz::Setup("script");
  try {
    rb::Script::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz-script.json");
  } catch (const rb::AssetError&) {
  }
  return 0;
}
