#pragma once
// Next to a light: casts shadows exactly while the applied quality preset allows all shadows,
// following every settings change.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class Light;

class LightingSetting : public Component {
 public:
  Ref<Light> light;  // the light it controls; the one on the same object when not set

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  void UpdateLighting();
};

}  // namespace rb
