// Audio costs per frame: syncing a full voice pool of moving 3D sources, churning one-shots
// through the pool (a barrage), and mixing one frame's worth of samples with the pool full,
// against the same with nothing playing.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace {

using namespace rb;

std::shared_ptr<AudioClip> Noise(float seconds) {
  std::vector<std::int16_t> s(static_cast<size_t>(seconds * 22050));
  std::uint32_t x = 1;
  for (auto& v : s) v = static_cast<std::int16_t>((x = x * 1664525u + 1013904223u) >> 18);
  return AudioClip::FromSamples("noise", std::move(s), 1, 22050);
}

struct World {
  Engine engine;
  Audio* audio;
  std::vector<AudioSource*> sources;
  explicit World(int playing) {
    Log::SetStderrLevel(LogLevel::Error);
    audio = engine.AddModule<Audio>(Audio::Mode::Loopback, 44100);
    CreateObject("camera")->AddComponent<AudioListener>();
    auto clip = Noise(2.f);
    for (int i = 0; i < playing; ++i) {
      auto* s = CreateObject("s")->AddComponent<AudioSource>();
      s->SetClip(clip);
      s->loop = true;
      s->spatialBlend = 1.f;
      s->transform().SetPosition({std::sin(i * 1.f) * 10, 0, std::cos(i * 1.f) * 10});
      s->Play();
      sources.push_back(s);
    }
  }
};

void BM_SyncFullPool(benchmark::State& st) {
  World w(Audio::kMaxVoices);
  float t = 0;
  for (auto _ : st) {
    t += 0.01f;
    for (size_t i = 0; i < w.sources.size(); ++i) w.sources[i]->transform().SetPosition({std::sin(t + i) * 10, 0, 5});
    w.audio->Sync();
  }
}
BENCHMARK(BM_SyncFullPool);

void BM_OneShotBarrage(benchmark::State& st) {
  World w(1);
  auto clip = Noise(0.2f);
  for (auto _ : st) {
    for (int i = 0; i < 20; ++i) w.sources[0]->PlayOneShot(clip);  // more shots than a frame ever has
    w.audio->Sync();
  }
  st.counters["voicesInUse"] = w.audio->voicesInUse();
}
BENCHMARK(BM_OneShotBarrage);

// Mixing 1/30 s: the baseline with nothing playing, then the full pool.
void BM_MixFrame(benchmark::State& st) {
  World w(static_cast<int>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(w.audio->RenderFloat(44100 / 30).data());
}
BENCHMARK(BM_MixFrame)->Arg(0)->Arg(Audio::kMaxVoices);

}  // namespace

BENCHMARK_MAIN();
