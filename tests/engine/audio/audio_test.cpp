// Audio through OpenAL's loopback device: what comes out of the mix, sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace {

using namespace rb;

// The loopback device and the default tones share this rate, so at pitch 1 one clip sample lasts
// one rendered frame: half a second of tone is 22050 frames.
constexpr int kRate = 44100;

// Builds a mono clip, because OpenAL pans and attenuates mono buffers but plays stereo ones
// unpositioned. The peak of 12000 stays well inside the 16-bit range.
std::shared_ptr<AudioClip> Tone(float seconds, float hz = 440.f, int rate = kRate) {
  int n = static_cast<int>(seconds * rate);
  std::vector<std::int16_t> s(n);
  for (int i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(12000.f * std::sin(6.2831853f * hz * i / rate));
  return AudioClip::FromSamples("tone", std::move(s), 1, rate);
}

struct Levels {
  double left = 0, right = 0;
};
// Expects interleaved stereo, left sample first, and gives the root mean square of each channel,
// so a level does not depend on the sign of the wave.
Levels Rms(const std::vector<float>& st) {
  Levels l;
  // Testing i + 1 keeps the pair in bounds and also handles an empty buffer, where size() - 1
  // would wrap around.
  for (size_t i = 0; i + 1 < st.size(); i += 2) {
    l.left += st[i] * st[i];
    l.right += st[i + 1] * st[i + 1];
  }
  // The floor of 1 makes an empty buffer come out as level 0 instead of 0 / 0.
  size_t n = std::max<size_t>(1, st.size() / 2);
  l.left = std::sqrt(l.left / n);
  l.right = std::sqrt(l.right / n);
  return l;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio = engine.AddModule<Audio>(Audio::Mode::Loopback, kRate);
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a device
    // that did not open.
    ASSERT_TRUE(audio->available()) << "the loopback device did not open";
    Audio::SetMasterVolume(1.f);
    listener = CreateObject("camera")->AddComponent<AudioListener>();
  }
  // The master volume is static and outlives the engine. Without this reset, a test that ends with
  // it at 0 would leave it muted for later code.
  void TearDown() override { Audio::SetMasterVolume(1.f); }

  // The source stays quiet until the test calls Play, which leaves room to set pitch, volume, loop
  // and rolloff first.
  AudioSource* MakeSource(const glm::vec3& pos, std::shared_ptr<AudioClip> clip, float blend) {
    GameObject* o = CreateObject("speaker");
    o->transform().SetPosition(pos);
    auto* s = o->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->spatialBlend = blend;
    s->SetClip(std::move(clip));
    return s;
  }
  // Renders in 10 ms blocks until the mix is quiet for a whole block; returns audible frames.
  int AudibleFrames(int maxFrames) {
    int audible = 0;
    // The loop covers maxFrames in whole blocks even after the sound has ended: a call with kRate
    // renders 100 blocks of 441, one full second.
    for (int done = 0; done < maxFrames; done += 441) {
      auto block = audio->RenderFloat(441);
      // Frames are counted one by one, so those at the tone's zero crossings stay under the
      // threshold and the count falls slightly short of the true length.
      for (size_t i = 0; i < block.size(); i += 2)
        if (std::abs(block[i]) + std::abs(block[i + 1]) > 1e-4f) ++audible;
    }
    return audible;
  }

  // gtest builds a new fixture for each test, so each one gets its own engine. The two pointers
  // below are only borrowed from it.
  Engine engine;
  Audio* audio = nullptr;
  AudioListener* listener = nullptr;
};

TEST_F(AudioTest, SpatialSourcePansByDirectionFromTheListener) {
  struct Case {
    glm::vec3 source;
    float listenerYaw;
    float blend;
    int expect;  // +1 right louder, -1 left louder, 0 balanced
  } cases[] = {
      {{5, 0, 0}, 0, 1, +1},   // +X is the right of a listener facing +Z
      {{-5, 0, 0}, 0, 1, -1},
      {{5, 0, 0}, 180, 1, -1},  // turned around, +X is on the left
      {{0, 0, -5}, 90, 1, +1},  // facing +X, the right hand points to -Z
      {{5, 0, 0}, 0, 0, 0},     // a 2D source is not panned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.source.x << "," << c.source.z << " yaw " << c.listenerYaw
                                    << " blend " << c.blend);
    listener->transform().SetRotation(EulerToQuat({0, c.listenerYaw, 0}));
    AudioSource* s = MakeSource(c.source, Tone(1.f), c.blend);
    s->loop = true;
    s->Play();
    engine.RunFrames(1);
    // 4096 frames are about 93 ms, some 41 cycles of the 440 Hz tone, so the level hardly depends
    // on where in a cycle the block begins.
    Levels l = Rms(audio->RenderFloat(4096));
    // Rules out silence first: with both channels at 0 the balanced case would pass without any
    // sound.
    ASSERT_GT(l.left + l.right, 0.01);
    if (c.expect > 0) {
      EXPECT_GT(l.right, 2 * l.left);
    } else if (c.expect < 0) {
      EXPECT_GT(l.left, 2 * l.right);
    } else {
      EXPECT_NEAR(l.left, l.right, 0.05 * l.right);
    }
    s->Stop();
    Destroy(&s->gameObject());
    // Destroy only takes effect when a frame ends, so this frame removes the speaker before the
    // next case is measured.
    engine.RunFrames(1);
  }
}

TEST_F(AudioTest, DistanceAttenuatesA3DSourceBeyondMinDistance) {
  // The source sits straight ahead at exactly minDistance, so this level is the unattenuated
  // reference, and the left channel alone can stand for both.
  AudioSource* s = MakeSource({0, 0, 2}, Tone(1.f), 1.f);
  s->loop = true;
  s->minDistance = 2.f;
  s->Play();
  engine.RunFrames(1);
  double nearLevel = Rms(audio->RenderFloat(4096)).left;
  // Going from 2 to 8 units with a minDistance of 2 should leave 2 / 8 = 0.25 of the amplitude.
  s->transform().SetPosition({0, 0, 8});
  engine.RunFrames(1);
  audio->RenderFloat(2048);  // the mixer ramps gain changes
  double farLevel = Rms(audio->RenderFloat(4096)).left;
  EXPECT_NEAR(farLevel / nearLevel, 0.25, 0.03);  // minDistance / distance
}

TEST_F(AudioTest, LinearRolloffFadesToSilenceAtMaxDistance) {
  AudioSource* s = MakeSource({0, 0, 1}, Tone(1.f), 1.f);
  s->loop = true;
  s->rolloffMode = AudioSource::Rolloff::Linear;
  s->minDistance = 1.f;
  s->maxDistance = 11.f;
  s->Play();
  engine.RunFrames(1);
  double nearLevel = Rms(audio->RenderFloat(4096)).left;
  struct Case {
    float z;
    double ratio;
  };
  // The expected gain is (11 - z) / (11 - 1): z = 6 gives 0.5 and z = 11 gives 0. At z = 20 the
  // formula would go negative, so that case checks the clamp at 0.
  for (Case c : {Case{6.f, 0.5}, Case{11.f, 0.0}, Case{20.f, 0.0}}) {
    SCOPED_TRACE(c.z);
    s->transform().SetPosition({0, 0, c.z});
    engine.RunFrames(1);
    audio->RenderFloat(2048);  // the mixer ramps gain changes
    EXPECT_NEAR(Rms(audio->RenderFloat(4096)).left / nearLevel, c.ratio, 0.03);
  }
}

TEST_F(AudioTest, PitchTwoHalvesThePlayingDuration) {
  auto clip = Tone(0.5f);
  int frames[2];
  float pitches[2] = {1.f, 2.f};
  for (int k = 0; k < 2; ++k) {
    AudioSource* s = MakeSource({}, clip, 0.f);
    s->pitch = pitches[k];
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    frames[k] = AudibleFrames(kRate);
    // The end of the clip is reached inside the render calls; a frame is run afterwards so the
    // engine can take note of it before isPlaying is read.
    engine.RunFrames(1);
    EXPECT_FALSE(s->isPlaying()) << "pitch " << pitches[k];
  }
  // The slack is 441 frames, or 10 ms, around the expected 22050.
  EXPECT_NEAR(frames[0], kRate / 2, kRate / 100);
  EXPECT_NEAR(static_cast<double>(frames[1]) / frames[0], 0.5, 0.02);
}

TEST_F(AudioTest, OneShotsReturnTheirVoicesWhenFinishedStoppedOrDestroyed) {
  auto clip = Tone(0.1f);
  AudioSource* s = MakeSource({}, clip, 0.f);
  for (int i = 0; i < 3; ++i) s->PlayOneShot(clip, 0.5f);
  AudioSource::PlayClipAtPoint(clip, {1, 0, 1});
  // Three one-shots on the source plus the one played at a point, each with a voice of its own.
  EXPECT_EQ(audio->voicesInUse(), 4);
  // 8820 frames are rendered, twice the 4410 of the clip.
  audio->RenderFloat(kRate / 5);  // past the clip's end
  engine.RunFrames(1);
  EXPECT_EQ(audio->voicesInUse(), 0) << "finished one-shots must free their voices";

  s->PlayOneShot(clip);
  // Stop has to end one-shots too, and the voice must be back at once, since no frame runs before
  // the count.
  s->Stop();
  EXPECT_EQ(audio->voicesInUse(), 0);

  s->PlayOneShot(clip);
  s->loop = true;
  // The source now holds two voices, the one-shot and its own looping clip, and destroying it must
  // give back both.
  s->Play();
  Destroy(&s->gameObject());
  engine.RunFrames(1);
  EXPECT_EQ(audio->voicesInUse(), 0) << "a destroyed source takes its voices with it";

  // Far more one-shots than voices: the pool recycles the oldest instead of growing or failing.
  AudioSource* t = MakeSource({}, clip, 0.f);
  // Nothing is rendered between these calls, so no one-shot can finish and free a voice by itself.
  for (int i = 0; i < 3 * audio->voiceCount(); ++i) t->PlayOneShot(clip);
  EXPECT_EQ(audio->voicesInUse(), audio->voiceCount());
  t->loop = true;
  t->Play();
  EXPECT_TRUE(t->isPlaying()) << "a new clip still gets a voice when all are busy";
}

TEST_F(AudioTest, ZeroVolumeAndZeroMasterAreSilent) {
  AudioSource* s = MakeSource({}, Tone(1.f), 0.f);
  s->loop = true;
  s->volume = 0.f;
  s->Play();
  engine.RunFrames(1);
  Levels l = Rms(audio->RenderFloat(2048));
  EXPECT_EQ(l.left + l.right, 0.0);

  s->volume = 1.f;
  engine.RunFrames(1);
  EXPECT_GT(Rms(audio->RenderFloat(2048)).left, 0.01);

  Audio::SetMasterVolume(0.f);
  // No engine frame runs after the master volume changes, so the new value has to reach the mixer
  // without one.
  audio->RenderFloat(2048);  // let the gain ramp settle
  l = Rms(audio->RenderFloat(2048));
  EXPECT_EQ(l.left + l.right, 0.0);
}

TEST_F(AudioTest, PauseHoldsThePlaceAndUnpauseResumes) {
  AudioSource* s = MakeSource({}, Tone(1.f), 0.f);
  s->Play();
  audio->RenderFloat(kRate / 4);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  // A whole second passes while paused. Had the clip kept moving it would have run out, yet the
  // position must still be the 11025 frames, 0.25 s, played before the pause.
  audio->RenderFloat(kRate);
  engine.RunFrames(1);
  EXPECT_NEAR(s->time(), 0.25f, 0.02f);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
}

TEST(AudioClipWav, LoadsThroughTheAssetDatabaseAndRejectsDamagedFiles) {
  std::string dir = rbtest::ScratchDir("wav");
  // Three stereo frames that include both ends of the 16-bit range, so clipping or a sign error in
  // the round trip would show.
  std::vector<std::int16_t> stereo = {1, -1, 300, -300, 32767, -32768};
  auto good = AudioClip::EncodeWav(stereo, 2, 22050);
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything loads it.
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
  };
  write("good.wav", good);

  auto truncated = good;
  // The data chunk still announces 12 bytes but only 9 follow, so the error points at that chunk's
  // header at byte 36.
  truncated.resize(truncated.size() - 3);
  auto notRiff = good;
  notRiff[0] = 'X';
  auto eightBit = good;
  // The format chunk starts at byte 12 and its body at byte 20, after an 8-byte header. The sample
  // width is 14 bytes into the body, at 34, and the encoding tag at 20.
  eightBit[34] = 8;  // bits per sample
  auto compressed = good;
  compressed[20] = 3;  // float encoding
  // 36 bytes end exactly where the data chunk's header would begin.
  auto noData = std::vector<std::uint8_t>(good.begin(), good.begin() + 36);
  struct Bad {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* where;
  } bad[] = {{"truncated.wav", truncated, "chunk 'data' at byte 36"},
             {"notriff.wav", notRiff, "byte 0"},
             {"eightbit.wav", eightBit, "chunk 'fmt ' at byte 12"},
             {"float.wav", compressed, "chunk 'fmt ' at byte 12"},
             {"nodata.wav", noData, "chunk 'data'"}};
  for (auto& b : bad) write(b.name, b.bytes);

  // The roots are static state shared with other tests, so they are saved here and put back at the
  // end. The cache is cleared both times so that no asset from the other roots is served.
  auto roots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  AssetDatabase::Clear();
  auto clip = AssetDatabase::Load<AudioClip>("good.wav");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->samples(), stereo);
  EXPECT_EQ(clip->frames(), 3);
  for (auto& b : bad) {
    SCOPED_TRACE(b.name);
    // A plain try block is used because the message matters as well: it has to name the file and
    // the place of the damage.
    try {
      AssetDatabase::Load<AudioClip>(b.name);
      ADD_FAILURE() << "a damaged file loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(b.name), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.where), std::string::npos) << e.what();
    }
  }
  AssetDatabase::SetRoots(roots);
  AssetDatabase::Clear();
}

}  // namespace

namespace {

// Without a device nothing is heard, but sources keep their timing in real time (sound ignores
// the time scale), so logic that waits for a sound to end still works.
TEST(AudioSilent, SourcesKeepRealTimeTimingAndVoicesAreReclaimed) {
  Engine engine;
  Audio* audio = engine.AddModule<Audio>(Audio::Mode::Silent);
  EXPECT_FALSE(audio->available());
  EXPECT_TRUE(audio->RenderFloat(64).empty());
  // With game time frozen, playback can only progress through unscaled time.
  Time::timeScale = 0.f;
  auto* s = CreateObject("speaker")->AddComponent<AudioSource>();
  s->SetClip(Tone(0.5f));
  s->pitch = 2.f;
  s->Play();
  s->PlayOneShot(s->clip.ptr);
  engine.RunFrames(7, 0.03f);  // 0.21 s at pitch 2 is 0.42 s of clip
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(audio->voicesInUse(), 2);
  // Nine frames make 0.27 s, or 0.54 s of clip at pitch 2, just past its 0.5 s. The one-shot has
  // to follow the source's pitch as well, or its voice would still be in use.
  engine.RunFrames(2, 0.03f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio->voicesInUse(), 0);

  s->loop = true;
  s->Play();
  // 0.9 s at pitch 2 is 1.8 s of clip, more than three passes through the loop.
  engine.RunFrames(30, 0.03f);
  EXPECT_TRUE(s->isPlaying()) << "a looping clip never ends";
}

}  // namespace

namespace {

// The authored path: a source written in JSON, its clip a generated sound under assets/.
TEST_F(AudioTest, AuthoredSourcePlaysItsClipOnAwake) {
  GameObject* o = BuildObjectFromJson(R"({"name": "chime", "position": [3, 0, 0], "components": [
      {"type": "AudioSource", "clip": "sounds/coin_pickup.wav", "spatialBlend": 1, "volume": 0.8}]})",
                                      "chime.json", nullptr);
  auto* s = o->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip->frequency(), 22050);
  // No frame has run yet, so playback must have started while the object was being built.
  EXPECT_TRUE(s->isPlaying());
  Levels l = Rms(audio->RenderFloat(4096));
  EXPECT_GT(l.right, 2 * l.left);

  // A clip that cannot be found makes the whole build throw instead of leaving a source without
  // sound.
  EXPECT_THROW(BuildObjectFromJson(R"({"name": "x", "components": [
      {"type": "AudioSource", "clip": "sounds/no_such_sound.wav"}]})",
                                   "broken.json", nullptr),
               AssetError);
}

}  // namespace
