/*
 * Plays clips through OpenAL by lending voices from a fixed pool to audio sources and to one-shots
 * at a point. A voice is taken with Acquire, given its settings, then set going with Start;
 * EndFrame runs Sync, which updates voices still playing or paused and reclaims finished ones.
 * Acquiring and reclaiming both give the voice a new serial, so a holder that keeps index and
 * serial can tell when its voice has passed on. With no context open, the same pool runs on
 * simulated timelines. Falloff and group volume are worked out here and sent as a plain gain.
 */
#include "engine/audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace rb {

// One slot of the pool. Its index stays the same while the module is open, so the serial is what
// tells one use of the slot from the next.
struct Audio::Voice {
  ALuint src = 0;
  bool inUse = false;
  bool oneShot = false;
  bool atPoint = false;
  // Tests false once the source is gone, which is how Sync finds orphaned voices.
  Ref<AudioSource> owner;
  const AudioSource* ownerRaw = nullptr;  // identity only, for ReleaseOwner
  glm::vec3 point{0.f};
  float volumeScale = 1.f;
  std::uint64_t serial = 0;
  // Without a device the voice's timeline is simulated so isPlaying still ends on time.
  float simLength = 0.f;
  // Seconds into the clip, moved on by EndFrame only while no context is open.
  float simPos = 0.f;
  bool simLoop = false;
  bool simPlaying = false;
  bool paused = false;
};

namespace {

Audio* g_audio = nullptr;
float g_master = 1.f;
// Counts successful opens. A clip's cached buffer belongs to one open, so a new value makes older
// buffer ids invalid.
std::uint64_t g_epoch = 0;
std::uint64_t g_serial = 0;  // process-wide, so a handle from an earlier module never matches
bool g_loggedSilent = false;

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

void LogSilentOnce(const std::string& why) {
  if (g_loggedSilent) return;
  g_loggedSilent = true;
  Log::Warning("audio: ", why, "; the game runs without sound");
}

}  // namespace

// The newest module becomes the current one. The pool gets its full size before Open, which may
// trim it to what the device grants; without a device all kMaxVoices stay for the simulation.
Audio::Audio(Mode mode, int sampleRate) : mode_(mode), sampleRate_(sampleRate) {
  if (g_audio) Log::Warning("audio: a second audio module was created; the first one is no longer current");
  g_audio = this;
  ResetGroupVolumes();
  voices_.resize(kMaxVoices);
  Open();
}

Audio::~Audio() {
  Close();
  // Cleared only if still current, so destroying an older module leaves a newer one in place.
  if (g_audio == this) g_audio = nullptr;
}

Audio* Audio::Instance() { return g_audio; }
bool Audio::available() const { return context_ != nullptr; }

void Audio::SetMasterVolume(float volume) {
  // NaN would pass through clamp unchanged, so non-finite values become 0 first; infinity
  // therefore mutes rather than giving full volume.
  g_master = std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f);
  if (g_audio && g_audio->context_) {
    alcMakeContextCurrent(Ctx(g_audio->context_));
    alListenerf(AL_GAIN, g_master);
  }
}
float Audio::MasterVolume() { return g_master; }

namespace {
std::map<std::string, float>& GroupVolumes() {
  static std::map<std::string, float> volumes;
  return volumes;
}
}  // namespace

void Audio::SetGroupVolume(const std::string& group, float volume) {
  GroupVolumes()[group] = std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f);
}
float Audio::GroupVolume(const std::string& group) {
  // Looks up with find so that asking about an unset group doesn't add it at 0.
  auto& v = GroupVolumes();
  auto it = v.find(group);
  return it == v.end() ? 1.f : it->second;
}
void Audio::ResetGroupVolumes() { GroupVolumes().clear(); }

void Audio::Open() {
  if (mode_ == Mode::Silent) return;
  if (mode_ == Mode::Loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      Log::Error("audio: the OpenAL library has no loopback device");
      return;
    }
    // Looked up with a null device, because the loopback device can't exist until this function
    // has opened it.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<void*>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render_) {
      Log::Error("audio: loopback entry points missing");
      return;
    }
    device_ = open(nullptr);
    if (!device_) {
      Log::Error("audio: cannot open the loopback device");
      return;
    }
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, sampleRate_, ALC_HRTF_SOFT, ALC_FALSE,
                            ALC_MONO_SOURCES, kMaxVoices, ALC_STEREO_SOURCES, kMaxVoices, 0};
    context_ = alcCreateContext(Dev(device_), attrs);
  } else {
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      LogSilentOnce("no audio device could be opened");
      return;
    }
    const ALCint attrs[] = {ALC_MONO_SOURCES, kMaxVoices, ALC_STEREO_SOURCES, kMaxVoices, 0};
    context_ = alcCreateContext(Dev(device_), attrs);
    ALCint rate = 0;
    // The device may run at another rate than the one asked for, so sampleRate_ takes the real
    // one.
    alcGetIntegerv(Dev(device_), ALC_FREQUENCY, 1, &rate);
    if (rate > 0) sampleRate_ = rate;
  }
  if (!context_ || !alcMakeContextCurrent(Ctx(context_))) {
    // Both handles go back to null, since available() and the voice calls test context_ to choose
    // between OpenAL and the simulation.
    if (context_) alcDestroyContext(Ctx(context_));
    context_ = nullptr;
    alcCloseDevice(Dev(device_));
    device_ = nullptr;
    if (mode_ == Mode::Loopback)
      Log::Error("audio: cannot create a loopback context");
    else
      LogSilentOnce("the audio device refused a context");
    return;
  }
  epoch_ = ++g_epoch;
  // Distances are computed here (left-handed world, our falloff), so OpenAL only pans.
  alDistanceModel(AL_NONE);
  alListenerf(AL_GAIN, g_master);
  // The listener stays at the origin, facing -Z with +Y up. Voices are placed relative to it, so
  // moving the game's listener changes the voice positions instead.
  alListener3f(AL_POSITION, 0.f, 0.f, 0.f);
  const ALfloat orient[] = {0.f, 0.f, -1.f, 0.f, 1.f, 0.f};
  alListenerfv(AL_ORIENTATION, orient);
  for (auto& v : voices_) {
    // Clears any older error, so the check below reports only on this source.
    alGetError();
    alGenSources(1, &v.src);
    if (alGetError() != AL_NO_ERROR) {
      v.src = 0;
      break;
    }
    // Relative positions and zero rolloff leave OpenAL no distance effect to add to our own gain.
    alSourcei(v.src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(v.src, AL_ROLLOFF_FACTOR, 0.f);
  }
  // Keep only the voices the device granted.
  auto firstBad = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.src == 0; });
  // Creation stops at the first failure, so voices without a source form the tail. If the device
  // grants 32, indices 0-31 remain.
  voices_.erase(firstBad, voices_.end());
  Log::Info("audio: ", mode_ == Mode::Loopback ? "loopback" : "device", " open at ", sampleRate_, " Hz with ",
            voices_.size(), " voices");
}

// Sources are stopped and detached before the buffers go, because OpenAL refuses to delete a
// buffer still attached to a source. The context must outlive both.
void Audio::Close() {
  if (!context_) return;
  alcMakeContextCurrent(Ctx(context_));
  for (auto& v : voices_) {
    if (v.src) {
      alSourceStop(v.src);
      alSourcei(v.src, AL_BUFFER, 0);
      alDeleteSources(1, &v.src);
    }
    v = Voice{};
  }
  if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
  buffers_.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(Ctx(context_));
  alcCloseDevice(Dev(device_));
  context_ = device_ = nullptr;
}

// Uploads a clip on first use and caches the id on the clip itself. The epoch check makes a later
// module upload again instead of using an id from a closed context. Returns 0 on failure and
// caches nothing, so the next play retries.
unsigned Audio::BufferFor(const AudioClip& clip) {
  if (clip.bufferEpoch == epoch_ && clip.buffer) return clip.buffer;
  ALuint b = 0;
  alGetError();
  alGenBuffers(1, &b);
  alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
               static_cast<ALsizei>(clip.samples().size() * sizeof(std::int16_t)), clip.frequency());
  if (alGetError() != AL_NO_ERROR) {
    Log::Error("audio: cannot upload clip ", clip.name());
    if (b) alDeleteBuffers(1, &b);
    return 0;
  }
  buffers_.push_back(b);
  clip.buffer = b;
  clip.bufferEpoch = epoch_;
  return b;
}

std::vector<float> Audio::RenderFloat(int frames) {
  std::vector<float> out;
  if (mode_ != Mode::Loopback || !context_ || frames <= 0) return out;
  out.assign(static_cast<size_t>(frames) * 2, 0.f);
  alcMakeContextCurrent(Ctx(context_));
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(Dev(device_), out.data(), frames);
  return out;
}

// Scales by 32767 both ways, so -1 gives -32767 and 0.5 gives 16384 (16383.5 rounded away from
// zero). Clamping first keeps a loud mix from wrapping round.
std::vector<std::int16_t> Audio::RenderShort(int frames) {
  std::vector<float> f = RenderFloat(frames);
  std::vector<std::int16_t> out(f.size());
  for (size_t i = 0; i < f.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(f[i], -1.f, 1.f) * 32767.f));
  return out;
}

// Returns a voice index, or -1 only when the pool is empty; a full pool gives up a voice already
// in use. With one-shots of serial 7 and 12 and a source's main voice of serial 3, 7 is taken,
// since one-shots go first even when something else is older.
int Audio::Acquire(AudioSource* owner, bool oneShot) {
  if (voices_.empty()) return -1;
  int pick = -1;
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
    if (!voices_[i].inUse) {
      pick = i;
      break;
    }
  if (pick < 0) {
    // Every voice is busy: take the oldest one-shot, else the oldest voice of any kind.
    auto older = [&](int a, int b) { return voices_[a].serial < voices_[b].serial; };
    for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
      if (voices_[i].oneShot && (pick < 0 || older(i, pick))) pick = i;
    if (pick < 0)
      for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
        if (pick < 0 || older(i, pick)) pick = i;
    Log::Debug("audio: all voices busy; reusing the oldest");
    // Stopping also renews the serial, so the previous holder's handle no longer matches.
    StopVoice(pick);
  }
  Voice& v = voices_[pick];
  v.inUse = true;
  v.oneShot = oneShot;
  v.atPoint = false;
  v.owner = owner;
  v.ownerRaw = owner;
  v.volumeScale = 1.f;
  v.serial = ++g_serial;
  v.paused = false;
  return pick;
}

// Plays the clip from its beginning on a voice from Acquire. Point and volume scale must be set
// before this call, as they are applied here. Returns false if the upload failed, with the voice
// already back in the pool.
bool Audio::Start(int i, const AudioClip& clip, bool loop) {
  Voice& v = voices_[i];
  v.simLength = clip.length();
  v.simPos = 0.f;
  v.simLoop = loop;
  v.simPlaying = clip.frames() > 0;
  v.paused = false;
  if (context_ && v.src) {
    alcMakeContextCurrent(Ctx(context_));
    unsigned b = BufferFor(clip);
    // OpenAL won't change the buffer of a playing source, so it is stopped first.
    alSourceStop(v.src);
    alSourcei(v.src, AL_BUFFER, static_cast<ALint>(b));
    alSourcei(v.src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (!b) {
      Reclaim(i);
      return false;
    }
  }
  // Settings go out before the first sample mixes.
  AudioListener* l = AudioListener::Current();
  // Without a listener, the world origin with no rotation stands in for it.
  glm::vec3 lp = l ? l->transform().position() : glm::vec3(0.f);
  glm::mat3 toListener = glm::mat3_cast(glm::inverse(l ? l->transform().rotation() : glm::quat(1, 0, 0, 0)));
  ApplyVoice(v, lp, toListener);
  if (context_ && v.src) alSourcePlay(v.src);
  return true;
}

// With no voice to be had the sound is dropped. Having no owner, the voice depends on atPoint to
// keep Sync from taking it for an orphan.
void Audio::PlayAtPoint(const AudioClip& clip, const glm::vec3& point, float volume) {
  int i = Acquire(nullptr, true);
  if (i < 0) return;
  voices_[i].atPoint = true;
  voices_[i].point = point;
  voices_[i].volumeScale = volume;
  Start(i, clip, false);
}

// Changes only the bookkeeping; the OpenAL source must already be stopped and its buffer detached,
// as StopVoice and Start do.
void Audio::Reclaim(int i) {
  Voice& v = voices_[i];
  v.inUse = false;
  v.owner = nullptr;
  v.ownerRaw = nullptr;
  v.simPlaying = false;
  v.paused = false;
  v.serial = ++g_serial;  // the previous owner's handle goes stale
}

void Audio::StopVoice(int i) {
  if (i < 0 || i >= static_cast<int>(voices_.size()) || !voices_[i].inUse) return;
  if (context_ && voices_[i].src) {
    alcMakeContextCurrent(Ctx(context_));
    alSourceStop(voices_[i].src);
    alSourcei(voices_[i].src, AL_BUFFER, 0);
  }
  Reclaim(i);
}

void Audio::SetVolumeScale(int i, float scale) {
  if (i >= 0 && i < static_cast<int>(voices_.size())) voices_[i].volumeScale = std::max(scale, 0.f);
}

// The flag is kept apart from the OpenAL state because VoicePlaying is false for paused and
// finished voices alike; Sync reads it so as not to reclaim a paused one.
void Audio::PauseVoice(int i, bool paused) {
  if (i < 0 || i >= static_cast<int>(voices_.size()) || !voices_[i].inUse) return;
  Voice& v = voices_[i];
  if (v.paused == paused) return;
  v.paused = paused;
  if (context_ && v.src) {
    alcMakeContextCurrent(Ctx(context_));
    if (paused)
      alSourcePause(v.src);
    else
      alSourcePlay(v.src);
  }
}

bool Audio::VoicePlaying(int i) const {
  if (i < 0 || i >= static_cast<int>(voices_.size()) || !voices_[i].inUse || voices_[i].paused) return false;
  const Voice& v = voices_[i];
  if (context_ && v.src) {
    alcMakeContextCurrent(Ctx(context_));
    ALint state = 0;
    alGetSourcei(v.src, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  return v.simPlaying;
}

bool Audio::VoicePaused(int i) const {
  return i >= 0 && i < static_cast<int>(voices_.size()) && voices_[i].inUse && voices_[i].paused;
}

// An index out of range gives 0, which no acquired voice has, as serials start from 1.
std::uint64_t Audio::Serial(int i) const {
  return i >= 0 && i < static_cast<int>(voices_.size()) ? voices_[i].serial : 0;
}

float Audio::VoiceTime(int i) const {
  if (i < 0 || i >= static_cast<int>(voices_.size()) || !voices_[i].inUse) return 0.f;
  const Voice& v = voices_[i];
  if (context_ && v.src) {
    alcMakeContextCurrent(Ctx(context_));
    ALfloat t = 0.f;
    alGetSourcef(v.src, AL_SEC_OFFSET, &t);
    return t;
  }
  return v.simPos;
}

void Audio::ReleaseOwner(AudioSource* owner) {
  // Compares addresses without following them, and goes through the whole pool since a source may
  // hold one-shots besides its main voice.
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
    if (voices_[i].inUse && voices_[i].ownerRaw == owner) StopVoice(i);
}

int Audio::voiceCount() const { return static_cast<int>(voices_.size()); }

int Audio::voicesInUse() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.inUse; }));
}

// Works out gain, pitch and position from the owner's current fields, so changes made to a source
// during play are heard at the next Sync. A voice at a point uses the defaults instead: fully 3D,
// distances 1 to 500, inverse falloff, unnamed group.
void Audio::ApplyVoice(Voice& v, const glm::vec3& listenerPos, const glm::mat3& toListener) {
  AudioSource* o = v.owner.Get();
  float blend = 1.f, minD = 1.f, maxD = 500.f, gain = v.volumeScale, pitch = 1.f;
  bool linear = false;
  glm::vec3 world = v.point;
  gain *= GroupVolume(v.atPoint || !o ? std::string() : o->group);
  if (!v.atPoint) {
    if (!o) return;
    blend = std::clamp(o->spatialBlend, 0.f, 1.f);
    // A minimum above zero keeps the inverse falloff from dividing by zero, and the maximum is
    // never allowed below it.
    minD = std::max(o->minDistance, 1e-3f);
    maxD = std::max(o->maxDistance, minD);
    linear = o->rolloffMode == AudioSource::Rolloff::Linear;
    gain *= o->mute ? 0.f : std::max(o->volume, 0.f);
    pitch = std::clamp(o->pitch, 0.01f, 16.f);
    world = o->transform().position();
  }
  glm::vec3 local = toListener * (world - listenerPos);
  float d = glm::length(local);
  // With distances 1 to 5 and the listener 3 away, linear gives 1 - 2/4 = 0.5 and inverse gives
  // 1/3. Past the maximum linear is silent, while inverse holds at minD/maxD.
  float atten = linear ? (maxD > minD ? 1.f - (std::clamp(d, minD, maxD) - minD) / (maxD - minD) : 1.f)
                      : minD / std::clamp(d, minD, maxD);
  // Blend fades the falloff in: at 0.5 with an attenuation of 0.5 the factor is 0.5 + 0.25 = 0.75.
  gain *= (1.f - blend) + blend * atten;
  // Set before the return below because the simulation needs it too. One-shots never loop, even
  // when their source does.
  v.simLoop = v.atPoint || v.oneShot ? false : (o && o->loop);
  if (!context_ || !v.src) return;
  // Our listener space is left-handed (+Z ahead); OpenAL's is right-handed with -Z ahead.
  glm::vec3 al = blend > 0.f && d > 1e-5f ? glm::vec3(local.x, local.y, -local.z) : glm::vec3(0.f);
  // A point at (1, 0, 2) goes out as (1, 0, -2). A voice with blend 0, or one right at the
  // listener, sits at the origin and so has no direction.
  alSource3f(v.src, AL_POSITION, al.x, al.y, al.z);
  alSourcef(v.src, AL_GAIN, gain);
  alSourcef(v.src, AL_PITCH, pitch);
  alSourcei(v.src, AL_LOOPING, v.simLoop ? AL_TRUE : AL_FALSE);
}

void Audio::Sync() {
  if (context_) alcMakeContextCurrent(Ctx(context_));
  AudioListener* l = AudioListener::Current();
  glm::vec3 lp = l ? l->transform().position() : glm::vec3(0.f);
  glm::mat3 toListener = glm::mat3_cast(glm::inverse(l ? l->transform().rotation() : glm::quat(1, 0, 0, 0)));
  for (int i = 0; i < static_cast<int>(voices_.size()); ++i) {
    Voice& v = voices_[i];
    if (!v.inUse) continue;
    // Checked before the playing test, so a looping voice whose source is gone is stopped too; it
    // would never finish by itself.
    if (!v.atPoint && !v.owner) {  // its source died without telling us
      StopVoice(i);
      continue;
    }
    // Paused voices are passed over here, since they report as not playing but still belong to
    // their holder.
    if (!v.paused && !VoicePlaying(i)) {
      StopVoice(i);
      continue;
    }
    ApplyVoice(v, lp, toListener);
  }
}

void Audio::EndFrame() {
  if (!context_) {
    // Silent: advance the simulated timelines by real time, as sound ignores the time scale.
    for (auto& v : voices_) {
      if (!v.inUse || v.paused || !v.simPlaying) continue;
      float pitch = 1.f;
      if (AudioSource* o = v.owner.Get(); o && !v.atPoint) pitch = std::clamp(o->pitch, 0.01f, 16.f);
      v.simPos += Time::unscaledDeltaTime * pitch;
      if (v.simPos >= v.simLength) {
        // Keeps the overshoot: a 2 second loop at 1.9 that advances 0.25 reaches 2.15 and wraps to
        // 0.15. A clip of zero length ends instead, as fmod by zero gives NaN.
        if (v.simLoop && v.simLength > 0.f)
          v.simPos = std::fmod(v.simPos, v.simLength);
        else
          v.simPlaying = false;
      }
    }
  }
  // Runs after the timelines advance, so a simulated voice that has just ended returns to the pool
  // in the same frame.
  Sync();
}

// Records only voices playing at this moment, so those the game had paused itself stay paused on
// return.
void Audio::OnApplicationPause(bool paused) {
  if (paused) {
    for (int i = 0; i < static_cast<int>(voices_.size()); ++i)
      if (VoicePlaying(i)) {
        PauseVoice(i, true);
        pausedByApp_.push_back({i, voices_[i].serial});
      }
  } else {
    // The serial check skips a voice that was stopped or lent out again in the meantime, so its
    // new holder isn't resumed by mistake.
    for (auto [i, serial] : pausedByApp_)
      if (Serial(i) == serial) PauseVoice(i, false);
    pausedByApp_.clear();
  }
}

}  // namespace rb
