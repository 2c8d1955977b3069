// WAV files: the RIFF/WAVE reader of the audio clips.
#include <vector>

#include "FuzzTarget.h"
#include "engine/assets/AssetError.h"
#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = rbfuzz::Setup("wav");
  std::vector<std::uint8_t> bytes(data, data + size);
  // A refusal through AssetError is an accepted outcome; any other exception escapes and counts as
  // a fault. A null clip has no length to ask for.
  try {
    auto clip = rb::AudioClip::FromWav(bytes, "fuzz.wav");
    if (clip) (void)clip->length();
  } catch (const rb::AssetError&) {
  }
  return 0;
}
