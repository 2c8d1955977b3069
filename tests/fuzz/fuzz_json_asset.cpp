// JSON assets, scenes and templates through the game's own load path: the text is written as a
// file under a scratch asset root in front of the game's assets (so it may reference real
// templates, models and sounds), then loaded the way the game loads that kind of file. The game
// catches AssetError where it loads; any other exception escaping here is a fault.
#include <fstream>
#include <string>

#include "FuzzTarget.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/JsonParse.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"

namespace {
std::string Root() {
  std::string dir = rbfuzz::Setup("json");
  rb::AssetDatabase::SetRoots({dir, RUBBLE_GEN_ASSET_DIR, RUBBLE_ASSET_DIR});
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kRoot = Root();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string rel = "fuzz/input.json";
  std::filesystem::create_directories(kRoot + "/fuzz");
  { std::ofstream(kRoot + "/" + rel, std::ios::binary | std::ios::trunc) << text; }
  // The game's own assets a fuzzed file refers to stay loaded (reading the models again for every
  // input would be most of the work); the fuzzed file itself is read afresh, and every few hundred
  // inputs everything is, so no state of shared assets lingers for long.
  static int runs = 0;
  if (++runs % 256 == 0) rb::AssetDatabase::Clear();
  rb::AssetDatabase::Forget(rel);
  rb::Engine engine;
  engine.AddModule<rb::PhysicsWorld>();
  engine.AddModule<rb::NullRenderer>();
  try {
    // The kind decides the path, as the game's loaders do: scenes by the scene loader, templates
    // instantiated, everything else as a data asset.
    nlohmann::json j = rb::ParseJson(text, rel);
    std::string type = j.is_object() && j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
    if (type == "Scene") {
      rb::LoadSceneFile(rel, engine.activeScene());
    } else if (type == "Template") {
      auto t = rb::AssetDatabase::Load<rb::Template>(rel);
      rb::Instantiate(*t, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f), nullptr);
    } else {
      rb::AssetDatabase::Load(rel);
    }
    engine.RunFrames(1);
  } catch (const rb::AssetError&) {
  }
  return 0;
}
