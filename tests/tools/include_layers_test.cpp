// The include graph of the code: engine/ never includes game/, and game/'s folders form layers
// with every include pointing down or sideways into its own folder (docs/architecture.md,
// "Layers of game/"). A folder that is not in the table fails too, so a new one gets a place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first. Folders of one layer do not include each other.
const std::map<std::string, int> kLayer = {
    {"common", 0},                     // shared vocabulary and the broadcast events
    {"voxel", 1},    {"economy", 1},   // destructible models and loose cubes; the wallet
    {"ui", 2},                         // the game's widgets
    {"settings", 3},                   // quality, sound, global data
    {"services", 4},                   // ads and analytics as the game uses them
    {"gameflow", 5},                   // the room controller, progress, rewards
    {"mechanics", 6},                  // scene pieces: spawners, the kill floor, click sounds
    {"weapons", 7},                    // weapons and their controls
    {"quests", 8},                     // daily quests and chests
    {"script", 9},   {"root", 9},      // scripted sessions; the composition root
};

struct Include {
  std::string file;
  int line;
  std::string target;
};

std::vector<Include> IncludesUnder(const fs::path& dir) {
  static const std::regex inc(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    auto ext = e.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(e.path());
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
      std::smatch m;
      if (std::regex_search(text, m, inc)) out.push_back({e.path().string(), n, m[1]});
    }
  }
  return out;
}

std::string FolderOf(const fs::path& file, const fs::path& game) {
  return fs::relative(file, game).begin()->string();
}

}  // namespace

TEST(IncludeLayers, EngineNeverIncludesGameAndGameIncludesPointDown) {
  const fs::path root = RUBBLE_SOURCE_DIR;
  ASSERT_TRUE(fs::exists(root / "game")) << root;
  std::vector<std::string> wrong;
  for (const Include& i : IncludesUnder(root / "engine"))
    if (i.target.rfind("game/", 0) == 0) wrong.push_back(i.file + ":" + std::to_string(i.line) + ": " + i.target);

  const fs::path game = root / "game";
  for (const Include& i : IncludesUnder(game)) {
    if (i.target.rfind("game/", 0) != 0) continue;
    const std::string from = FolderOf(i.file, game);
    if (fs::path(i.file).parent_path() == game) continue;  // files at game/'s top
    const std::string to = fs::path(i.target).begin()->string() == "game"
                               ? (++fs::path(i.target).begin())->string()
                               : std::string();
    if (from == to) continue;
    auto a = kLayer.find(from), b = kLayer.find(to);
    const std::string where = i.file + ":" + std::to_string(i.line) + ": " + i.target;
    if (a == kLayer.end() || b == kLayer.end())
      wrong.push_back(where + " (folder without a layer)");
    else if (b->second >= a->second)
      wrong.push_back(where + " (" + from + " is layer " + std::to_string(a->second) + ", " + to + " is layer " +
                      std::to_string(b->second) + ")");
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string s = "includes that reach up:\n";
    for (auto& w : wrong) s += "  " + w + "\n";
    return s;
  }();
}
