#pragma once
// Plays clips from a scene object. spatialBlend 0 is plain 2D (no panning, no distance falloff);
// 1 is fully 3D: panned by direction from the listener and attenuated as minDistance / distance
// beyond minDistance, held constant past maxDistance (Inverse rolloff), or faded linearly from
// full at minDistance to silent at maxDistance (Linear rolloff). Values in between blend the falloff.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace rb {

class AudioSource : public Component {
 public:
  AssetRef<AudioClip> clip;
  float volume = 1.f;
  float pitch = 1.f;
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;
  float spatialBlend = 0.f;
  float minDistance = 1.f;
  float maxDistance = 500.f;
  enum class Rolloff { Inverse, Linear };
  Rolloff rolloffMode = Rolloff::Inverse;
  std::string group;  // output group (Audio::SetGroupVolume); "" is the unnamed group

  ~AudioSource() override;
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Sets the clip from code.
  void SetClip(std::shared_ptr<AudioClip> c);

  void Play();
  void Stop();  // stops the main clip and this source's one-shots
  void Pause();
  void UnPause();
  bool isPlaying() const;
  // Seconds into the main clip (scaled by pitch, as the clip's own time).
  float time() const;

  // Plays another clip over whatever plays, with this source's settings times volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.f);
  // Plays a clip once at a point in the world, fully 3D; no object needed.
  static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& c, const glm::vec3& point, float volume = 1.f);

 private:
  int voice_ = -1;
  std::uint64_t serial_ = 0;
  bool paused_ = false;
};

// Authored as "Inverse" or "Linear".
const std::vector<std::string>& EnumNames(AudioSource::Rolloff*);

// Hears the world from its object (put it on the camera). The most recently enabled listener is
// the one in use; with none the listener sits at the origin facing +Z.
class AudioListener : public Component {
 public:
  ~AudioListener() override;
  void OnEnable() override;
  void OnDisable() override;
  static AudioListener* Current();
};

}  // namespace rb
