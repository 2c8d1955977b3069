#pragma once
// A sound loaded from a WAV file (PCM 16-bit, mono or stereo) or made in code. Clips are shared
// assets: `AssetRef<AudioClip>` fields name a .wav path under assets/.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace rb {

class AudioClip : public Asset {
 public:
  const char* TypeName() const override { return "AudioClip"; }

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Sample frames (one value per channel each).
  int frames() const { return channels_ ? static_cast<int>(samples_.size()) / channels_ : 0; }
  float length() const { return frequency_ ? static_cast<float>(frames()) / frequency_ : 0.f; }
  const std::vector<std::int16_t>& samples() const { return samples_; }  // interleaved
  const std::string& name() const { return name_; }

  // Parses a RIFF/WAVE file image. `file` names it in errors, which give the chunk and byte offset.
  static std::shared_ptr<AudioClip> FromWav(const std::vector<std::uint8_t>& bytes, const std::string& file);
  static std::shared_ptr<AudioClip> LoadWavFile(const std::string& fullPath, const std::string& displayName);
  // A clip from interleaved samples (tests, generated sounds).
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<std::int16_t> samples, int channels,
                                                int frequency);

  // A 16-bit PCM RIFF/WAVE file image of interleaved samples.
  static std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples, int channels, int frequency);

  // The audio module's device buffer for this clip; valid while `bufferEpoch` matches its device.
  mutable unsigned buffer = 0;
  mutable std::uint64_t bufferEpoch = 0;

 private:
  std::string name_;
  std::vector<std::int16_t> samples_;
  int channels_ = 0;
  int frequency_ = 0;
};

}  // namespace rb
