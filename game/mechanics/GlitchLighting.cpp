/*
 * Runs two nested timers: a repeating one starts a glitch, which starts a fast repeating flicker
 * and a one-shot timer that ends it. The light is looked up again at each step, so with no light a
 * step does nothing.
 */
#include "game/mechanics/GlitchLighting.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Random.h"
#include "engine/render/Light.h"
#include "game/common/Commons.h"

namespace rb {

RB_COMPONENT(GlitchLighting);

void GlitchLighting::Reflect(Fields& f) {
  f("directionalLight", directionalLight);
  f("color", color);
}

Light* GlitchLighting::TheLight() const {
  Light* l = directionalLight.Get();
  return l ? l : Light::main();
}

void GlitchLighting::Start() { Commons::SetInterval(this, [this] { Glitch(); }, kEvery); }

void GlitchLighting::Glitch() {
  // flicker_ is about to be overwritten; a flicker still running under the old handle could no
  // longer be stopped.
  flicker_.Stop();
  flicker_ = Commons::SetInterval(
      this,
      [this] {
        if (Light* l = TheLight()) {
          l->intensity = Random::Range(0.1f, 1.f);
          l->color = color;
        }
      },
      kFlickerStep);
  Commons::SetTimeout(this, [this] { EndGlitch(); }, kFlickerLength);
}

void GlitchLighting::EndGlitch() {
  flicker_.Stop();
  if (Light* l = TheLight()) {
    l->intensity = 1.f;
    l->color = glm::vec4(1.f);
  }
}

}  // namespace rb
