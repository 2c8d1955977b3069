// assetcheck: loads every asset, template and scene of the game and reports what is wrong.
//   assetcheck [--root DIR]... [--frames N] [--verbose] [FILE...]
// With --root the given folders are the asset folders (first wins), otherwise the game's own
// (the build's generated assets, then assets/). FILE arguments are paths under the folders;
// without any, every file is checked. Problems go to stdout, one "file: /pointer: message" line
// each; the exit status is 1 when there is any.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "tools/assetcheck/AssetCheck.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: assetcheck [--root DIR]... [--frames N] [--verbose] [FILE...]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> roots, files;
  rb::assetcheck::Options options;
  bool verbose = false;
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
  rb::Engine engine;
  engine.AddModule<rb::PhysicsWorld>();
  engine.AddModule<rb::NullRenderer>();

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
  for (const auto& p : problems) std::printf("%s\n", p.Line().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "assetcheck: %d files checked, %zu problem%s\n", checked, problems.size(),
               problems.size() == 1 ? "" : "s");
  return problems.empty() ? 0 : 1;
}
