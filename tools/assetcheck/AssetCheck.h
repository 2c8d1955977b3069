#pragma once
// Checks the game's authored files the way the game loads them: every data asset through the
// asset database, every template by building it, every scene by loading it into a fresh scene
// and running a frame. Files that are not typed assets are checked by their own rules (model
// descriptions are built, index files must name files that exist, the build list must name
// scenes). Each problem is one "file: /json/pointer: message" line, and a file's problems are all
// reported, not only the first. What components report about their authored values while a
// scene or template starts (through Diagnostics) is reported as a warning at the value's place;
// errors and warnings the game logs meanwhile are reported too.
//
// An Engine must exist while checking; scenes and templates are built in its active scene,
// which is emptied again after each file.
#include <string>
#include <vector>

namespace rb::assetcheck {

struct Problem {
  std::string file;   // path under the asset folders
  std::string where;  // JSON pointer, byte offset or empty
  std::string message;
  // A warning the game logged while the file started (a value it corrected, a costly choice):
  // worth a look, but the file works.
  bool warning = false;
  std::string Line() const;  // "file: where: message"
};

struct Options {
  int frames = 1;  // frames each scene runs after loading (Start and the first updates)
};

// Every file under the asset database's roots (first root wins for equal paths), sorted.
std::vector<std::string> ListAssetFiles();
// Checks one file by its path under the asset folders.
std::vector<Problem> CheckFile(const std::string& relPath, const Options& options = {});
// Checks every file of ListAssetFiles().
std::vector<Problem> CheckAll(const Options& options = {}, int* filesChecked = nullptr);

}  // namespace rb::assetcheck
