// rubble: opens the game in a window, or runs it headless (no display, --headless, --demo) and
// writes screenshots.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/RoomPictures.h"
#include "app/ScriptSession.h"
#include "app/Setup.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/Allocator.h"
#include "engine/platform/App.h"
#include "engine/platform/AppOptions.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Renderer.h"

namespace {

// Sets up the data folder, log, graphics, game and build list in that order, then takes one of
// three paths: a script wins over room pictures, and both win over the plain frame loop.
// Exceptions not caught here end up in main.
int RunGame(const rb::AppOptions& opt) {
  // Must come before DataDir() is read for the log path, and before the game is composed with its
  // store in that folder.
  if (!opt.dataDir.empty()) rb::SetDataDir(opt.dataDir);
  std::string logPath = rb::DataDir() + "/rubble.log";
  if (!rb::Log::OpenFile(logPath)) rb::Log::Warning("rubble: cannot open the log file ", logPath);

  rb::App app;  // before the engine: the engine's renderer needs the app's GL context
  // Declared after app, so it is destroyed first, while app still exists.
  rb::Engine engine;
  rb::AppConfig config;
  config.headless = opt.headless || opt.demo;
  config.width = opt.width;
  config.height = opt.height;
  config.addRenderer = false;  // the composition root adds it
  std::string error;
  if (!app.Open(engine, config, &error)) {
    rb::Log::Error("rubble: cannot start graphics: ", error);
    return 1;
  }
  // app.headless() is asked only after Open, since the platform may have fallen back to a surface
  // without a window that the options never requested.
  app.AttachRenderer(rb::ComposeGame(engine, rb::GameConfigFor(opt, app.headless())).renderer);

  try {
    engine.scenes().LoadBuildList(rb::AssetDatabase::Resolve("scenes/build.json"));
  } catch (const std::exception& e) {  // AssetError names the file; the game still starts
    rb::Log::Error("rubble: ", e.what());
  }
  if (!opt.script.empty()) return rb::RunScriptSession(engine, app, opt);
  if (!opt.roomPictures.empty()) return rb::WriteRoomPictures(engine, app, opt.roomPictures);
  std::string scene = opt.scene;
  if (scene.empty()) scene.assign(opt.demo ? "demo" : "0");
  if (!scene.empty()) engine.scenes().LoadScene(scene);

  std::string shot = opt.screenshot;
  if (opt.demo && shot.empty()) {
    std::filesystem::create_directories(opt.outDir);
    shot = (std::filesystem::path(opt.outDir) / "demo.png").string();
  }
  int frames = opt.frames;
  // A headless run or a screenshot needs an end, so 0 becomes 90 frames for the demo and 30
  // otherwise; a plain window keeps 0.
  if (frames == 0 && (app.headless() || !shot.empty())) frames = opt.demo ? 90 : 30;

  auto start = std::chrono::steady_clock::now();
  app.Run(engine, frames, [&](int frame) {
    // A requested shot has already turned a frame count of 0 into 30 or 90, so there is a last
    // frame to match here.
    if (frame == frames && !shot.empty()) {
      if (app.renderer()->SaveScreenshot(shot)) rb::Log::Info("rubble: screenshot written to ", shot);
    }
  });
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The frames > 0 test also guards the division below: 30 frames in 0.6 s give 20 ms per frame.
  if (frames > 0 && app.headless())
    rb::Log::Info("rubble: ", frames, " frames at ", rb::Screen::width, "x", rb::Screen::height, " in ", seconds,
                  " s (", seconds * 1000.0 / frames, " ms per frame)");
  if (opt.demo) rb::Log::Info("rubble: demo finished; screenshot in ", shot, ", log in ", logPath);
  return 0;
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 for a failed run, 0 for success or help.
int main(int argc, char** argv) {
  rb::TuneAllocator();
  rb::AppOptions opt;
  std::string error;
  if (!rb::ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), opt, &error)) {
    std::fprintf(stderr, "rubble: %s\n%s", error.c_str(), rb::AppUsage());
    return 2;
  }
  if (opt.help) {
    std::fputs(rb::AppUsage(), stdout);
    return 0;
  }
  try {
    return RunGame(opt);
  } catch (const std::exception& e) {
    rb::Log::Error("rubble: stopped by an unexpected error: ", e.what());
    return 1;
  }
}
