/*
 * Ties audio players to the volume settings. Each component finds its source in Start, moves it to
 * the separate output group, applies the current volume once and then listens for its own signal
 * until it is destroyed. The direct call matters because the signal only tells of later changes.
 */
#include "game/settings/VolumePlayers.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "game/common/QualitySettings.h"
#include "game/common/SignalHub.h"

namespace rb {

RB_COMPONENT(BGM);
RB_COMPONENT(VolumeTracker);

void BGM::Reflect(Fields& f) {
  f("audioSource", audioSource);
  f("modifier", modifier);
}

void ApplyEffectsVolume() { Audio::SetGroupVolume("", QualitySettings::sfxVolume); }

void BGM::Start() {
  if (!audioSource) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
  if (AudioSource* s = audioSource.Get()) {
    s->loop = true;
    // In the unnamed group the effects slider would scale the music as well.
    s->group = kOwnVolumeGroup;
    if (!s->isPlaying()) s->Play();
  }
  ApplyVolume();
  SignalHub::OnBGMVolumeChange.Add(this, &BGM::ApplyVolume);
}

void BGM::OnDestroy() { SignalHub::OnBGMVolumeChange.Remove(this, &BGM::ApplyVolume); }

void BGM::ApplyVolume() {
  // A modifier of 0.5 with the music volume at 0.6 gives 0.3.
  if (AudioSource* s = audioSource.Get()) s->volume = modifier * QualitySettings::bgmVolume;
}

void VolumeTracker::Reflect(Fields& f) { f("audioSource", audioSource); }

void VolumeTracker::Start() {
  if (!audioSource) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
  // Left in the unnamed group, the slider would count twice: at 0.5 the player would sound at 0.5
  // * 0.5 = 0.25.
  if (AudioSource* s = audioSource.Get()) s->group = kOwnVolumeGroup;
  ApplyVolume();
  SignalHub::OnSFXVolumeChange.Add(this, &VolumeTracker::ApplyVolume);
}

void VolumeTracker::OnDestroy() { SignalHub::OnSFXVolumeChange.Remove(this, &VolumeTracker::ApplyVolume); }

void VolumeTracker::ApplyVolume() {
  if (AudioSource* s = audioSource.Get()) s->volume = QualitySettings::sfxVolume;
}

}  // namespace rb
