// assetcheck: loads every asset, template and scene of the game and reports what is wrong.
//   assetcheck [--root DIR]... [--frames N] [--strict] [--verbose] [FILE...]
// With --root the given folders are the asset folders (first wins), otherwise the game's own
// (the build's generated assets, then assets/). FILE arguments are paths under the folders;
// without any, every file is checked. Problems go to stdout, one "file: /pointer: message" line
// each; the exit status is 1 when there is any. Warnings the game logs while a scene starts are
// printed as "warning: ..." lines and fail the check only with --strict.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/services/Analytics.h"
#include "game/common/KeyValueStore.h"
#include "game/root/ComposeGame.h"
#include "tools/assetcheck/AssetCheck.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: assetcheck [--root DIR]... [--frames N] [--strict] [--verbose] [FILE...]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> roots, files;
  rb::assetcheck::Options options;
  bool verbose = false, strict = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      roots.push_back(argv[++i]);
    } else if (a == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end || n < 0 || n > 1000) return Usage();
      options.frames = int(n);
    } else if (a == "--verbose") {
      verbose = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      files.push_back(a);
    }
  }
  // Lines the game logs while loading are reported as problems; keep stderr for the summary.
  if (!verbose) rb::Log::SetStderrLevel(static_cast<rb::LogLevel>(-1));
  if (!roots.empty()) rb::AssetDatabase::SetRoots(roots);

  rb::Screen::headless = true;
  // Scenes start in the game as it composes itself; what they store or report stays in memory.
  rb::MemoryKeyValueStore store;  // both outlive the engine: scenes report as they go
  rb::MemoryAnalytics analytics;
  rb::Engine engine;
  analytics.CheckDependencies({});
  rb::GameConfig config;
  config.render = rb::GameConfig::Render::Null;
  config.store = &store;
  config.analytics = &analytics;
  config.cookOnWorkers = false;
  rb::ComposeGame(engine, config);

  std::vector<rb::assetcheck::Problem> problems;
  int checked = 0;
  if (files.empty()) {
    problems = rb::assetcheck::CheckAll(options, &checked);
  } else {
    for (const auto& f : files) {
      auto p = rb::assetcheck::CheckFile(f, options);
      problems.insert(problems.end(), p.begin(), p.end());
      ++checked;
    }
  }
  std::size_t errors = 0, warnings = 0;
  for (const auto& p : problems) {
    bool fails = !p.warning || strict;
    std::printf("%s%s\n", fails ? "" : "warning: ", p.Line().c_str());
    (fails ? errors : warnings)++;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "assetcheck: %d files checked, %zu problem%s, %zu warning%s\n", checked, errors,
               errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
  return errors == 0 ? 0 : 1;
}
