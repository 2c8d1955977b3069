// The soak: a scripted barrage on the living room for a given time (15 minutes by default), as the
// game plays it headless at 640x360: every weapon of the catalogue in turn, held on a few points
// of the room, a nuke at the end of every round and a reload of the room before the next one.
// Every 10 s it prints the resident memory and the frame times of the last 10 s; at the end the
// growth of resident memory after warm-up (the first fifth of the run: pools, caches and the
// allocator's heaps fill over the first rounds) and whether slow frames crept in (the worst
// frame of the last third against the worst of the middle third).
//
//   taskset -c 0,1 build/release/bench/bench_soak [SECONDS] [gl]     (run from the repository root)
//
// Drawing uses the null renderer unless `gl` is given (the headless GL renderer draws in software
// here, a frame costing most of a second on two busy cores, which would leave a soak of a few
// rounds); textures are loaded once either way.
// Frames run back to back (no frame cap), so a 15-minute soak plays more game time than 15
// minutes. Exit status 1 when memory grew by 5% or more after warm-up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/Allocator.h"
#include "engine/platform/App.h"
#include "engine/platform/DataDir.h"
#include "game/root/ComposeGame.h"
#include "game/script/ScriptRunner.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponDefine.h"

using namespace rb;
using Clock = std::chrono::steady_clock;

namespace {

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Times every frame from the first module's BeginFrame to the last module's EndFrame.
class FrameClock : public EngineModule {
 public:
  void BeginFrame() override { start_ = Clock::now(); }
  void EndFrame() override {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    frames.push_back(ms);
  }
  std::vector<double> frames;  // since the last report

 private:
  Clock::time_point start_;
};

// One round: reload the room, every weapon of the catalogue held on three points, then a nuke.
std::string RoundScript(const WeaponDefine& catalogue, int round) {
  std::string s = "{\"seed\": " + std::to_string(round + 1) + ", \"commands\": [{\"load\": 1}, {\"frames\": 15}";
  const char* points[3] = {"[0.3, 0.5]", "[0.5, 0.45]", "[0.7, 0.55]"};
  int shot = round;
  for (int g = 0; g < catalogue.GroupCount(); ++g)
    for (std::size_t i = 0; i < catalogue.Group(g).size(); ++i, ++shot)
      s += ", {\"weapon\": [" + std::to_string(g) + ", " + std::to_string(i) + "]}, {\"hold\": " + points[shot % 3] +
           ", \"seconds\": 0.8}, {\"release\": true}, {\"wait\": 0.2}";
  s += ", {\"weapon\": \"Nuke\"}, {\"tap\": [0.5, 0.5]}, {\"wait\": 5.0}]}";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  TuneAllocator();  // as the game does at start
  const double seconds = argc > 1 ? std::atof(argv[1]) : 900.0;
  const bool gl = argc > 2 && std::string(argv[2]) == "gl";
  Log::SetStderrLevel(LogLevel::Error);
  auto dir = std::filesystem::temp_directory_path() / ("rubble-soak-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  SetDataDir(dir.string());

  App app;
  Engine engine;
  GameConfig game;  // the game as it runs headless: the SQLite store and analytics file in `dir`
  game.sound = GameConfig::Sound::Silent;
  if (gl) {
    AppConfig config;
    config.headless = true;
    config.width = 640;
    config.height = 360;
    config.addRenderer = false;  // the composition root adds it
    std::string error;
    if (!app.Open(engine, config, &error)) {
      std::fprintf(stderr, "soak: cannot start graphics: %s\n", error.c_str());
      return 1;
    }
    game.render = GameConfig::Render::Gl;
    app.AttachRenderer(ComposeGame(engine, game).renderer);
  } else {
    Screen::width = 640;
    Screen::height = 360;
    Screen::headless = true;
    game.render = GameConfig::Render::Null;
    ComposeGame(engine, game);
  }
  FrameClock* clock = engine.AddModule<FrameClock>();

  std::shared_ptr<WeaponDefine> catalogue;
  try {
    engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    catalogue = AssetDatabase::Load<WeaponDefine>("weapons/weapon_define.json");
  } catch (const AssetError& e) {
    std::fprintf(stderr, "soak: %s\n", e.what());
    return 1;
  }
  engine.scenes().LoadScene(0);
  engine.RunFrames(2, ScriptRunner::kFrameDelta);
  ScriptRunner runner(engine, dir.string());

  std::printf("%8s %10s %8s %10s %10s %8s\n", "time s", "RSS MiB", "frames", "mean ms", "worst ms", "round");
  const auto start = Clock::now();
  auto nextReport = start + std::chrono::seconds(10);
  double warmRss = 0, lastRss = 0, peakRss = 0;
  std::vector<double> worstByReport;
  int round = 0;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (elapsed() < seconds) {
    Script script;
    try {
      script = Script::Parse(RoundScript(*catalogue, round), "soak round " + std::to_string(round));
    } catch (const AssetError& e) {
      std::fprintf(stderr, "soak: %s\n", e.what());
      return 1;
    }
    // Commands one by one, so that the reports come on time and the soak ends on time.
    for (ScriptCommand& c : script.commands) {
      Script one{script.file, script.seed + std::uint64_t(&c - script.commands.data()), {c}};
      try {
        runner.Run(one);
      } catch (const AssetError& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
      }
      if (Clock::now() >= nextReport) {
        nextReport += std::chrono::seconds(10);
        auto& f = clock->frames;
        double worst = f.empty() ? 0 : *std::max_element(f.begin(), f.end());
        double mean = 0;
        for (double ms : f) mean += ms;
        mean = f.empty() ? 0 : mean / double(f.size());
        lastRss = ResidentMiB();
        peakRss = std::max(peakRss, lastRss);
        if (warmRss == 0 && elapsed() >= seconds / 5 && round >= 1) warmRss = lastRss;  // the first report after warm-up
        std::printf("%8.0f %10.1f %8zu %10.2f %10.2f %8d\n", elapsed(), lastRss, f.size(), mean, worst, round);
        std::fflush(stdout);
        worstByReport.push_back(worst);
        f.clear();
      }
      if (elapsed() >= seconds) break;
    }
    ++round;
  }
  std::printf("\nrounds: %d; resident memory: peak %.1f MiB, after warm-up %.1f MiB, at the end %.1f MiB\n", round,
              peakRss, warmRss, lastRss);
  bool grew = false;
  if (warmRss > 0) {
    double growth = (lastRss - warmRss) / warmRss;
    grew = growth >= 0.05;
    std::printf("growth after warm-up: %+.1f%% (limit +5%%)\n", growth * 100.0);
  } else {
    std::printf("growth after warm-up: not measured (the soak ended within its warm-up)\n");
  }
  if (worstByReport.size() >= 3) {
    const std::size_t n = worstByReport.size(), third = n / 3;
    double middle = *std::max_element(worstByReport.begin() + std::ptrdiff_t(third), worstByReport.begin() + std::ptrdiff_t(2 * third));
    double last = *std::max_element(worstByReport.begin() + std::ptrdiff_t(2 * third), worstByReport.end());
    std::printf("worst frame: middle third %.1f ms, last third %.1f ms (last / middle %.2fx)\n", middle, last,
                middle > 0 ? last / middle : 0.0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return grew ? 1 : 0;
}
