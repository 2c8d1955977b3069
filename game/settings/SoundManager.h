#pragma once
// Named sounds played on demand. Each play makes a short-lived player object under the manager
// (named name + " source"), optionally at a world position with a random pitch (within the
// sound's pitchRandomize of its pitch) and a volume scale; a non-looping player removes itself
// after the clip's length + 0.1 s, a looping one lives until Stop. One manager lives for the
// whole run; a later copy removes its own object.
//
// The effects volume is not applied here: players follow the sound's volume and the scale.
// A name missing from the table logs "Sound whit name <name> not found!" and does nothing.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "game/common/Singleton.h"

namespace rb {

class AudioSource;

// One entry of the table.
struct Sound {
  std::string name;  // compared exactly
  AssetRef<AudioClip> clip;
  float volume = 1.f;
  float pitch = 1.f;
  bool loop = false;
  bool use3Daudio = false;     // fully spatial (positional plays only)
  float maxDis = 500.f;        // distance at which it has faded out
  float pitchRandomize = 0.f;  // half-width of the random pitch range (positional plays)

  // Run time: players of this sound that may still be alive, and the tag of the last play.
  std::vector<Ref<AudioSource>> source;
  std::string auth;

  void Reflect(Fields& f);
  // Drops players that no longer exist, last to first.
  void Prune();
};

// The game's sounds as the sound generator made them (sounds/sounds.json): each with how it
// plays. The one list of sounds: the manager's table starts from it.
class SoundList : public Asset {
 public:
  struct Entry {
    Sound sound;
    float seconds = 0.f;  // the clip's length as generated
    void Reflect(Fields& f);
  };
  std::vector<Entry> sounds;
  void Reflect(Fields& f) override;
  bool Has(const std::string& name) const;
};

class SoundManager : public Singleton<SoundManager> {
 public:
  // The table: the generated list's sounds, then authored entries (an authored entry with a
  // listed name replaces the listed one).
  AssetRef<SoundList> soundList;
  std::vector<Sound> sounds;

  static SoundManager* instance() { return Instance(); }

  void Reflect(Fields& f) override;
  void Awake() override;

  void Play(const std::string& name, const std::string& auth) { Play(name, auth, true); }
  void Play(const std::string& name, const std::string& auth, bool ignoreExisting);
  void Play(const std::string& name, const std::string& auth, bool ignoreExisting, const glm::vec3& pos,
            bool pitchRandomize, float volumescale);
  void Stop(const std::string& name);
  void Stop(const std::string& name, const std::string& auth);
  bool IsPlaying(const std::string& name);
  bool IsPlayingArray(const std::vector<std::string>& names);

  // The first entry with this name, or null (with the warning).
  Sound* Find(const std::string& name);

 private:
  void PlayImpl(const std::string& name, const std::string& auth, bool ignoreExisting, const glm::vec3* pos,
                bool pitchRandomize, float volumescale);
  static void StopAll(Sound& s);
};

}  // namespace rb
