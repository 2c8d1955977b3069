// Named sounds: players made per play and removed on time, overlap rules, stop by tag, the
// authored table over the generated sounds; music and effects players following the sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "game/common/KeyValueStore.h"
#include "game/settings/GameSettings.h"
#include "game/settings/SoundManager.h"
#include "game/settings/VolumePlayers.h"

using namespace rb;

namespace {

// Checks named sounds and slider-driven volumes by running real engine frames. The
// SoundManagerTest cases use a silent audio module and look at state: a play adds a child object
// under the manager, and stepped frames or a stop take it away. The VolumePlayersTest cases use a
// loopback device, so a slider step can be followed from GameSettings to the player's volume and
// on into rendered samples. Both fixtures fill in components on inactive objects and activate them
// afterwards, so start-up code sees finished settings.
constexpr int kRate = 8000;

std::shared_ptr<AudioClip> Tone(const std::string& name, float seconds, int rate = kRate) {
  int n = static_cast<int>(seconds * static_cast<float>(rate));
  std::vector<std::int16_t> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(9000.f * std::sin(0.3f * i));
  return AudioClip::FromSamples(name, std::move(s), 1, rate);
}

Sound Entry(const std::string& name, std::shared_ptr<AudioClip> clip, float volume, float pitch, bool loop = false) {
  Sound s;
  s.name = name;
  s.clip.ptr = std::move(clip);
  s.volume = volume;
  s.pitch = pitch;
  s.loop = loop;
  return s;
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.AddModule<Audio>(Audio::Mode::Silent);
    // A fixed seed makes the random pitches the same on each run, so the count of distinct values
    // below cannot fail by chance.
    Random::Seed(7);
    GameObject* o = CreateObject("SoundManager");
    // Kept inactive until the table is filled, so that activation finds all three sounds.
    o->SetActive(false);
    manager = o->AddComponent<SoundManager>();
    Sound hit = Entry("hit", Tone("hit", 1.2f), 0.4f, 1.f);
    hit.use3Daudio = true;
    hit.maxDis = 30.f;
    // Around the base pitch of 1 this allows 0.8 to 1.2, the bounds the positional test checks.
    hit.pitchRandomize = 0.2f;
    manager->sounds = {hit, Entry("hum", Tone("hum", 0.5f), 1.f, 1.f, true), Entry("idle", Tone("idle", 0.3f), 1.f, 1.f)};
    o->SetActive(true);
  }
  // Destroyed objects can remain children until the frame ends, so those already marked are left
  // out. The order is that of the children, which lets a test take the newest player with back().
  std::vector<GameObject*> Players() const {
    std::vector<GameObject*> out;
    for (Transform* c : manager->transform().children())
      if (!c->gameObject().IsDestroying()) out.push_back(&c->gameObject());
    return out;
  }

  Engine engine;
  SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, NamesMissingFromTheTableWarnAndDoNothing) {
  int warnings = Log::Count(LogLevel::Warning);
  manager->Play("Hit", "Game");  // names are case-sensitive
  // The message is compared whole, spelling included, so rewording it in the manager breaks this
  // check.
  EXPECT_EQ(Log::Last(), "Sound whit name Hit not found!");
  manager->Play("nope", "Game", true, glm::vec3(1.f), true, 1.f);
  manager->Stop("nope");
  manager->Stop("nope", "Game");
  EXPECT_FALSE(manager->IsPlaying("nope"));
  // One warning for each of the two plays, the two stops and the IsPlaying query.
  EXPECT_EQ(Log::Count(LogLevel::Warning), warnings + 5);
  EXPECT_NE(Log::Last().find("nope"), std::string::npos);
  EXPECT_TRUE(Players().empty());
}

TEST_F(SoundManagerTest, PlayMakesANamedPlayerUnderTheManager) {
  // The manager is moved off the origin first. A player left at the world origin would then have a
  // local position of (-5, 0, 0) and fail the check below.
  manager->transform().SetPosition({5.f, 0.f, 0.f});
  manager->Play("hit", "Game");
  auto players = Players();
  ASSERT_EQ(players.size(), 1u);
  GameObject* p = players[0];
  EXPECT_EQ(p->name, "hit source");
  EXPECT_EQ(p->transform().localPosition(), glm::vec3(0.f));
  auto* src = p->GetComponent<AudioSource>();
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->clip.get(), manager->sounds[0].clip.get());
  EXPECT_FLOAT_EQ(src->volume, 0.4f);
  EXPECT_FLOAT_EQ(src->pitch, 1.f) << "pitch is randomised only in positional plays";
  EXPECT_EQ(src->spatialBlend, 0.f) << "plain plays are not spatial";
  EXPECT_EQ(src->rolloffMode, AudioSource::Rolloff::Linear);
  EXPECT_FLOAT_EQ(src->maxDistance, 30.f);
  EXPECT_FALSE(src->loop);
  EXPECT_TRUE(src->isPlaying());
  // The tag is kept on the table entry, not on the player, and this is what a tagged Stop compares
  // with.
  EXPECT_EQ(manager->sounds[0].auth, "Game");
  EXPECT_TRUE(manager->IsPlaying("hit"));
}

TEST_F(SoundManagerTest, PositionalPlaysScaleVolumeRandomisePitchAndAreSpatial) {
  std::set<float> pitches;
  for (int i = 0; i < 20; ++i) manager->Play("hit", "Game", true, glm::vec3(3.f, 1.f, 4.f), true, 0.5f);
  auto players = Players();
  ASSERT_EQ(players.size(), 20u) << "with ignoreExisting set, plays overlap";
  for (GameObject* p : players) {
    auto* src = p->GetComponent<AudioSource>();
    EXPECT_EQ(p->transform().position(), glm::vec3(3.f, 1.f, 4.f));
    // The entry's 0.4 times the play's 0.5.
    EXPECT_FLOAT_EQ(src->volume, 0.2f);
    EXPECT_GE(src->pitch, 0.8f);
    EXPECT_LE(src->pitch, 1.2f);
    EXPECT_EQ(src->spatialBlend, 1.f);
    pitches.insert(src->pitch);
  }
  // More than ten different values in twenty plays shows that the pitch is drawn per play and not
  // once per sound.
  EXPECT_GT(pitches.size(), 10u);

  manager->Play("idle", "Game", true, glm::vec3(1.f), false, 1.f);
  auto* idle = Players().back()->GetComponent<AudioSource>();
  EXPECT_FLOAT_EQ(idle->pitch, 1.f) << "without the random flag the pitch is the sound's own";
  EXPECT_EQ(idle->spatialBlend, 0.f) << "a sound without use3Daudio stays 2D";
}

// The refused play is dropped, not queued: once the first player has gone, none takes its place
// until Play is called again.
TEST_F(SoundManagerTest, WithoutIgnoreExistingASecondPlayWaitsForTheFirstToGo) {
  manager->Play("hit", "Game", false);
  manager->Play("hit", "Game", false);
  EXPECT_EQ(Players().size(), 1u);
  engine.RunFrames(28, 0.05f);  // past 1.2 s + 0.1 s
  EXPECT_TRUE(Players().empty());
  EXPECT_FALSE(manager->IsPlaying("hit"));
  manager->Play("hit", "Game", false);
  EXPECT_EQ(Players().size(), 1u);
}

// Removal is due at 1.2 + 0.1 = 1.3 s, and the two checks fall on either side of it. At 1.25 s the
// clip itself is over, so the first check also proves the extra tenth.
TEST_F(SoundManagerTest, APlayerIsRemovedAClipLengthAndATenthAfterItStarted) {
  manager->Play("hit", "Game");
  engine.RunFrames(25, 0.05f);  // 1.25 s
  EXPECT_EQ(Players().size(), 1u);
  engine.RunFrames(2, 0.05f);  // 1.35 s
  EXPECT_TRUE(Players().empty());

  // A looping sound stays until stopped.
  manager->Play("hum", "Game");
  // Five seconds, ten times the length of the clip, so a removal timed by clip length would show.
  engine.RunFrames(100, 0.05f);
  EXPECT_TRUE(manager->IsPlaying("hum"));
  manager->Stop("hum");
  // The answer changes before any frame runs; the object is only expected to be gone after the
  // next one.
  EXPECT_FALSE(manager->IsPlaying("hum"));
  engine.RunFrames(1);
  EXPECT_TRUE(Players().empty());
}

// An entry remembers one tag, that of its latest play. After Drone and then Flame it holds Flame,
// so stopping with Drone leaves both players alone, and stopping with Flame ends both, the one
// started as Drone included.
TEST_F(SoundManagerTest, StopWithATagStopsOnlyWhenTheLastPlayHadIt) {
  manager->Play("hum", "Drone");
  manager->Play("hum", "Flame");
  manager->Stop("hum", "Drone");
  EXPECT_TRUE(manager->IsPlaying("hum"));
  EXPECT_EQ(Players().size(), 2u);
  manager->Stop("hum", "Flame");
  EXPECT_FALSE(manager->IsPlaying("hum"));
  EXPECT_TRUE(manager->sounds[1].source.empty());
}

// A known but silent name is passed over, so "hum" is still found after "idle". An unknown name
// ends the search with a single warning and false, even though "hum" further on is playing.
TEST_F(SoundManagerTest, IsPlayingArrayGoesInOrderAndStopsAtAMissingName) {
  manager->Play("hum", "Game");
  EXPECT_TRUE(manager->IsPlayingArray({"idle", "hum"}));
  EXPECT_FALSE(manager->IsPlayingArray({"idle"}));
  EXPECT_FALSE(manager->IsPlayingArray({}));
  int warnings = Log::Count(LogLevel::Warning);
  EXPECT_FALSE(manager->IsPlayingArray({"idle", "missing", "hum"}));
  EXPECT_EQ(Log::Count(LogLevel::Warning), warnings + 1);
}

// The first manager keeps the instance. The later one takes its whole object with it, which is why
// the lookup by name finds nothing after a frame.
TEST_F(SoundManagerTest, ALaterManagerRemovesItsOwnObject) {
  GameObject* other = CreateObject("SoundManager 2");
  other->AddComponent<SoundManager>();
  engine.RunFrames(1);
  EXPECT_EQ(SoundManager::instance(), manager);
  EXPECT_EQ(engine.Find("SoundManager 2"), nullptr);
}

TEST(SoundTableTest, TheAuthoredTableBindsEveryGeneratedSound) {
  Engine engine;
  engine.AddModule<Audio>(Audio::Mode::Silent);
  GameObject* g = Instantiate("templates/sound_manager.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  auto* m = g->GetComponent<SoundManager>();
  ASSERT_NE(m, nullptr);
  std::set<std::string> names;
  for (const Sound& s : m->sounds) {
    ASSERT_TRUE(s.clip) << s.name;
    EXPECT_GT(s.clip->length(), 0.f) << s.name;
    names.insert(s.name);
  }
  auto listed = nlohmann::json::parse(AssetDatabase::ReadText("sounds/sounds.json"));
  // The check goes one way: each listed sound must be in the table, but the table may hold entries
  // the list does not have.
  for (auto& entry : listed["sounds"]) EXPECT_EQ(names.count(entry["name"].get<std::string>()), 1u) << entry["name"];
  EXPECT_EQ(names.count("Destruction1"), 1u) << "the voxel models' default impact sound";

  m->Play("Destruction1", "Game", true, glm::vec3(0.f, 1.f, 2.f), true, 0.5f);
  EXPECT_TRUE(m->IsPlaying("Destruction1"));
}

// --- music and effects players ----------------------------------------------------------------

class VolumePlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetKeyValueStore(&store);
    // The settings are global, so they are reset before and after each test to keep one test's
    // slider steps out of the next.
    GameSettings::ResetGlobals();
    audio = engine.AddModule<Audio>(Audio::Mode::Loopback, 44100);
    ASSERT_TRUE(audio->available());
  }
  void TearDown() override {
    // The store is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    SetKeyValueStore(nullptr);
    GameSettings::ResetGlobals();
  }
  // Returned inactive, so the caller can add a BGM or VolumeTracker before the source starts.
  AudioSource* Speaker(const std::string& name) {
    GameObject* o = CreateObject(name);
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->SetClip(Tone(name, 2.f, 44100));
    return s;
  }
  // Rendering moves the device forward, so a call whose result is ignored serves to skip audio.
  // 2205 frames are 50 ms at 44100. An empty block gives 0 instead of a division by zero.
  double Rms(int frames) {
    auto block = audio->RenderFloat(frames);
    double sum = 0;
    for (float v : block) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, block.size())));
  }

  Engine engine;
  Audio* audio = nullptr;
  MemoryKeyValueStore store;
};

TEST_F(VolumePlayersTest, MusicFollowsTheSliderTimesItsModifier) {
  AudioSource* full = Speaker("music");
  full->gameObject().AddComponent<BGM>();
  AudioSource* half = Speaker("quiet music");
  half->gameObject().AddComponent<BGM>()->modifier = 0.5f;
  // Set before activation, so the players must read the current volume when they start and not
  // just react to changes. Step 4 of 5 is 0.8, and the 0.5 modifier makes it 0.4.
  GameSettings::ApplyBGM(4);  // before the players start
  full->gameObject().SetActive(true);
  half->gameObject().SetActive(true);
  engine.RunFrames(1);
  EXPECT_FLOAT_EQ(full->volume, 0.8f);
  EXPECT_FLOAT_EQ(half->volume, 0.4f);
  EXPECT_TRUE(full->loop && half->loop);
  audio->Sync();
  EXPECT_GT(Rms(2205), 0.01);

  GameSettings::ApplyBGM(0);
  EXPECT_EQ(full->volume, 0.f) << "step 0 silences at once";
  EXPECT_EQ(half->volume, 0.f);
  // No frame runs after the slider change, so Sync has to carry the new volume to the device
  // before rendering.
  audio->Sync();
  Rms(2205);  // let the device's gain ramp settle
  EXPECT_LT(Rms(2205), 1e-4);

  GameSettings::ApplyBGM(5);
  EXPECT_FLOAT_EQ(half->volume, 0.5f);
}

TEST_F(VolumePlayersTest, EffectsPlayersFollowTheEffectsVolumeUntilDestroyed) {
  AudioSource* fx = Speaker("fx");
  auto* tracker = fx->gameObject().AddComponent<VolumeTracker>();
  fx->gameObject().SetActive(true);
  engine.RunFrames(1);
  EXPECT_FLOAT_EQ(fx->volume, 1.f);
  GameSettings::ApplySFX(2);
  EXPECT_FLOAT_EQ(fx->volume, 0.4f);
  GameSettings::ApplyBGM(1);
  EXPECT_FLOAT_EQ(fx->volume, 0.4f) << "the music slider is not the effects slider";

  // Only the component goes; the source lives on. If the tracker still listened after the frame,
  // step 5 would lift the volume from 0.4 to 1.
  Destroy(tracker);
  engine.RunFrames(1);
  GameSettings::ApplySFX(5);
  EXPECT_FLOAT_EQ(fx->volume, 0.4f);
}

// The effects slider reaches every effect sound, not only the players that track it themselves:
// the sound table's players, the room's effects player and projectiles' own sit in the effects
// group. Music stays with the music slider, and a tracked player is not turned down twice.
TEST_F(VolumePlayersTest, TheEffectsSliderReachesEveryEffectSoundAndOnlyThose) {
  AudioSource* plain = Speaker("fx");
  AudioSource* tracked = Speaker("tracked fx");
  tracked->gameObject().AddComponent<VolumeTracker>();
  AudioSource* music = Speaker("music");
  music->gameObject().AddComponent<BGM>();
  // Activates one source alone, so the block measured holds nothing but that player.
  auto loudness = [&](AudioSource* only) {
    for (AudioSource* s : {plain, tracked, music}) s->gameObject().SetActive(s == only);
    engine.RunFrames(1);
    audio->Sync();
    Rms(2205);  // let the device's gain ramp settle
    return Rms(2205);
  };
  GameSettings::ApplySFX(5);
  GameSettings::ApplyBGM(5);
  // The reference for the ratios below. The three speakers play the same tone, so their loudness
  // can be compared directly.
  const double full = loudness(plain);
  ASSERT_GT(full, 0.01);
  GameSettings::ApplySFX(2);
  EXPECT_NEAR(loudness(plain) / full, 0.4, 0.05);
  // Step 2 of 5 is 0.4. Applied by both the tracker and the group it would be 0.16, far outside
  // the tolerance.
  EXPECT_NEAR(loudness(tracked) / full, 0.4, 0.05) << "the tracker's own volume, applied once";
  GameSettings::ApplySFX(0);
  EXPECT_LT(loudness(plain), 1e-4);
  EXPECT_NEAR(loudness(music) / full, 1.0, 0.05) << "music follows the music slider only";
}

// Every scene's global data carries the sound manager, whose music loop plays at the music
// volume from the start.
TEST_F(VolumePlayersTest, TheSoundManagerPlaysTheMusicLoop) {
  GameSettings::ApplyBGM(3);
  GameObject* g = Instantiate("templates/sound_manager.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  engine.RunFrames(1);
  BGM* bgm = g->GetComponentInChildren<BGM>();
  ASSERT_NE(bgm, nullptr);
  AudioSource* player = bgm->audioSource.Get();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(player->loop);
  // The modifier is read from the template's component, so it can be retuned without touching this
  // test; 0.6 is step 3 of 5.
  EXPECT_FLOAT_EQ(player->volume, bgm->modifier * 0.6f);
  audio->Sync();
  EXPECT_GT(Rms(4410), 0.001);
}

}  // namespace
