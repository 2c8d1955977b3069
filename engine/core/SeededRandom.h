#pragma once
// A small generator whose draws depend only on the seed: the same on every platform, compiler
// and standard library (std::mt19937 is portable, but the std distributions are not). Used where
// the game must pick the same thing on every device for the same seed (the day's quests, today's
// spin prize).
//
// State: SplitMix64 over a 64-bit counter. Range reduction for Range(min, max): draw 64 bits r,
// reject r below (2^64 - n) mod n, return min + r mod n, so every value of [min, max) is equally
// likely. Real draws take the top 24 bits: k / (2^24 - 1), so both bounds can come out.
#include <cstdint>

namespace rb {

class SeededRandom {
 public:
  explicit SeededRandom(std::int64_t seed) { Seed(seed); }
  void Seed(std::int64_t seed) { state_ = static_cast<std::uint64_t>(seed); }

  std::uint64_t NextU64();
  // Whole number in [minInclusive, maxExclusive); max <= min returns min.
  int Range(int minInclusive, int maxExclusive);
  // Real number in [0, 1], both bounds included.
  float Value();
  // Real number in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive) { return minInclusive + (maxInclusive - minInclusive) * Value(); }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace rb
