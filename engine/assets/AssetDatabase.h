#pragma once
// Finds and loads authored files. Paths are relative to the asset roots: the generated assets of
// the build tree first, then the source assets/ folder (both overridable).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace rb {

class AssetDatabase {
 public:
  using Loader = std::function<std::shared_ptr<Asset>(const std::string& fullPath, const std::string& relPath)>;

  // Search roots, first match wins. Defaults: $RUBBLE_ASSETS (if set), build assets, source assets.
  static void SetRoots(std::vector<std::string> roots);
  static const std::vector<std::string>& Roots();
  // Full path of an asset, or empty when no root has it.
  static std::string Resolve(const std::string& relPath);
  static bool Exists(const std::string& relPath) { return !Resolve(relPath).empty(); }
  static std::string ReadText(const std::string& relPath);  // throws AssetError

  // Loads (once) and returns a shared asset; throws AssetError naming the file and place.
  static std::shared_ptr<Asset> Load(const std::string& relPath);
  template <class T>
  static std::shared_ptr<T> Load(const std::string& relPath) {
    auto a = std::dynamic_pointer_cast<T>(Load(relPath));
    if (!a) throw AssetError(relPath, "", "asset has the wrong type");
    return a;
  }
  // Non-JSON asset kinds register a loader for their file extension (".wav", ".rbm", ...).
  static void RegisterLoader(const std::string& extension, Loader loader);
  // Forgets every loaded asset (tests).
  static void Clear();
  // Forgets one loaded asset, so the next Load reads its file again (tests, fuzzing).
  static void Forget(const std::string& relPath);
  static std::vector<std::string> LoadedPaths();
};

}  // namespace rb
