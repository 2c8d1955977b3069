#include "game/settings/LightingSetting.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/render/Light.h"
#include "game/common/QualitySettings.h"
#include "game/common/SignalHub.h"

namespace rb {

RB_COMPONENT(LightingSetting);

void LightingSetting::Reflect(Fields& f) { f("light", light); }

void LightingSetting::Start() {
  if (!light) light = Ref<Light>(GetComponent<Light>());
  SignalHub::OnSettingUpdate.Add(this, &LightingSetting::UpdateLighting);
  // A room loaded after the preset was chosen must match it too, not only later changes.
  UpdateLighting();
}

void LightingSetting::OnDestroy() { SignalHub::OnSettingUpdate.Remove(this, &LightingSetting::UpdateLighting); }

void LightingSetting::UpdateLighting() {
  if (Light* l = light.Get()) l->shadows = QualitySettings::AllShadowEnable;
}

}  // namespace rb
