/*
 * Checks asset files and returns what is wrong with them as a list of file, place and message.
 * CheckFile chooses a check by extension and, for JSON, by path and "type" field, while CheckAll
 * runs it over the listing of the asset roots and drops repeated lines. Scenes and templates are
 * built and run in the engine's active scene while a ReportTap collects what Diagnostics and the
 * log say. The checks share global state, namely the known names, the log listener, the layer
 * names and the active scene, so they have to run one after another. Load failures are caught and
 * turned into entries of the list.
 */
#include "tools/assetcheck/AssetCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/Diagnostics.h"
#include "engine/assets/JsonParse.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "game/script/ScriptRunner.h"
#include "game/voxel/VoxReader.h"
#include "tools/modelgen/ModelGen.h"

namespace rb::assetcheck {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// An empty place is dropped together with its separator, giving "a.json: message" instead of
// "a.json: /type: message". CheckAll uses this text to recognise duplicates, so two problems that
// differ only in the warning flag count as one.
std::string Problem::Line() const { return file + ": " + (where.empty() ? std::string() : where + ": ") + message; }

namespace {

// Compared exactly, dot and case included, so ".PNG" is not covered and goes on to the loader.
const std::set<std::string> kPassiveExtensions = {".md", ".txt", ".png", ".ttf", ".otf"};
constexpr const char* kLayersAsset = "physics/layers.json";
constexpr const char* kMaterialLibrary = "models/materials.json";

std::string BareMessage(const AssetError& e) { return e.message(); }

// Every problem an error carries (a load names all of a file's problems at once).
std::vector<Problem> FromError(const std::string& rel, const AssetError& e) {
  std::vector<Problem> out;
  for (const AssetProblem& p : e.problems()) {
    // A problem may name another file than the one being checked, such as a template a scene uses,
    // and that name is kept unless it is an absolute path.
    std::string file = p.file;
    // Readers of binary files name the full path; report the path under the asset folders.
    if (fs::path(file).is_absolute()) file = rel;
    out.push_back({file, p.where, p.message});
  }
  return out;
}
void AddAll(std::vector<Problem>& out, std::vector<Problem> more) {
  for (auto& p : more) out.push_back(std::move(p));
}

// Splits a "file: /pointer: message" line made by another tool.
Problem FromLine(const std::string& rel, const std::string& line) {
  // For the file "models/src/a.json", the line "models/src/a.json: /parts/0: bad size" gives the
  // place "/parts/0" and the message "bad size". A line without the file prefix is used as it
  // stands.
  std::string rest = line;
  if (rest.rfind(rel + ": ", 0) == 0) rest = rest.substr(rel.size() + 2);
  std::string where;
  // Only text starting with a slash can hold a pointer. Otherwise a colon inside the message would
  // be taken for the end of a place.
  if (!rest.empty() && rest[0] == '/') {
    auto colon = rest.find(": ");
    if (colon != std::string::npos) {
      where = rest.substr(0, colon);
      rest = rest.substr(colon + 2);
    }
  }
  return {rel, where, rest};
}

// What a scene or template reports while it builds, runs and tears down. Components report
// authoring problems through Diagnostics, with the file and pointer of the value: those are
// warnings of the file they name (the file works, the value was corrected or is suspect).
// Errors and warnings the game logs in its own words are problems of the checked file.
class ReportTap {
 public:
  explicit ReportTap(std::string rel)
      : rel_(std::move(rel)), sink_([this](const AssetProblem& p) {
          // The lock lets the sink, the log listener and Take run on different threads without
          // corrupting the list.
          std::lock_guard lock(mutex_);
          reported_.push_back({p.file, p.where, p.message, true});
        }) {
    Log::SetListener([this](LogLevel level, const std::string& line) {
      // Relies on LogLevel placing the less severe levels after Warning. What passes is an error
      // or a warning, and the last branch below counts on that.
      if (level > LogLevel::Warning) return;
      std::lock_guard lock(mutex_);
      if (level == LogLevel::Error)
        reported_.push_back({rel_, "", "logged an error: " + line});
      else
        reported_.push_back({rel_, "", "logged a warning: " + line, true});
    });
  }
  // The listener captures this object, so it has to be removed before the members go. It is
  // cleared, not set back to an earlier one, so two taps must not overlap.
  ~ReportTap() { Log::SetListener({}); }
  std::vector<Problem> Take() {
    std::lock_guard lock(mutex_);
    // Hands the list over by moving it, so it is meant to be taken once, after everything that can
    // report has run.
    return std::move(reported_);
  }

 private:
  std::string rel_;
  std::mutex mutex_;
  std::vector<Problem> reported_;
  // Declared last so that it is built after the mutex and the list and destroyed before them,
  // because its callback uses both.
  Diagnostics::ScopedSink sink_;
};

// Loads the layer names on the first call and remembers the result, failure included, for the rest
// of the process. When it returns false, the checks for unnamed layers are skipped.
bool LayersNamed() {
  static bool tried = false, named = false;
  if (!tried) {
    tried = true;
    if (AssetDatabase::Exists(kLayersAsset)) {
      try {
        Physics::LoadLayers(kLayersAsset);
        named = true;
      } catch (const AssetError&) {
        // The layer asset reports its own problem when it is checked.
      }
    }
  }
  return named;
}

constexpr const char* kSoundList = "sounds/sounds.json";
constexpr const char* kBuildList = "scenes/build.json";

// The names files may use of things other files define: the generated sounds, the build list's
// scenes (by name or index) and the named layers. A list that cannot be read installs nothing
// (its own file reports why).
void InstallKnownNames() {
  // Clearing first means a list that has become unreadable leaves no names behind from an earlier
  // call.
  Diagnostics::ClearKnownNames();
  // Returns true only for an existing file that parses to an object, so the callers can look up
  // fields directly.
  auto readJson = [](const char* rel, Json& out) {
    if (!AssetDatabase::Exists(rel)) return false;
    try {
      out = Json::parse(AssetDatabase::ReadText(rel));
      return out.is_object();
    } catch (const std::exception&) {
      return false;
    }
  };
  Json j;
  if (readJson(kSoundList, j) && j.contains("sounds") && j["sounds"].is_array()) {
    // The set is shared with the lambda, which Diagnostics calls after this function has returned.
    // Capturing a reference to a local set would dangle.
    auto names = std::make_shared<std::set<std::string>>();
    for (const auto& e : j["sounds"])
      if (e.is_object() && e.contains("name") && e["name"].is_string()) names->insert(e["name"].get<std::string>());
    Diagnostics::SetKnownNames("sound", kSoundList, [names](const std::string& n) { return names->count(n) > 0; });
  }
  if (readJson(kBuildList, j) && j.contains("scenes") && j["scenes"].is_array()) {
    auto names = std::make_shared<std::set<std::string>>();
    // Indices are stored as text beside the names, so a list of three scenes accepts "0", "1" and
    // "2".
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) names->insert(std::to_string(i));
    if (j.contains("named") && j["named"].is_object())
      for (auto& [k, v] : j["named"].items()) names->insert(k);
    Diagnostics::SetKnownNames("scene", kBuildList, [names](const std::string& n) { return names->count(n) > 0; });
  }
  if (LayersNamed())
    Diagnostics::SetKnownNames("layer", kLayersAsset, [](const std::string& n) { return LayerMask::NameToLayer(n) >= 0; });
}

// One authored layer: a name the layer asset gives, or a whole number 0 to 31 that it names.
void CheckLayer(const Json& v, const std::string& ptr, const std::string& rel, std::vector<Problem>& out) {
  if (v.is_string()) {
    if (LayerMask::NameToLayer(v.get<std::string>()) < 0)
      out.push_back({rel, ptr, "unknown layer \"" + v.get<std::string>() + "\""});
  } else if (!v.is_number_integer()) {
    out.push_back({rel, ptr, "expected a layer name or a whole layer number"});
  } else {
    // Read as a 64-bit value so that a number like 4294967296 is seen as out of range. Narrowed to
    // int first, it would become 0 and pass as a valid layer.
    long long l = v.get<long long>();
    if (l < 0 || l > 31)
      out.push_back({rel, ptr, "layer " + std::to_string(l) + " is outside 0 to 31"});
    else if (LayersNamed() && LayerMask::LayerToName(int(l)).empty())
      out.push_back({rel, ptr, "layer " + std::to_string(l) + " has no name in " + kLayersAsset});
  }
}

// Escapes a key for use as one step of a JSON pointer: "Cart/Wheel" becomes "Cart~1Wheel" and
// "a~b" becomes "a~0b". Working character by character keeps the new tildes from being escaped
// again.
std::string PointerStep(const std::string& key) {
  std::string o;
  for (char c : key) o += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  return o;
}

// Authored layers of an object tree, template instances' additions and changes included.
void WalkLayers(const Json& obj, const std::string& ptr, const std::string& rel, std::vector<Problem>& out) {
  // An entry that is not an object has no layer or children to look at, so the recursion ends
  // here.
  if (!obj.is_object()) return;
  if (auto it = obj.find("layer"); it != obj.end()) CheckLayer(*it, ptr + "/layer", rel, out);
  // The pointer is passed separately because the holder of the children may lie deeper than the
  // object itself, as it does for additions.
  auto walkChildren = [&](const Json& holder, const std::string& at) {
    if (auto it = holder.find("children"); it != holder.end() && it->is_array())
      for (std::size_t i = 0; i < it->size(); ++i)
        WalkLayers((*it)[i], at + "/children/" + std::to_string(i), rel, out);
  };
  walkChildren(obj, ptr);
  // Additions hold children either directly or under the key of an existing object. "components"
  // is skipped because it holds no objects, and "children" because the direct call has already
  // walked it.
  if (auto add = obj.find("add"); add != obj.end() && add->is_object()) {
    walkChildren(*add, ptr + "/add");
    for (auto& [key, what] : add->items())
      if (key != "children" && key != "components" && what.is_object())
        walkChildren(what, ptr + "/add/" + PointerStep(key));
  }
  if (auto set = obj.find("set"); set != obj.end() && set->is_object())
    for (auto& [key, fields] : set->items()) {
      // Layers are set under the key "GameObject" for the root or a path ending in "/GameObject",
      // a suffix of 11 characters. "Wheel/GameObject" is 16 long and matches from position 5,
      // while "Wheel/Collider" is passed over.
      bool objectKeys = key == "GameObject" || (key.size() > 11 && key.compare(key.size() - 11, 11, "/GameObject") == 0);
      if (!objectKeys || !fields.is_object()) continue;
      if (auto it = fields.find("layer"); it != fields.end())
        CheckLayer(*it, ptr + "/set/" + PointerStep(key) + "/layer", rel, out);
    }
}

// Climbs from the object to its root and puts each parent's name in front, giving for example
// "Cart/Axle/Wheel".
std::string PathOf(const GameObject& g) {
  std::string p = g.name;
  for (const Transform* t = g.transform().parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
  return p;
}

// Layers set by code while objects build and start (colliders of voxel models and the like).
void CheckBuiltLayers(Scene& scene, const std::string& rel, std::vector<Problem>& out) {
  // Without loaded names every layer would look unnamed, and each scene would be blamed for it.
  if (!LayersNamed()) return;
  // An unnamed layer is reported once, for the first object found on it, as one cause often
  // affects many objects. Numbers out of range are reported for each object, and they are tested
  // first so that LayerToName gets only 0 to 31.
  std::set<int> reported;
  scene.ForEach([&](GameObject& g) {
    if (g.layer < 0 || g.layer > 31) {
      out.push_back({rel, "", "object \"" + PathOf(g) + "\" is on layer " + std::to_string(g.layer) +
                                  ", outside 0 to 31"});
    } else if (LayerMask::LayerToName(g.layer).empty() && reported.insert(g.layer).second) {
      out.push_back({rel, "", "object \"" + PathOf(g) + "\" is on layer " + std::to_string(g.layer) +
                                  ", which has no name in " + kLayersAsset});
    }
  });
}

// Builds a scene or template in an empty active scene, runs it, then empties the scene again.
void CheckBuild(const std::string& rel, const Json& j, bool isScene, const Options& options,
                std::vector<Problem>& out) {
  Engine& engine = Engine::Get();
  // Marks where this check's own problems start, since the list may already hold others. The walk
  // result and the duplicate test below both count from here.
  std::size_t before = out.size();
  if (isScene) {
    if (auto it = j.find("objects"); it != j.end() && it->is_array())
      for (std::size_t i = 0; i < it->size(); ++i) WalkLayers((*it)[i], "/objects/" + std::to_string(i), rel, out);
  } else if (auto it = j.find("object"); it != j.end()) {
    WalkLayers(*it, "/object", rel, out);
  }
  // A wrong layer in the file would show up again on the built object, so the check of built
  // layers runs only if the file's own layers are fine.
  bool authoredLayerProblems = out.size() > before;

  engine.ReplaceActiveScene(std::make_unique<Scene>());
  {
    // Opened after the first swap, so nothing reported during that swap is charged to this file.
    ReportTap tap(rel);
    try {
      if (isScene) {
        engine.activeScene().path = rel;
        LoadSceneFile(rel, engine.activeScene());
      } else if (auto t = AssetDatabase::Load<Template>(rel); !t->base) {
        // A base is built through its variants only: alone it lacks what they supply.
        Instantiate(*t, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
      }
      // With zero frames the scene or template is only built, and problems that appear while
      // running stay unseen.
      if (options.frames > 0) engine.RunFrames(options.frames);
      if (!authoredLayerProblems) CheckBuiltLayers(engine.activeScene(), rel, out);
    } catch (const AssetError& e) {
      // The layer walk may have named a place already, in its own words.
      const std::size_t walked = out.size();
      // The comparison stops at the size noted before the loop, so problems of the same error are
      // never dropped as duplicates of each other. The iterators are made anew on each pass
      // because push_back may move the list's storage. An empty place never counts as known, since
      // it does not say which value is meant.
      for (Problem& p : FromError(rel, e)) {
        bool known = std::any_of(out.begin() + std::ptrdiff_t(before), out.begin() + std::ptrdiff_t(walked),
                                 [&](const Problem& q) { return q.file == p.file && !p.where.empty() && q.where == p.where; });
        if (!known) out.push_back(std::move(p));
      }
    } catch (const std::exception& e) {
      out.push_back({rel, "", e.what()});
    }
    // The scene is emptied while the tap is still listening, so reports made during teardown are
    // caught too. Taking the list before this line would lose them. It also runs after a failed
    // build, leaving no half-built scene for the next file.
    engine.ReplaceActiveScene(std::make_unique<Scene>());
    for (auto& p : tap.Take()) out.push_back(std::move(p));
  }
}

void CheckBuildList(const std::string& rel, const Json& j, std::vector<Problem>& out) {
  // Used for both the indexed and the named scenes. It parses the target just far enough to see
  // that its type is "Scene", and puts any problem on the entry in the build list.
  auto checkScene = [&](const Json& v, const std::string& ptr) {
    if (!v.is_string()) {
      out.push_back({rel, ptr, "expected a scene path"});
      return;
    }
    std::string path = v.get<std::string>();
    if (!AssetDatabase::Exists(path)) {
      out.push_back({rel, ptr, "missing file \"" + path + "\""});
      return;
    }
    try {
      Json s = ParseJson(AssetDatabase::ReadText(path), path);
      if (!s.is_object() || s.value("type", std::string()) != "Scene")
        out.push_back({rel, ptr, "\"" + path + "\" is not a scene"});
    } catch (const std::exception&) {
      // The scene reports its own parse problem.
    }
  };
  if (!j.contains("scenes") || !j["scenes"].is_array()) {
    out.push_back({rel, "/scenes", "expected an array of scene paths"});
  } else {
    if (j["scenes"].empty()) out.push_back({rel, "/scenes", "the build list is empty (index 0 is the menu)"});
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) checkScene(j["scenes"][i], "/scenes/" + std::to_string(i));
  }
  if (j.contains("named")) {
    if (!j["named"].is_object())
      out.push_back({rel, "/named", "expected an object of names and scene paths"});
    else
      for (auto& [name, v] : j["named"].items()) checkScene(v, "/named/" + name);
  }
  // Reports misspelled keys, which would otherwise have no effect: "secnes" gives an unknown field
  // besides the missing array.
  for (auto& [k, v] : j.items())
    if (k != "scenes" && k != "named") out.push_back({rel, "/" + k, "unknown field"});
}

// Index files (the model list, the sound list) list entries with a "file" each. Entries that
// give a VOX model's size and voxel count must match the file.
bool IsIndex(const Json& j) {
  // The first entry of an array decides. Once a file counts as an index, CheckIndex expects a
  // "file" in every entry of all its arrays, so an index cannot also hold an array of another
  // kind.
  for (auto& [k, v] : j.items())
    if (v.is_array() && !v.empty() && v[0].is_object() && v[0].contains("file")) return true;
  return false;
}

void CheckIndex(const std::string& rel, const Json& j, std::vector<Problem>& out) {
  for (auto& [key, list] : j.items()) {
    if (!list.is_array()) continue;
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string ptr = "/" + key + "/" + std::to_string(i);
      const Json& e = list[i];
      // The contains test must come before the lookup, because reading a missing key of a const
      // JSON object with [] is undefined.
      if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) {
        out.push_back({rel, ptr + "/file", "expected a file path"});
        continue;
      }
      std::string file = e["file"].get<std::string>();
      std::string full = AssetDatabase::Resolve(file);
      if (full.empty()) {
        out.push_back({rel, ptr + "/file", "missing file \"" + file + "\""});
        continue;
      }
      // Other files need only exist. A model is opened only when its entry gives a size, so a
      // voxel count alone is not compared.
      if (fs::path(file).extension() != ".vox" || !e.contains("size")) continue;
      try {
        VoxFile vox = ReadVoxFile(full);
        if (vox.models.empty()) {
          out.push_back({rel, ptr + "/file", "\"" + file + "\" has no model"});
          continue;
        }
        // The entry describes the first model of the file, and any further models are not
        // compared.
        const VoxModel& m = vox.models[0];
        // Built as a JSON array so that a size of the wrong type or length in the entry simply
        // compares unequal instead of throwing.
        Json size = Json::array({m.size.x, m.size.y, m.size.z});
        if (e["size"] != size)
          out.push_back({rel, ptr + "/size", "\"" + file + "\" is " + size.dump() + ", not " + e["size"].dump()});
        if (e.contains("voxels") && e["voxels"] != Json(m.voxels.size()))
          out.push_back({rel, ptr + "/voxels", "\"" + file + "\" has " + std::to_string(m.voxels.size()) +
                                                   " voxels, not " + e["voxels"].dump()});
      } catch (const AssetError& err) {
        out.push_back({rel, ptr + "/file", BareMessage(err)});
      }
    }
  }
}

void CheckModelDescription(const std::string& rel, const std::string& text, std::vector<Problem>& out) {
  std::string lib;
  // Without a material library both the text and its name are passed on empty, and the build
  // itself decides whether the model can do without.
  if (AssetDatabase::Exists(kMaterialLibrary)) lib = AssetDatabase::ReadText(kMaterialLibrary);
  try {
    const std::string resolved =
        modelgen::ResolveLook(text, rel, [](const std::string& path) { return AssetDatabase::ReadText(path); });
    modelgen::BuildModel(resolved, rel, lib, lib.empty() ? std::string() : kMaterialLibrary);
  } catch (const std::exception& e) {
    // The thrown text is a finished line that already names the file, so it is split again to keep
    // the file from appearing twice. One description yields at most one problem here, as the first
    // exception ends the build.
    out.push_back(FromLine(rel, e.what()));
  }
}

void CheckJson(const std::string& rel, const Options& options, std::vector<Problem>& out) {
  std::string text = AssetDatabase::ReadText(rel);
  // Model descriptions allow comments; modelgen parses them itself.
  if (rel.rfind("models/src/", 0) == 0) {
    CheckModelDescription(rel, text, out);
    return;
  }
  if (rel == kMaterialLibrary) return;  // the shared materials: checked by building every model
  Json j;
  try {
    j = ParseJson(text, rel);
  } catch (const AssetError& e) {
    AddAll(out, FromError(rel, e));
    return;
  }
  if (!j.is_object()) {
    out.push_back({rel, "", "expected a JSON object"});
    return;
  }
  // A typed file is settled in this block and never reaches the path rules below, even if it lies
  // in "scripts/".
  if (auto it = j.find("type"); it != j.end() && it->is_string()) {
    std::string type = it->get<std::string>();
    // These two are built and run, because loading alone would not show what their objects report
    // once they exist.
    if (type == "Scene" || type == "Template") {
      CheckBuild(rel, j, type == "Scene", options, out);
      return;
    }
    try {
      AssetDatabase::Load(rel);
    } catch (const AssetError& e) {
      AddAll(out, FromError(rel, e));
    }
    return;
  }
  if (rel == "scenes/build.json") {
    CheckBuildList(rel, j, out);
  } else if (rel.rfind("scripts/", 0) == 0) {
    try {  // scripted sessions
      Script::Parse(text, rel);
    } catch (const AssetError& e) {
      AddAll(out, FromError(rel, e));
    }
  } else if (IsIndex(j)) {
    CheckIndex(rel, j, out);
  } else {
    // A JSON file that no rule claims is a problem in itself, so a new kind of untyped file needs
    // its own branch above.
    out.push_back({rel, "/type", "not a typed asset, and no other rule checks this file"});
  }
}

}  // namespace

std::vector<std::string> ListAssetFiles() {
  // The set merges a path found under several roots into one entry and returns the names sorted,
  // so the order does not depend on the file system.
  std::set<std::string> files;
  for (const auto& root : AssetDatabase::Roots()) {
    std::error_code ec;
    // With an error code a root that does not exist is skipped instead of throwing.
    if (!fs::is_directory(root, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (ec) break;
      std::string name = it->path().filename().string();
      if (!name.empty() && name[0] == '.') {
        // Skipping the entry alone would still descend into it, so a hidden folder has to be
        // closed off explicitly.
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      // The generic form uses forward slashes on every platform, which the comparisons with names
      // like "scenes/build.json" depend on.
      if (it->is_regular_file()) files.insert(fs::relative(it->path(), root).generic_string());
    }
  }
  return {files.begin(), files.end()};
}

std::vector<Problem> CheckFile(const std::string& rel, const Options& options) {
  std::vector<Problem> out;
  InstallKnownNames();
  // Removes the known names on every way out, the early returns included, so they do not affect
  // lookups made after the check.
  struct Uninstall {
    ~Uninstall() { Diagnostics::ClearKnownNames(); }
  } uninstall;
  std::string ext = fs::path(rel).extension().string();
  // Returns before the path is resolved, so a passive file is reported neither as broken nor as
  // missing.
  if (kPassiveExtensions.count(ext)) return out;
  std::string full = AssetDatabase::Resolve(rel);
  if (full.empty()) {
    out.push_back({rel, "", "file not found in the asset folders"});
    return out;
  }
  try {
    if (ext == ".json") {
      CheckJson(rel, options, out);
    } else if (ext == ".vox") {
      ReadVoxFile(full);  // the source of a baked model: must read cleanly
    } else {
      AssetDatabase::Load(rel);  // baked models, sounds and any kind with a registered loader
    }
  } catch (const AssetError& e) {
    AddAll(out, FromError(rel, e));
  } catch (const std::exception& e) {
    out.push_back({rel, "", e.what()});
  }
  return out;
}

std::vector<Problem> CheckAll(const Options& options, int* filesChecked) {
  std::vector<Problem> all;
  // A problem in a shared file can turn up once for each file that uses it. Keying on the printed
  // line keeps the first and drops the rest.
  std::set<std::string> seen;
  auto files = ListAssetFiles();
  for (const auto& rel : files)
    for (auto& p : CheckFile(rel, options))
      if (seen.insert(p.Line()).second) all.push_back(std::move(p));
  // Counts every listed file, the passive ones included. The pointer may be null if the caller has
  // no use for the number.
  if (filesChecked) *filesChecked = static_cast<int>(files.size());
  return all;
}

}  // namespace rb::assetcheck
