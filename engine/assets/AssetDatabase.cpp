/*
 * Loads assets by path and shares one instance per path string until it is dropped from the cache.
 * Load checks the cache, then either passes the resolved file to the loader registered for its
 * extension or, for .json, builds the object its type field names and fills it through reflection.
 * The cache, the loader table and the stack of loads in progress share one recursive mutex, so a
 * load may start another on the same thread.
 */
#include "engine/assets/AssetDatabase.h"

#include "engine/assets/JsonParse.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"

namespace rb {
// Untyped references (any asset).
RB_ASSET_KIND(Asset);
namespace fs = std::filesystem;
namespace {
std::vector<std::string>& RootList() {
  static std::vector<std::string> roots = [] {
    std::vector<std::string> r;
    // Roots are searched in order, so a non-empty RUBBLE_ASSETS overrides files of the same
    // relative path in the later folders.
    if (const char* env = std::getenv("RUBBLE_ASSETS"); env && *env) r.emplace_back(env);
    // Installed next to the binary (a copied build), then the build and source trees.
    r.emplace_back(RUBBLE_GEN_ASSET_DIR);
    r.emplace_back(RUBBLE_ASSET_DIR);
    return r;
  }();
  return roots;
}
std::recursive_mutex& Mutex() {
  static std::recursive_mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<Asset>>& Cache() {
  static std::map<std::string, std::shared_ptr<Asset>> c;
  return c;
}
std::map<std::string, AssetDatabase::Loader>& Loaders() {
  static std::map<std::string, AssetDatabase::Loader> l;
  return l;
}
std::vector<std::string>& Loading() {
  static std::vector<std::string> v;
  return v;
}
}  // namespace

// Replaces the whole list, the RUBBLE_ASSETS entry included; assets already cached stay as they
// are.
void AssetDatabase::SetRoots(std::vector<std::string> roots) { RootList() = std::move(roots); }
const std::vector<std::string>& AssetDatabase::Roots() { return RootList(); }

std::string AssetDatabase::Resolve(const std::string& rel) {
  if (rel.empty()) return {};
  fs::path p(rel);
  if (p.is_absolute()) return fs::exists(p) ? rel : std::string();
  for (auto& r : RootList()) {
    // The first root holding a regular file wins. With the error_code overload, a folder that
    // cannot be queried counts as no match instead of throwing.
    fs::path full = fs::path(r) / p;
    std::error_code ec;
    if (fs::is_regular_file(full, ec)) return full.string();
  }
  return {};
}

std::string AssetDatabase::ReadText(const std::string& rel) {
  std::string full = Resolve(rel);
  if (full.empty()) throw AssetError(rel, "", "file not found in the asset folders");
  std::ifstream in(full, std::ios::binary);
  if (!in) throw AssetError(rel, "", "cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void AssetDatabase::RegisterLoader(const std::string& ext, Loader loader) {
  std::lock_guard lock(Mutex());
  Loaders()[ext] = std::move(loader);
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& rel) {
  std::lock_guard lock(Mutex());
  // The key is the path as spelled: "a.json" and "./a.json" would be loaded as two separate
  // objects.
  if (auto it = Cache().find(rel); it != Cache().end()) return it->second;
  // An asset enters the cache only when finished, so a cycle has to be caught here: if a.json
  // refers to b.json and b.json back to a.json, the stack holds both when a.json is asked for
  // again, and this throws instead of recursing without end.
  for (auto& l : Loading())
    if (l == rel) throw AssetError(rel, "", "asset refers to itself through its references");
  std::string ext = fs::path(rel).extension().string();
  std::shared_ptr<Asset> asset;
  Loading().push_back(rel);
  // Pops on exceptions too; otherwise a failed path would stay on the stack and its next load
  // would be reported as a cycle.
  struct Pop {
    ~Pop() { Loading().pop_back(); }
  } pop;
  if (ext != ".json") {
    auto it = Loaders().find(ext);
    if (it == Loaders().end()) throw AssetError(rel, "", "no loader for files of type '" + ext + "'");
    std::string full = Resolve(rel);
    if (full.empty()) throw AssetError(rel, "", "file not found in the asset folders");
    asset = it->second(full, rel);
    if (!asset) throw AssetError(rel, "", "the file could not be loaded");
  } else {
    std::string text = ReadText(rel);
    Json j = ParseJson(text, rel);
    if (!j.is_object()) throw AssetError(rel, "", "expected a JSON object");
    if (!j.contains("type") || !j["type"].is_string()) throw AssetError(rel, "/type", "expected the asset's type name");
    std::string type = j["type"].get<std::string>();
    asset = TypeRegistry::MakeAsset(type);
    if (!asset) throw AssetError(rel, "/type", "unknown asset type \"" + type + "\"");
    asset->assetPath = rel;
    // Every problem of the file in one pass; the first one is what the error says.
    std::vector<AssetProblem> problems;
    LoadContext ctx;
    ctx.file = rel;
    ctx.problems = &problems;
    Fields f(Fields::Mode::Load, j, &ctx, "");
    ctx.Collect([&] { asset->Reflect(f); });
    f.CheckUnknown({"type"});
    // Fixups wait until the fields have been read, and their problems join the same list before
    // anything is thrown.
    for (auto& fix : ctx.fixups) ctx.Collect(fix);
    ctx.ThrowProblems();
  }
  asset->assetPath = rel;
  // Runs before caching, so an asset whose validation throws is not kept and the next Load starts
  // afresh.
  asset->OnLoaded();
  Cache()[rel] = asset;
  return asset;
}

void AssetDatabase::Clear() {
  std::lock_guard lock(Mutex());
  // Drops only the cache's own references: holders of a shared_ptr keep the old object, while the
  // next Load builds a new one with fresh run-time state.
  Cache().clear();
}

void AssetDatabase::Forget(const std::string& relPath) {
  std::lock_guard lock(Mutex());
  Cache().erase(relPath);
}

std::vector<std::string> AssetDatabase::LoadedPaths() {
  std::lock_guard lock(Mutex());
  std::vector<std::string> v;
  for (auto& [k, a] : Cache()) v.push_back(k);
  return v;
}

}  // namespace rb
