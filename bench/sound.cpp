// Cost of the impact sounds of a barrage: every voxel hit batch plays a named sound at its point
// through the sound manager, which makes a player object per play and removes it when the clip
// ends. Compared with the bare engine path (a clip played at a point, no object) so the price of
// the per-play object is visible as a ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/settings/SoundManager.h"

namespace {

using namespace rb;

constexpr int kPlaysPerFrame = 8;  // a heavy barrage: several hit batches land in one frame

std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds) {
  std::vector<std::int16_t> s(static_cast<size_t>(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(8000 * std::sin(0.05 * static_cast<double>(i)));
  return AudioClip::FromSamples(name, std::move(s), 1, 22050);
}

struct Room {
  Engine engine;
  SoundManager* manager = nullptr;
  std::shared_ptr<AudioClip> hit = Clip("Destruction1", 0.25f);
  Room() {
    Log::SetStderrLevel(LogLevel::Error);
    engine.AddModule<Audio>(Audio::Mode::Silent);
    GameObject* o = CreateObject("SoundManager");
    o->SetActive(false);
    manager = o->AddComponent<SoundManager>();
    // A table the size of the game's, with the impact sound in the middle of it.
    for (int i = 0; i < 24; ++i) {
      Sound s;
      s.name = i == 12 ? "Destruction1" : "sound_" + std::to_string(i);
      s.clip.ptr = i == 12 ? hit : Clip(s.name, 0.25f);
      s.use3Daudio = true;
      s.pitchRandomize = 0.1f;
      manager->sounds.push_back(std::move(s));
    }
    o->SetActive(true);
  }
};

glm::vec3 HitPoint(int i) { return {std::sin(i * 0.7f) * 4.f, 1.f, std::cos(i * 0.7f) * 4.f}; }

// Baseline: the same plays straight through the engine, then a frame.
void BM_ClipAtPointFrame(benchmark::State& st) {
  Room r;
  int n = 0;
  for (auto _ : st) {
    for (int i = 0; i < kPlaysPerFrame; ++i) AudioSource::PlayClipAtPoint(r.hit, HitPoint(n++), 0.5f);
    r.engine.Frame(1.f / 30.f);
  }
}
BENCHMARK(BM_ClipAtPointFrame);

// The game's path: named positional plays with random pitch, then a frame (players expire).
void BM_NamedPlayFrame(benchmark::State& st) {
  Room r;
  int n = 0;
  for (auto _ : st) {
    for (int i = 0; i < kPlaysPerFrame; ++i) r.manager->Play("Destruction1", "Game", true, HitPoint(n++), true, 0.5f);
    r.engine.Frame(1.f / 30.f);
  }
  st.counters["livePlayers"] = static_cast<double>(r.manager->transform().children().size());
}
BENCHMARK(BM_NamedPlayFrame);

// Prints each benchmark's time per iteration and the named path's ratio to the baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto base = times_.find("BM_ClipAtPointFrame"), named = times_.find("BM_NamedPlayFrame");
    if (base != times_.end() && named != times_.end() && base->second > 0)
      std::printf("named play frame / clip-at-point frame: %.2f\n", named->second / base->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
