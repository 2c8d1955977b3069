#pragma once
// A directional light (shines along its transform's forward) and the scene-wide light settings.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb {

class Light : public Component {
 public:
  ~Light() override;
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  glm::vec4 color{1.f, 0.96f, 0.9f, 1.f};
  float intensity = 1.f;
  bool shadows = true;
  float shadowStrength = 0.75f;  // 1 = fully dark in shadow (ambient only)
  float shadowDistance = 40.f;   // shadows are drawn this far from the camera

  // The first enabled light (the one that lights and shadows the scene), or null.
  static Light* main();
  static const std::vector<Light*>& all();
};

// Scene-wide settings the renderer reads every frame.
struct RenderSettings {
  static inline glm::vec3 ambientLight{0.38f, 0.40f, 0.45f};
  static inline bool shadowsEnabled = true;  // global switch (quality presets)
  static inline int shadowMapSize = 2048;

  // Back to the values of a fresh run of the program.
  static void Reset() {
    ambientLight = {0.38f, 0.40f, 0.45f};
    shadowsEnabled = true;
    shadowMapSize = 2048;
  }
};

// Authored form of RenderSettings: a scene object with this component sets them on enable.
class AmbientLight : public Component {
 public:
  void Reflect(Fields& f) override;
  void OnEnable() override;
  glm::vec4 color{0.38f, 0.40f, 0.45f, 1.f};
};

}  // namespace rb
