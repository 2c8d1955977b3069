#pragma once
// The engine's one random generator. Whole-number draws exclude the upper bound; real draws
// include both bounds. Seed it for reproducible tests and scripted sessions.
#include <cstdint>
#include <random>

#include <glm/glm.hpp>

namespace rb {

class Random {
 public:
  static void Seed(std::uint64_t seed);
  static int Range(int minInclusive, int maxExclusive);      // max <= min returns min
  static float Range(float minInclusive, float maxInclusive);
  static float Value();  // [0, 1]
  static glm::vec3 InsideUnitSphere();
  static glm::vec3 OnUnitSphere();
  static glm::vec2 InsideUnitCircle();
  static std::mt19937_64& Engine();
};

}  // namespace rb
