#pragma once
// Players that follow the volume sliders: BGM keeps a music player at modifier x the music
// volume (looping), VolumeTracker keeps an effects player at the effects volume. Both re-apply
// on every volume signal until destroyed.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class AudioSource;

class BGM : public Component {
 public:
  Ref<AudioSource> audioSource;  // the one on the same object when not set
  float modifier = 1.f;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  void ApplyVolume();
};

class VolumeTracker : public Component {
 public:
  Ref<AudioSource> audioSource;  // the one on the same object when not set

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  void ApplyVolume();
};

}  // namespace rb
