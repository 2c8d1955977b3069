/*
 * Plays a blast by growing the target, fading a renderer's material and starting a sound together,
 * then schedules its own removal. A derived zone can act through AfterExplode before the growth
 * begins, and the auto-start component calls Explode for a zone that nobody has started yet.
 */
#include "game/weapons/fx/ExplodeZone.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Shortcuts.h"
#include "game/settings/GameSettings.h"

namespace rb {

RB_COMPONENT(ExplodeZone);
RB_COMPONENT(RagdollEggExplodeZone);
RB_COMPONENT(ExplodeZoneAutoStart);
RB_COMPONENT(ChemBombFX);

void ExplodeZone::Reflect(Fields& f) {
  f("meshRenderer", meshRenderer);
  f("target", target);
  f("animDuration", animDuration);
  f("audioSource", audioSource);
  f("destroyTime", destroyTime);
  f("size", size);
}

void ExplodeZone::Explode(float /*size*/) {
  exploded_ = true;
  Transform* t = target.Get();
  if (!t) {
    Destroy(&gameObject(), 6.f);
    return;
  }
  // Runs before the scale drops to zero, so an object detached here is not shrunk along with the
  // target.
  AfterExplode();
  t->SetLocalScale(glm::vec3(0.f));
  if (MeshRenderer* mr = meshRenderer.Get()) {
    // A private copy, so zones sharing a material asset fade on their own.
    auto mat = std::make_shared<Material>(mr->EffectiveMaterial());
    mat->transparent = true;
    mr->material = mat;
    // Removal is timed from the end of the fade: with the defaults, 0.12 s plus 2 s. The branch
    // without a renderer adds the same two times up front.
    DOFloat([mat] { return mat->color.a; }, [mat](float a) { mat->color.a = a; }, 0.f, animDuration)
        .SetEase(Ease::Linear)
        .SetTarget(this)
        .OnComplete([this] { Destroy(&gameObject(), destroyTime); });
  } else {
    Destroy(&gameObject(), animDuration + destroyTime);
  }
  DOScale(*t, size, animDuration).SetEase(Ease::Linear);
  if (AudioSource* a = audioSource.Get()) {
    a->volume *= GameSettings::sfxVolume();
    a->Play();
  }
}

void RagdollEggExplodeZone::Reflect(Fields& f) {
  ExplodeZone::Reflect(f);
  f("RagdollSpawner", RagdollSpawner);
}

void RagdollEggExplodeZone::AfterExplode() {
  if (GameObject* s = RagdollSpawner.Get()) s->transform().SetParent(nullptr, true);
}

void ExplodeZoneAutoStart::Start() {
  // Starting a zone twice would scale its volume by the setting a second time.
  if (auto* z = GetComponent<ExplodeZone>(); z && !z->exploded()) z->Explode(z->size);
}

}  // namespace rb
