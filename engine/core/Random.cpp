/*
 * Draws all numbers from one shared Mersenne Twister, so the same seed and the same order of calls
 * give the same results. The float Range feeds Value and the vector samplers.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace rb {
namespace {
std::mt19937_64 g_rng(0x5EED);
}

void Random::Seed(std::uint64_t seed) { g_rng.seed(seed); }
std::mt19937_64& Random::Engine() { return g_rng; }

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // This distribution includes both ends, hence hi - 1: Range(0, 3) yields 0, 1 or 2.
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(g_rng);
}
float Random::Range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  // 24 random bits over [0, 2^24] inclusive so both bounds can come out.
  std::uint64_t bits = g_rng() % ((1ull << 24) + 1);
  return lo + (hi - lo) * static_cast<float>(static_cast<double>(bits) / static_cast<double>(1ull << 24));
}
float Random::Value() { return Range(0.f, 1.f); }
glm::vec3 Random::InsideUnitSphere() {
  for (;;) {
    glm::vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    // Redrawing points outside the ball keeps the density even, so the number of engine draws
    // varies.
    if (glm::dot(p, p) <= 1.f) return p;
  }
}
glm::vec3 Random::OnUnitSphere() {
  for (;;) {
    glm::vec3 p = InsideUnitSphere();
    float l = glm::length(p);
    if (l > 1e-4f) return p / l;
  }
}
glm::vec2 Random::InsideUnitCircle() {
  for (;;) {
    glm::vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}

}  // namespace rb
