#pragma once
// Small numeric helpers shared by engine and game.
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rb {

// Rounds to the nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline int RoundHalfEven(double v) {
  double r = std::nearbyint(v);  // default rounding mode is to-nearest-even
  double diff = v - std::floor(v);
  if (diff == 0.5) {
    double f = std::floor(v);
    r = (static_cast<long long>(f) % 2 == 0) ? f : f + 1.0;
  }
  return static_cast<int>(r);
}

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

// Euler angles in degrees, applied Z, then X, then Y (yaw last), as game tools expect.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);  // degrees in [0, 360)

inline float MoveTowards(float cur, float target, float maxDelta) {
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + (target > cur ? maxDelta : -maxDelta);
}
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : glm::clamp((v - a) / (b - a), 0.f, 1.f); }

}  // namespace rb
