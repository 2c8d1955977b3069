// The generated sounds as the build wrote them: loadable, audible, click-free, deterministic,
// and shaped like what they are meant to be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "TestData.h"
#include "engine/audio/AudioClip.h"

namespace {

using rb::AudioClip;

const std::string kSoundDir = std::string(RUBBLE_BINARY_DIR) + "/assets/sounds";

struct Listed {
  std::string name, file;
  double seconds;
  bool loop;
};

// A missing list is reported with EXPECT because gtest's ASSERT macros return void and cannot be
// used in a function that returns a value. The empty vector then fails the size check in the first
// test. Fields are read with at(), so an entry lacking one of them throws instead of being
// skipped.
std::vector<Listed> Listing() {
  std::ifstream in(kSoundDir + "/sounds.json");
  EXPECT_TRUE(in) << "missing " << kSoundDir << "/sounds.json";
  std::vector<Listed> out;
  if (!in) return out;
  auto j = nlohmann::json::parse(in);
  for (auto& s : j.at("sounds"))
    out.push_back({s.at("name"), s.at("clip"), s.at("seconds"), s.at("loop")});
  return out;
}

std::shared_ptr<AudioClip> Load(const std::string& name) {
  return AudioClip::LoadWavFile(kSoundDir + "/" + name + ".wav", name + ".wav");
}

// Samples are interleaved by channel: in a stereo clip frame 3 of channel 1 is index 3 * 2 + 1 =
// 7. Dividing by 32768 maps 16-bit values to the range from -1 up to just under 1.
float Sample(const AudioClip& c, int frame, int ch = 0) { return c.samples()[frame * c.channels() + ch] / 32768.f; }

// Crossings per second / 2: a rough dominant frequency, enough to tell rumble from a chime.
double CrossingHz(const AudioClip& c) {
  // Counts sign changes on channel 0 only, with zero taken as positive. A 100 Hz sine changes sign
  // 200 times a second, so one second of it gives 200 / 2 / 1 = 100.
  int crossings = 0;
  for (int i = 1; i < c.frames(); ++i)
    if ((Sample(c, i - 1) < 0) != (Sample(c, i) < 0)) ++crossings;
  return crossings / 2.0 / c.length();
}

TEST(SoundGen, EveryListedSoundLoadsIsAudibleAndStartsAndEndsQuietly) {
  auto list = Listing();
  ASSERT_GE(list.size(), 20u);
  for (const Listed& s : list) {
    SCOPED_TRACE(s.name);
    std::shared_ptr<AudioClip> c;
    // Has to be fatal: after a failed load c is still null, and the checks below dereference it.
    ASSERT_NO_THROW(c = Load(s.name));
    EXPECT_EQ(s.file, "sounds/" + s.name + ".wav");
    EXPECT_NEAR(c->length(), s.seconds, 0.002);
    EXPECT_EQ(c->channels(), s.loop ? 2 : 1);
    float peak = 0.f;
    for (std::int16_t v : c->samples()) peak = std::max(peak, std::abs(v / 32768.f));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(peak, 0.95f) << "clipped";
    // Loops are exempt from the quiet ends because they run straight from the last frame into the
    // first. For the music loop the next test checks that join instead.
    if (!s.loop) {
      EXPECT_LT(std::abs(Sample(*c, 0)), 0.01f);
      EXPECT_LT(std::abs(Sample(*c, c->frames() - 1)), 0.01f);
    }
  }
}

TEST(SoundGen, MusicLoopIsStereoOfLoopableLengthWithoutASeam) {
  auto c = Load("music_loop");
  EXPECT_EQ(c->channels(), 2);
  EXPECT_GE(c->length(), 8.f);
  EXPECT_LE(c->length(), 16.f);
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<float> steps;
    for (int i = 1; i < c->frames(); ++i) steps.push_back(std::abs(Sample(*c, i, ch) - Sample(*c, i - 1, ch)));
    std::sort(steps.begin(), steps.end());
    // The 99th percentile of the steps between neighbouring frames, which is why they are sorted
    // first: of 1000 steps this takes index 990. The join passes if it is no bigger than a step
    // the music itself makes.
    float typical = steps[steps.size() * 99 / 100];
    float seam = std::abs(Sample(*c, 0, ch) - Sample(*c, c->frames() - 1, ch));
    EXPECT_LE(seam, typical) << "channel " << ch << ": the wrap from end to start jumps";
  }
}

TEST(SoundGen, SoundsHaveTheCharacterOfWhatTheyAre) {
  std::map<std::string, double> hz;
  for (const char* n : {"explosion_nuke", "explosion_big", "explosion_small", "gun_pistol", "coin_pickup",
                        "gem_pickup", "gun_laser", "voxel_break_small_1", "voxel_break_big_1", "whoosh", "button_click",
                        "button_back", "reward_claim", "spin_tick", "spin_win", "saw", "ball_hit_1", "ball_hit_2",
                        "press", "log"})
    hz[n] = CrossingHz(*Load(n));
  // Looking up a name that was not measured above would insert 0.0 and let a less-than check pass
  // on it, so a sound compared here must also be in the list of the loop.
  EXPECT_LT(hz["explosion_nuke"], hz["explosion_big"]);
  EXPECT_LT(hz["explosion_big"], hz["explosion_small"]);
  EXPECT_LT(hz["voxel_break_big_1"], hz["voxel_break_small_1"]) << "big breaks sound heavier";
  EXPECT_LT(hz["explosion_small"], hz["gun_pistol"]);
  // The tolerance accepts 1188.5 to 1448.5, as counted crossings only approximate the pitch.
  EXPECT_NEAR(hz["coin_pickup"], 1318.5, 130.0) << "the coin's held note is E6";
  EXPECT_GT(hz["gem_pickup"], 1000.0);
  EXPECT_LT(hz["ball_hit_2"], hz["ball_hit_1"]) << "the ball's second hit is the duller one";
  EXPECT_LT(hz["ball_hit_1"], hz["saw"]) << "a saw whines, a ball booms";
  EXPECT_LT(hz["log"], hz["saw"]);
  EXPECT_GT(hz["reward_claim"], 500.0) << "a claim rings high";
  EXPECT_GT(Load("reward_claim")->length(), Load("coin_pickup")->length()) << "and longer than one coin";
  EXPECT_LT(Load("button_click")->length(), 0.1f);
  EXPECT_LT(Load("button_back")->length(), 0.1f);
  EXPECT_LT(hz["button_back"], hz["button_click"]) << "leaving clicks lower than going on";
  EXPECT_GT(Load("explosion_nuke")->length(), Load("explosion_big")->length());
  EXPECT_LT(Load("spin_tick")->length(), 0.1f) << "one tick per slice, many a second";
  EXPECT_GT(hz["spin_tick"], hz["button_back"]);
  EXPECT_GT(Load("spin_win")->length(), 1.f) << "the win rings on";
  EXPECT_GT(hz["spin_win"], 500.0) << "a bright arpeggio, not a thud";
}

TEST(SoundGen, OutputIsDeterministic) {
  std::string dir = rbtest::ScratchDir("soundgen");
  std::string cmd = std::string(RUBBLE_BINARY_DIR) + "/tools/soundgen/soundgen " + dir;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (const Listed& s : Listing()) {
    auto read = [](const std::string& p) {
      // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
      // empty string, so a sound the second run did not write differs from the build's.
      std::ifstream in(p, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(dir + "/" + s.name + ".wav"), read(kSoundDir + "/" + s.name + ".wav")) << s.name;
  }
}

TEST(SoundGen, RefusesABuildListThatDiffersFromItsSounds) {
  std::string dir = rbtest::ScratchDir("soundgen-expect");
  // The expected list names one real sound and one that is not, and the generator must exit with a
  // failure. Its error text is expected, so it is kept out of the test output.
  std::string cmd = std::string(RUBBLE_BINARY_DIR) + "/tools/soundgen/soundgen " + dir +
                    " --expect coin_pickup not_a_sound 2>/dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
