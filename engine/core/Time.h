#pragma once
// Frame and physics time. Game time is scaled and counts from the engine's start; unscaled time
// ignores the time scale. The frame delta is capped so a stall cannot run unbounded physics steps.
#include <cstdint>

namespace rb {

struct Time {
  static inline float time = 0.f;                // scaled seconds since start
  static inline float unscaledTime = 0.f;
  static inline float deltaTime = 0.f;           // scaled frame delta (fixed delta inside FixedUpdate)
  static inline float unscaledDeltaTime = 0.f;
  static inline float fixedDeltaTime = 0.02f;
  static inline float fixedTime = 0.f;
  // How far game time has run past the last fixed step, as a fraction of the fixed step (0 to 1).
  // Set after the frame's fixed steps; interpolated bodies blend their last two poses by it.
  static inline float fixedAlpha = 0.f;
  static inline float timeScale = 1.f;
  static inline float maximumDeltaTime = 1.f / 3.f;
  static inline std::int64_t frameCount = 0;
  static inline bool inFixedStep = false;
  static inline double realtimeSinceStartup = 0.0;

  static void Reset() {
    time = unscaledTime = deltaTime = unscaledDeltaTime = fixedTime = fixedAlpha = 0.f;
    fixedDeltaTime = 0.02f;
    timeScale = 1.f;
    maximumDeltaTime = 1.f / 3.f;
    frameCount = 0;
    inFixedStep = false;
    realtimeSinceStartup = 0.0;
  }
};

}  // namespace rb
