#pragma once
// The audio module: owns the OpenAL device and a fixed pool of voices. Sources and one-shots
// borrow voices; a finished or stopped one returns its voice at the end of the frame, so
// one-shots never leak. Positions are synced each frame relative to the current listener.
//
// With no audio device the game runs silent (logged once); sources still report isPlaying for
// the clip's duration so game logic that waits on a sound behaves the same.
//
// Loopback mode renders the mix on demand instead of to a device (tests): stereo at `sampleRate`.
// Silent mode opens nothing and behaves as when no device exists (tests that need no sound).
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace rb {

class AudioClip;
class AudioSource;
class AudioListener;

class Audio : public EngineModule {
 public:
  enum class Mode { Device, Loopback, Silent };
  static constexpr int kMaxVoices = 48;

  explicit Audio(Mode mode = Mode::Device, int sampleRate = 44100);
  ~Audio() override;

  // The current module, or null when none was added.
  static Audio* Instance();
  // Whether a device (real or loopback) is open; false means silent.
  bool available() const;
  Mode mode() const { return mode_; }
  int sampleRate() const { return sampleRate_; }

  // Master volume in [0, 1], kept across modules (settings set it before or after start-up).
  static void SetMasterVolume(float volume);
  static float MasterVolume();
  // Output groups, as a mixer has them: every voice is scaled by its source's group volume (1 for
  // a group never set; clips played at a point belong to the unnamed group ""). A new audio
  // module starts with every group at 1.
  static void SetGroupVolume(const std::string& group, float volume);
  static float GroupVolume(const std::string& group);
  static void ResetGroupVolumes();

  // Loopback only: renders `frames` stereo frames, interleaved left/right. Empty otherwise.
  std::vector<float> RenderFloat(int frames);
  std::vector<std::int16_t> RenderShort(int frames);

  // Plays a clip once at a world point, fully 3D; the voice returns to the pool when done.
  void PlayAtPoint(const AudioClip& clip, const glm::vec3& point, float volume);

  // Voices currently borrowed (playing or paused).
  int voicesInUse() const;
  int voiceCount() const;

  // Pushes positions, gains and pitches to the device and reclaims finished voices. Runs at the
  // end of every frame; tests may call it directly after moving things.
  void Sync();

  void EndFrame() override;
  void OnApplicationPause(bool paused) override;

  // Used by AudioSource.
  struct Voice;
  int Acquire(AudioSource* owner, bool oneShot);
  bool Start(int voice, const AudioClip& clip, bool loop);
  void StopVoice(int voice);
  void SetVolumeScale(int voice, float scale);
  void PauseVoice(int voice, bool paused);
  bool VoicePlaying(int voice) const;
  bool VoicePaused(int voice) const;
  std::uint64_t Serial(int voice) const;
  void ReleaseOwner(AudioSource* owner);  // stops every voice the source owns
  float VoiceTime(int voice) const;

 private:
  void Open();
  void Close();
  unsigned BufferFor(const AudioClip& clip);
  void Reclaim(int voice);
  void ApplyVoice(Voice& v, const glm::vec3& listenerPos, const glm::mat3& toListener);

  Mode mode_;
  int sampleRate_;
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  void* render_ = nullptr;   // alcRenderSamplesSOFT
  std::uint64_t epoch_ = 0;
  std::vector<Voice> voices_;
  std::vector<unsigned> buffers_;
  std::vector<std::pair<int, std::uint64_t>> pausedByApp_;
};

}  // namespace rb
