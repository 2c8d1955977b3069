#pragma once
// Players that follow the volume sliders: BGM keeps a music player at modifier x the music
// volume (looping), VolumeTracker keeps an effects player at the effects volume. Both re-apply
// on every volume signal until destroyed.
//
// Every other player (the sound table's, the room's effects player, projectiles' own, clips played
// at a point) sits in the audio's unnamed output group, whose volume follows the effects slider
// (ApplyEffectsVolume). BGM and VolumeTracker players carry a slider's value in their own volume,
// so they move to a group the sliders leave alone.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class AudioSource;

inline const std::string kOwnVolumeGroup = "own volume";

// Sets the effects group's volume from the effects slider's value.
void ApplyEffectsVolume();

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
