#pragma once
// A room light that fails now and then: every 15 s it flickers for a second (a new intensity
// from 0.1 to 1 every 0.05 s, in the glitch colour), then comes back at intensity 1 in white.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace rb {

class Light;

class GlitchLighting : public Component {
 public:
  static constexpr float kEvery = 15.f;
  static constexpr float kFlickerStep = 0.05f;
  static constexpr float kFlickerLength = 1.f;

  // Authored.
  Ref<Light> directionalLight;  // the room's main light when left empty
  glm::vec4 color{1.f, 0.25f, 0.2f, 1.f};

  void Reflect(Fields& f) override;
  void Start() override;

  bool flickering() const { return flicker_.IsRunning(); }

 private:
  Light* TheLight() const;
  void Glitch();
  void EndGlitch();

  RoutineHandle flicker_;
};

}  // namespace rb
