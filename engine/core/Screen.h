#pragma once
// The size of the drawable area in pixels (window or headless target). Set by the platform layer.
namespace rb {
struct Screen {
  static inline int width = 1280;
  static inline int height = 720;
  static inline float dpi = 96.f;
  static inline bool headless = false;
  static inline int targetFrameRate = 30;
  static inline bool keepAwake = false;
  static inline float renderScale = 1.f;  // render resolution as a factor of the window size

  // Back to the values of a fresh run of the program (before the platform layer sets them).
  static void Reset() {
    width = 1280;
    height = 720;
    dpi = 96.f;
    headless = false;
    targetFrameRate = 30;
    keepAwake = false;
    renderScale = 1.f;
  }
};
}  // namespace rb
