#pragma once
// Small building blocks for synthesised sound effects: a seeded noise source, filters,
// envelopes and a sample buffer that events are mixed into. Everything is deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr float kTau = 6.28318530717958647692f;

// xorshift64*; seeded per sound so every sound is the same on every build.
struct Rng {
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (!s) s = 1;
  }
  std::uint64_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1Dull;
  }
  float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24); }  // [0, 1)
  float Range(float a, float b) { return a + (b - a) * Uniform(); }
  float Bi() { return 2.f * Uniform() - 1.f; }  // white noise in [-1, 1)
};

inline std::uint64_t Hash(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// State-variable filter (trapezoidal integration): stable under fast cutoff sweeps.
struct Svf {
  float ic1 = 0.f, ic2 = 0.f;
  float lp = 0.f, bp = 0.f, hp = 0.f;
  void Process(float x, float cutoff, float q, float rate) {
    cutoff = std::clamp(cutoff, 10.f, rate * 0.45f);
    float g = std::tan(kTau * 0.5f * cutoff / rate);
    float k = 1.f / std::max(q, 0.05f);
    float a1 = 1.f / (1.f + g * (g + k));
    float a2 = g * a1, a3 = g * a2;
    float v3 = x - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.f * v1 - ic1;
    ic2 = 2.f * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = x - k * v1 - v2;
  }
};

inline float Decay(float t, float tau) { return t < 0.f ? 0.f : std::exp(-t / tau); }
// Linear attack then exponential decay.
inline float Ad(float t, float attack, float tau) {
  if (t < 0.f) return 0.f;
  return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}

// Mono or stereo float buffer; events add into it.
struct Buffer {
  int rate = 22050;
  int channels = 1;
  std::vector<float> data;  // interleaved
  Buffer(float seconds, int rate_, int channels_ = 1)
      : rate(rate_), channels(channels_), data(static_cast<size_t>(seconds * rate_) * channels_, 0.f) {}
  int frames() const { return static_cast<int>(data.size()) / channels; }
  float T(int i) const { return static_cast<float>(i) / rate; }
  void Add(int frame, float v, float pan = 0.f) {  // pan -1 left .. 1 right
    if (frame < 0 || frame >= frames()) return;
    if (channels == 1) {
      data[frame] += v;
    } else {
      float a = (pan + 1.f) * kTau / 8.f;  // constant-power pan
      data[2 * frame] += v * std::cos(a);
      data[2 * frame + 1] += v * std::sin(a);
    }
  }
  // Scales to the given peak; fades the very ends so a sound never starts or stops on a click.
  void Finish(float peak, float fadeIn = 0.001f, float fadeOut = 0.01f) {
    float m = 0.f;
    for (float v : data) m = std::max(m, std::abs(v));
    float gain = m > 0.f ? peak / m : 0.f;
    int fi = std::max(1, static_cast<int>(fadeIn * rate)), fo = std::max(1, static_cast<int>(fadeOut * rate));
    for (int f = 0; f < frames(); ++f) {
      float e = gain;
      if (f < fi) e *= static_cast<float>(f) / fi;
      if (f >= frames() - fo) e *= static_cast<float>(frames() - 1 - f) / fo;
      for (int c = 0; c < channels; ++c) data[f * channels + c] *= e;
    }
  }
  void Normalize(float peak) {
    float m = 0.f;
    for (float v : data) m = std::max(m, std::abs(v));
    if (m > 0.f)
      for (float& v : data) v *= peak / m;
  }
  std::vector<std::int16_t> Pcm16() const {
    std::vector<std::int16_t> out(data.size());
    for (size_t i = 0; i < data.size(); ++i)
      out[i] = static_cast<std::int16_t>(std::lround(std::clamp(data[i], -1.f, 1.f) * 32767.f));
    return out;
  }
};

}  // namespace soundgen
