#pragma once
// The game's command line.
#include <string>
#include <vector>

namespace rb {

struct AppOptions {
  bool headless = false;
  bool demo = false;          // headless demo: the demo scene, screenshots into outDir
  std::string screenshot;     // write the last frame here (PNG)
  int frames = 0;             // 0: run until quit (window) / a default count (headless)
  int width = 1280;
  int height = 720;
  std::string scene;          // build index, build-list name or path; empty: scene 0
  std::string dataDir;
  std::string outDir = ".";
  std::string script;         // a scripted session to play (then exit)
  std::string roomPictures;   // write a picture of every room (build index 1 on) into this folder
  bool help = false;
};

// Parses argv (without argv[0]). False with a message naming the bad argument.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions& out, std::string* error);
const char* AppUsage();

}  // namespace rb
