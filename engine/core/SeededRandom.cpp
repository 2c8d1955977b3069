/*
 * Steps a 64-bit counter and scrambles it into each draw. Range and Value both take their bits
 * from NextU64, so the order of calls decides what each one returns.
 */
#include "engine/core/SeededRandom.h"

namespace rb {

std::uint64_t SeededRandom::NextU64() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int SeededRandom::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t n = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // With n = 3 the threshold is 1, so only r = 0 is redrawn.
  const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n: draws below it would favour small values
  std::uint64_t r = NextU64();
  while (r < threshold) r = NextU64();
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % n));
}

float SeededRandom::Value() {
  constexpr std::uint64_t kMax = (1ull << 24) - 1;
  return static_cast<float>(NextU64() >> 40) / static_cast<float>(kMax);
}

}  // namespace rb
