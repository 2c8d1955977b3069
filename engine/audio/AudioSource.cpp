/*
 * Plays clips for scene objects through voices borrowed from the Audio module, and tracks which
 * listener is current. A source remembers a voice number together with the serial it had when
 * acquired; a differing serial means the voice is no longer this source's. Calls do nothing, or
 * report silence, when no Audio instance exists.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

namespace rb {

RB_COMPONENT(AudioSource);
RB_COMPONENT(AudioListener);

const std::vector<std::string>& EnumNames(AudioSource::Rolloff*) {
  static const std::vector<std::string> names{"Inverse", "Linear"};
  return names;
}

// OnDestroy runs only for components that were awoken, so the destructor also releases voices for
// a source freed without it.
AudioSource::~AudioSource() {
  if (Audio* a = Audio::Instance()) a->ReleaseOwner(this);
}

void AudioSource::Reflect(Fields& f) {
  f("clip", clip);
  f("volume", volume);
  f("pitch", pitch);
  f("loop", loop);
  f("playOnAwake", playOnAwake);
  f("mute", mute);
  f("spatialBlend", spatialBlend);
  f("minDistance", minDistance);
  f("maxDistance", maxDistance);
  f("rolloffMode", rolloffMode);
  f("group", group);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  if (Audio* a = Audio::Instance()) a->ReleaseOwner(this);
  voice_ = -1;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> c) {
  // Path and pointer change together, so the reference names the clip it holds; a null clip
  // empties both.
  clip.path = c ? c->assetPath : std::string();
  clip.ptr = std::move(c);
}

void AudioSource::Play() {
  Audio* a = Audio::Instance();
  if (!a || !clip) return;
  // A voice that is still ours is reused, so playing again restarts the main clip on it instead of
  // layering a second copy. Otherwise a new one is acquired, and a negative result means none was
  // available.
  if (voice_ < 0 || a->Serial(voice_) != serial_) voice_ = a->Acquire(this, false);
  if (voice_ < 0) return;
  serial_ = a->Serial(voice_);
  paused_ = false;
  // If the start fails the voice is forgotten, so isPlaying and time report nothing playing.
  if (!a->Start(voice_, *clip, loop)) voice_ = -1;
}

void AudioSource::Stop() {
  Audio* a = Audio::Instance();
  paused_ = false;
  if (!a) return;
  a->ReleaseOwner(this);
  voice_ = -1;
}

void AudioSource::Pause() {
  Audio* a = Audio::Instance();
  if (!a || voice_ < 0 || a->Serial(voice_) != serial_) return;
  a->PauseVoice(voice_, true);
  paused_ = true;
}

void AudioSource::UnPause() {
  Audio* a = Audio::Instance();
  if (!a || voice_ < 0 || a->Serial(voice_) != serial_) return;
  a->PauseVoice(voice_, false);
  paused_ = false;
}

bool AudioSource::isPlaying() const {
  Audio* a = Audio::Instance();
  return a && voice_ >= 0 && a->Serial(voice_) == serial_ && a->VoicePlaying(voice_);
}

float AudioSource::time() const {
  Audio* a = Audio::Instance();
  return a && voice_ >= 0 && a->Serial(voice_) == serial_ ? a->VoiceTime(voice_) : 0.f;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  Audio* a = Audio::Instance();
  if (!a || !c) return;
  // The one-shot's voice is not stored in voice_, so Pause, time and isPlaying keep referring to
  // the main clip. Stop still reaches it, because release goes by owner.
  int v = a->Acquire(this, true);
  if (v < 0) return;
  a->SetVolumeScale(v, volumeScale);
  a->Start(v, *c, false);
}

void AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& c, const glm::vec3& point, float volume) {
  if (Audio* a = Audio::Instance(); a && c) a->PlayAtPoint(*c, point, volume);
}

namespace {
std::vector<AudioListener*>& Listeners() {
  static std::vector<AudioListener*> l;
  return l;
}
}  // namespace

void AudioListener::OnEnable() {
  auto& l = Listeners();
  // Removing first keeps each listener in the list once and moves it to the back. Enable A, then
  // B, and B is current; disable B and A takes over again.
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  l.push_back(this);
}

void AudioListener::OnDisable() {
  auto& l = Listeners();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// Leaves no dangling pointer in the list when a listener is freed without having been disabled, as
// happens once no engine exists.
AudioListener::~AudioListener() { OnDisable(); }

AudioListener* AudioListener::Current() { return Listeners().empty() ? nullptr : Listeners().back(); }

}  // namespace rb
