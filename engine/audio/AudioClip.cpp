/*
 * Turns WAV files into AudioClip objects and sample data back into WAV bytes. A loader registered
 * for .wav leads from the asset database to LoadWavFile, which reads the whole file and hands the
 * bytes to FromWav. That walks the RIFF chunks, checks the format and decodes the samples, and
 * FromSamples builds the clip. Malformed input raises AssetError, so a clip comes out complete or
 * not at all.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/TypeRegistry.h"

namespace rb {

RB_ASSET_KIND(AudioClip);

namespace {

// Assembles a little-endian value byte by byte, so host byte order and alignment don't matter: 44
// AC 00 00 gives 44100. The top byte is widened before the shift because 0x80 or more would reach
// the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::string At(size_t offset) { return "byte " + std::to_string(offset); }

// Registers the .wav loader with the asset database when the engine library is linked.
const bool g_wavLoaderRegistered = [] {
  AssetDatabase::RegisterLoader(".wav", [](const std::string& full, const std::string& rel) {
    return std::static_pointer_cast<Asset>(AudioClip::LoadWavFile(full, rel));
  });
  return true;
}();

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::vector<std::uint8_t>& b, const std::string& file) {
  // The RIFF tag, a size field and the WAVE tag take 12 bytes. The size field is not read; the
  // chunk walk is bounded by the buffer's real length instead.
  if (b.size() < 12) throw AssetError(file, At(0), "too short for a WAV file (" + std::to_string(b.size()) + " bytes)");
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    throw AssetError(file, At(0), "not a RIFF/WAVE file");
  bool haveFmt = false;
  int channels = 0, rate = 0, bits = 0;
  const std::uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  // A chunk header needs 8 bytes, so a shorter tail after the last chunk is ignored.
  while (pos + 8 <= b.size()) {
    std::string id(reinterpret_cast<const char*>(b.data() + pos), 4);
    std::uint32_t size = U32(b.data() + pos + 4);
    size_t body = pos + 8;
    // Compares against the bytes left instead of adding size to body, so a huge claimed size
    // cannot wrap. The loop condition keeps body within the buffer, so the subtraction cannot go
    // below zero.
    if (size > b.size() - body)
      throw AssetError(file, "chunk '" + id + "' at " + At(pos),
                       "chunk claims " + std::to_string(size) + " bytes but only " + std::to_string(b.size() - body) +
                           " remain (file truncated?)");
    if (id == "fmt ") {
      // The fields read below end at offset 16: bits is two bytes at offset 14.
      if (size < 16) throw AssetError(file, "chunk 'fmt ' at " + At(pos), "format chunk is too short");
      std::uint16_t format = U16(b.data() + body);
      channels = U16(b.data() + body + 2);
      rate = static_cast<int>(U32(b.data() + body + 4));
      bits = U16(b.data() + body + 14);
      if (format != 1 && format != 0xFFFE)
        throw AssetError(file, "chunk 'fmt ' at " + At(pos), "unsupported encoding " + std::to_string(format) +
                                                                  " (only PCM is supported)");
      if (bits != 16)
        throw AssetError(file, "chunk 'fmt ' at " + At(pos),
                         "unsupported sample size " + std::to_string(bits) + " bits (only 16-bit)");
      if (channels != 1 && channels != 2)
        throw AssetError(file, "chunk 'fmt ' at " + At(pos),
                         "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)");
      // A stored rate above the int range turns negative in the cast and fails the lower bound
      // here.
      if (rate < 1000 || rate > 192000)
        throw AssetError(file, "chunk 'fmt ' at " + At(pos), "implausible sample rate " + std::to_string(rate));
      haveFmt = true;
    } else if (id == "data") {
      // The frame size check below divides by a value made from channels, which is still 0 until a
      // format chunk has been accepted.
      if (!haveFmt) throw AssetError(file, "chunk 'data' at " + At(pos), "sample data before the format chunk");
      data = b.data() + body;
      dataSize = size;
      // A stereo frame is 4 bytes, so 6 bytes of stereo data are refused while 8 make two frames.
      if (dataSize % (2u * channels) != 0)
        throw AssetError(file, "chunk 'data' at " + At(pos),
                         "size " + std::to_string(dataSize) + " is not a whole number of sample frames");
    }
    // A chunk at 12 with size 3 has its body at 20 and the next header at 24. Chunks with other
    // ids are passed over by this same step.
    pos = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  if (!haveFmt) throw AssetError(file, "chunk 'fmt '", "missing format chunk");
  // An empty data chunk still sets the pointer, so it passes and yields a clip of zero frames.
  if (!data) throw AssetError(file, "chunk 'data'", "missing sample data");
  std::vector<std::int16_t> s(dataSize / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(U16(data + 2 * i));
  return FromSamples(file, std::move(s), channels, rate);
}

std::shared_ptr<AudioClip> AudioClip::LoadWavFile(const std::string& full, const std::string& display) {
  std::ifstream in(full, std::ios::binary);
  if (!in) throw AssetError(display, "", "cannot open the file");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto clip = FromWav(bytes, display);
  clip->assetPath = display;
  return clip;
}

std::vector<std::uint8_t> AudioClip::EncodeWav(const std::vector<std::int16_t>& samples, int channels,
                                               int frequency) {
  std::vector<std::uint8_t> b;
  // 12 bytes of RIFF header, 24 of format chunk and 8 of data header make the 44.
  b.reserve(44 + samples.size() * 2);
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field: four samples are 8 data bytes, so 44 is
  // written here and the image is 52 bytes long.
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(frequency), 4);
  // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
  put(static_cast<std::uint32_t>(frequency * channels * 2), 4);
  put(static_cast<std::uint32_t>(channels * 2), 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
  return b;
}

// Stores the values unchecked; FromWav validates them beforehand, and other callers must pass
// interleaved samples that match the channel count.
std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<std::int16_t> samples, int channels,
                                                  int frequency) {
  auto c = std::make_shared<AudioClip>();
  c->name_ = std::move(name);
  c->samples_ = std::move(samples);
  c->channels_ = channels;
  c->frequency_ = frequency;
  return c;
}

}  // namespace rb
