// assetcheck on damaged files: every problem names the file and the JSON pointer, intact files
// pass, and the program's output and exit status say the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "TestData.h"
#include "TestGame.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "game/voxel/VoxelBakedData.h"
#include "tools/assetcheck/AssetCheck.h"

namespace fs = std::filesystem;
using rb::assetcheck::CheckFile;

namespace {

// Writes small damaged assets into a scratch folder, runs the checker on them and compares the
// problems it reports, line by line, with the expected text. The fixture puts that folder ahead of
// the normal asset roots and restores the roots afterwards, since they are static and shared with
// other tests. Most tests call the checker directly; the last one starts the program and reads its
// output and exit status.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A component that corrects a bad authored value at start, as game components do.
struct AssetCheckFussy : rb::Component {
  int teeth = 8;
  void Reflect(rb::Fields& f) override { f("teeth", teeth); }
  void Start() override {
    if (teeth < 1) {
      rb::Diagnostics::Report(*this, "teeth", "below 1, raised to 1");
      teeth = 1;
    }
  }
};
RB_COMPONENT(AssetCheckFussy);

// Turns problems into their printed form, in the order reported, so a test can compare file,
// pointer and message in one go.
std::vector<std::string> Lines(const std::vector<rb::assetcheck::Problem>& ps) {
  std::vector<std::string> out;
  for (auto& p : ps) out.push_back(p.Line());
  return out;
}

// A scratch asset folder in front of the game's own, so damaged files can use real assets.
class AssetCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rbtest::ScratchDir("assetcheck");
    saved_ = rb::AssetDatabase::Roots();
    std::vector<std::string> roots{dir_};
    roots.insert(roots.end(), saved_.begin(), saved_.end());
    rb::AssetDatabase::SetRoots(roots);
    rb::AssetDatabase::Clear();
    game_.Compose(engine_, rb::GameConfig::Render::Null);  // as the checker composes it
    Write(fs::path(dir_) / "templates/box.json",
          R"({"type": "Template", "object": {"name": "Box", "id": "box",
              "components": [{"type": "MeshRenderer", "primitive": "cube"}]}})");
    Write(fs::path(dir_) / "templates/gear.json",
          R"({"type": "Template", "object": {"name": "Gear", "components": [{"type": "AssetCheckFussy"}]}})");
  }
  void TearDown() override {
    rb::AssetDatabase::SetRoots(saved_);
    rb::AssetDatabase::Clear();
  }
  std::string dir_;
  std::vector<std::string> saved_;
  rbtest::TestGame game_;  // outlives the engine: scenes report to its sink as they go
  rb::Engine engine_;
};

}  // namespace

TEST_F(AssetCheckTest, DamagedSceneNamesFileAndPointer) {
  struct Case {
    const char* objects;   // the scene's "objects" array
    const char* expected;  // the one problem line, or "" for none
    bool warning = false;  // a value the game corrected, reported as a warning
  };
  const Case cases[] = {
      {R"([{"name": "Floor", "components": [{"type": "MeshRenderer", "primitive": "plane"}]},
           {"template": "templates/box.json", "name": "Crate", "position": [0, 1, 0]}])",
       ""},
      {R"([{"name": "Cam", "components": [{"type": "Camera", "fieldOfView": "wide"}]}])",
       "scenes/broken.json: /objects/0/components/0/fieldOfView: expected a number"},
      {R"([{"name": "A"}, {"name": "B", "components": [{"type": "NoSuchThing"}]}])",
       "scenes/broken.json: /objects/1/components/0/type: unknown component type \"NoSuchThing\""},
      {R"([{"template": "templates/gone.json"}])",
       "scenes/broken.json: /objects/0/template: missing file \"templates/gone.json\""},
      {R"([{"name": "A", "children": [{"name": "B", "layer": 40}]}])",
       "scenes/broken.json: /objects/0/children/0/layer: layer 40 is outside 0 to 31"},
      {R"([{"template": "templates/box.json", "layer": "UI"}])", ""},
      {R"([{"template": "templates/box.json", "layer": "Nowhere"}])",
       "scenes/broken.json: /objects/0/layer: unknown layer \"Nowhere\""},
      {R"([{"template": "templates/box.json", "layer": true}])",
       "scenes/broken.json: /objects/0/layer: expected a layer name or a whole layer number"},
      {R"([{"template": "templates/box.json", "add": {"children": [{"name": "Lid", "layer": 40}]}}])",
       "scenes/broken.json: /objects/0/add/children/0/layer: layer 40 is outside 0 to 31"},
      {R"([{"template": "templates/box.json", "layer": 33}])",
       "scenes/broken.json: /objects/0/layer: layer 33 is outside 0 to 31"},
      {R"([{"name": "A", "bogus": 1}])", "scenes/broken.json: /objects/0/bogus: unknown field"},
      // What a component complains about while the scene starts is a problem of the scene.
      {R"([{"name": "Gear", "components": [{"type": "AssetCheckFussy", "teeth": 0}]}])",
       "scenes/broken.json: /objects/0/components/0/teeth: below 1, raised to 1", true},
      // ... and through a template, at the instance that set the value.
      {R"([{"name": "Room", "children": [{"template": "templates/gear.json", "set": {"AssetCheckFussy": {"teeth": 0}}}]}])",
       "scenes/broken.json: /objects/0/children/0/set/AssetCheckFussy/teeth: below 1, raised to 1", true},
      {R"([{"name": "Gear", "components": [{"type": "AssetCheckFussy", "teeth": 9}]}])", ""},
      // Whole numbers past an int are refused, not truncated; a number past a double names its place.
      {R"([{"name": "Gear", "components": [{"type": "AssetCheckFussy", "teeth": 3e9}]}])",
       "scenes/broken.json: /objects/0/components/0/teeth: expected an integer from -2147483648 to 2147483647, got "
       "3000000000.0"},
      {R"([{"name": "Gear", "components": [{"type": "AssetCheckFussy", "teeth": 4294967297}]}])",
       "scenes/broken.json: /objects/0/components/0/teeth: expected an integer from -2147483648 to 2147483647, got "
       "4294967297"},
      {R"([{"name": "Gear", "components": [{"type": "AssetCheckFussy", "teeth": 1e999}]}])",
       "scenes/broken.json: /objects/0/components/0/teeth: number out of range: 1e999 (byte 122)"},
      // A failure deep in a tree frees the half-built objects once, roots first.
      {R"([{"name": "Room", "children": [{"name": "A"}, {"name": "B", "children": [
             {"template": "templates/box.json", "set": {"MeshRenderer": {"primitive": 3}}}]}]}])",
       "scenes/broken.json: /objects/0/children/1/children/0/set/MeshRenderer/primitive: expected a string"},
      // A typed reference names an asset of its kind.
      {R"([{"name": "Sofa", "components": [{"type": "VoxelObject", "palette": "weapons/pistol.json"}]}])",
       "scenes/broken.json: /objects/0/components/0/palette: asset \"weapons/pistol.json\" is a LooksLikeRealGun, not a MaterialPalette"},
      {R"([{"name": "GD", "components": [{"type": "GlobalData", "weaponDefine": "settings/preset_low.json"}]}])",
       "scenes/broken.json: /objects/0/components/0/weaponDefine: asset \"settings/preset_low.json\" is a GameSettingPreset, not a WeaponDefine"},
      // Names of things other files define: the build list's scenes, the generated sounds, the layers.
      {R"([{"name": "Play", "components": [{"type": "SceneButton", "buildIndex": 42}]}])",
       "scenes/broken.json: /objects/0/components/0/buildIndex: no scene \"42\" in scenes/build.json"},
      {R"([{"name": "Play", "components": [{"type": "Button"}, {"type": "SceneButton", "buildIndex": 1}]}])", ""},
      {R"([{"name": "Play", "components": [{"type": "SceneButton"}]}])",
       "scenes/broken.json: /objects/0/components/0: has no Button next to it", true},
      {R"([{"name": "Vase", "components": [{"type": "VoxelObject", "destructionSS": {"collisionClip": ["Destruction1", "Clonk"]}}]}])",
       "scenes/broken.json: /objects/0/components/0/destructionSS/collisionClip/1: no sound \"Clonk\" in sounds/sounds.json"},
      {R"([{"name": "GD", "components": [{"type": "GlobalData", "groundLayerNames": ["Ground", "Lava"]}]}])",
       "scenes/broken.json: /objects/0/components/0/groundLayerNames/1: no layer \"Lava\" in physics/layers.json"},
      // Reactions bound by name: the method must exist on the component named.
      {R"([{"name": "Vase", "components": [{"type": "BreakCallback", "onBreak": [
             {"component": "BreakCallback", "method": "Explode"}]}]}])",
       "scenes/broken.json: /objects/0/components/0/onBreak/0/method: BreakCallback has no method \"Explode\" (has Break)"},
      {R"([{"name": "A", "components": [{"type": "MeshRenderer", "materialAsset": "materials/none.json"}]}])",
       "scenes/broken.json: /objects/0/components/0/materialAsset: missing file \"materials/none.json\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    rb::AssetDatabase::Clear();
    Write(fs::path(dir_) / "scenes/broken.json",
          std::string(R"({"type": "Scene", "name": "broken", "objects": )") + c.objects + "}");
    auto problems = CheckFile("scenes/broken.json");
    auto lines = Lines(problems);
    if (*c.expected) {
      ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
      EXPECT_EQ(lines[0], c.expected);
      EXPECT_EQ(problems[0].warning, c.warning);
    } else {
      EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    }
    // Each check leaves an empty scene behind.
    EXPECT_EQ(engine_.activeScene().objectCount(), 0u);
  }
}

TEST_F(AssetCheckTest, EveryProblemOfAFileIsReported) {
  Write(fs::path(dir_) / "scenes/many.json", R"({"type": "Scene", "objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": "wide", "depth": "far"}]},
      {"name": "A", "bogus": 1, "components": [{"type": "NoSuchThing"}]},
      {"template": "templates/box.json", "set": {"Camera": {}}}]})");
  EXPECT_EQ(Lines(CheckFile("scenes/many.json")),
            (std::vector<std::string>{
                "scenes/many.json: /objects/0/components/0/fieldOfView: expected a number",
                "scenes/many.json: /objects/0/components/0/depth: expected a number",
                "scenes/many.json: /objects/1/bogus: unknown field",
                "scenes/many.json: /objects/1/components/0/type: unknown component type \"NoSuchThing\"",
                "scenes/many.json: /objects/2/set/Camera: the template's root has no component of type \"Camera\""}));
  EXPECT_EQ(engine_.activeScene().objectCount(), 0u);
}

// A base template leaves out what its variants supply (here the model): it is read, and a broken
// one is reported, but only its variants are built. The same file without "base" is built alone
// and its missing model is a problem.
TEST_F(AssetCheckTest, BaseTemplatesAreBuiltThroughTheirVariants) {
  const std::string piece = R"("object": {"name": "Piece", "components": [{"type": "VoxelObject", "objectScale": 1}]}})";
  Write(fs::path(dir_) / "templates/piece.json", R"({"type": "Template", "base": true, )" + piece);
  Write(fs::path(dir_) / "templates/crate.json",
        R"({"type": "Template", "object": {"template": "templates/piece.json", "name": "Crate",
            "set": {"VoxelObject": {"voxelBakedData": "models/wooden_crate.rbm"}}}})");
  Write(fs::path(dir_) / "templates/alone.json", R"({"type": "Template", )" + piece);
  Write(fs::path(dir_) / "templates/bad_base.json", R"({"type": "Template", "base": 1, )" + piece);
  EXPECT_EQ(Lines(CheckFile("templates/piece.json")), std::vector<std::string>{});
  EXPECT_EQ(Lines(CheckFile("templates/crate.json")), std::vector<std::string>{});
  auto alone = Lines(CheckFile("templates/alone.json"));
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].rfind("templates/alone.json: logged an error: ", 0), 0u) << alone[0];
  EXPECT_EQ(Lines(CheckFile("templates/bad_base.json")),
            std::vector<std::string>{"templates/bad_base.json: /base: expected a boolean"});
}

TEST_F(AssetCheckTest, UnnamedLayerAndTruncatedFile) {
  // The game's layer asset leaves layer 3 unnamed.
  Write(fs::path(dir_) / "templates/odd.json", R"({"type": "Template", "object": {"name": "Odd", "layer": 3}})");
  EXPECT_EQ(Lines(CheckFile("templates/odd.json")),
            std::vector<std::string>{"templates/odd.json: /object/layer: layer 3 has no name in physics/layers.json"});

  Write(fs::path(dir_) / "scenes/cut.json", R"({"type": "Scene", "objects": [{"name": "A")");
  auto lines = Lines(CheckFile("scenes/cut.json"));
  ASSERT_EQ(lines.size(), 1u);
  // The place is the pointer of the value being read when the text ran out, and the byte.
  EXPECT_EQ(lines[0].rfind("scenes/cut.json: /objects/0: invalid JSON", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("(byte "), std::string::npos) << lines[0];
}

TEST_F(AssetCheckTest, BuildListAndIndexFilesNameMissingEntries) {
  Write(fs::path(dir_) / "scenes/build.json",
        R"({"scenes": ["scenes/menu.json", "scenes/nowhere.json"], "named": {"box": "templates/box.json"}})");
  EXPECT_EQ(Lines(CheckFile("scenes/build.json")),
            (std::vector<std::string>{
                "scenes/build.json: /scenes/1: missing file \"scenes/nowhere.json\"",
                "scenes/build.json: /named/box: \"templates/box.json\" is not a scene"}));

  // A model list entry must match its VOX file.
  Write(fs::path(dir_) / "models/list.json",
        R"({"models": [{"file": "models/wooden_crate.vox", "size": [10, 10, 11], "voxels": 680},
                       {"file": "models/nothing.vox"}]})");
  EXPECT_EQ(Lines(CheckFile("models/list.json")),
            (std::vector<std::string>{
                "models/list.json: /models/0/size: \"models/wooden_crate.vox\" is [10,10,10], not [10,10,11]",
                "models/list.json: /models/1/file: missing file \"models/nothing.vox\""}));

  Write(fs::path(dir_) / "misc/notes.json", R"({"hello": 1})");
  EXPECT_EQ(Lines(CheckFile("misc/notes.json")),
            std::vector<std::string>{"misc/notes.json: /type: not a typed asset, and no other rule checks this file"});
}

// The program as the tests and modders run it: problems on stdout, non-zero exit status;
// warnings are printed but fail only a strict check.
TEST_F(AssetCheckTest, ProgramReportsAndFails) {
  Write(fs::path(dir_) / "scenes/broken.json",
        R"({"type": "Scene", "objects": [{"name": "Cam", "components": [{"type": "Camera", "depth": true}]}]})");
  // A checkerboard of lone cells: its baked mesh needs 32-bit indices, which the game points out
  // with a warning.
  {
    rb::VoxelData grid;
    grid.Size = {20, 20, 20};
    for (int z = 0; z < 20; ++z)
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) grid.Blocks.emplace_back(glm::vec4(200, 120, 60, 255), (x + y + z) % 2 == 0);
    fs::create_directories(fs::path(dir_) / "models");
    rb::WriteBakedModel(dir_ + "/models/checker.rbm", rb::BakeVoxelData(grid));
  }
  Write(fs::path(dir_) / "scenes/car.json",
        R"({"type": "Scene", "objects": [{"name": "Car", "components": [{"type": "VoxelObject",
            "voxelBakedData": "models/checker.rbm"}]}]})");
  auto run = [&](const std::string& args, std::string& output) {
    std::string out = dir_ + "/out.txt";
    std::string cmd = "RUBBLE_ASSETS=" + dir_ + " " + RUBBLE_BINARY_DIR + "/tools/assetcheck/assetcheck " + args +
                      " >" + out + " 2>/dev/null";
    int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    output = s.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  std::string out;
  EXPECT_EQ(run("scenes/broken.json templates/box.json", out), 1);
  EXPECT_EQ(out, "scenes/broken.json: /objects/0/components/0/depth: expected a number\n");
  EXPECT_EQ(run("scenes/car.json", out), 0);
  EXPECT_EQ(out.rfind("warning: scenes/car.json: logged a warning: baked mesh has ", 0), 0u) << out;
  EXPECT_EQ(run("--strict scenes/car.json", out), 1);
  EXPECT_EQ(out.rfind("scenes/car.json: logged a warning: ", 0), 0u) << out;
}
