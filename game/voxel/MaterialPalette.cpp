/*
 * Maps voxel colours to shared materials. Rebuild turns the authored colorMap into the parallel
 * arrays keys_ and materials_, with lookup_ giving the index for a packed colour; GetMaterial
 * tries that exact lookup first and then searches for a near key. A change to colorMap takes
 * effect only after Rebuild, which OnLoaded and Add both run.
 */
#include "game/voxel/MaterialPalette.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/common/CommonMath.h"

namespace rb {

namespace {
constexpr int kTakeAtOnce = 20;   // a key this close (squared RGB distance) is good enough
constexpr int kStartDistance = 9999;
const Color32 kWhite{255, 255, 255, 255};

glm::u8vec4 U8(Color32 c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void MaterialPalette::Entry::Reflect(Fields& f) { f("Key", Key)("Value", Value); }

void MaterialPalette::Reflect(Fields& f) { f("colorMap", colorMap)("transparentMaterial", transparentMaterial); }

void MaterialPalette::OnLoaded() {
  Rebuild();
  if (!lookup_.count(Pack(kWhite)))
    throw AssetError(assetPath, "/colorMap", "the palette needs an opaque white entry (\"#ffffff\")");
}

void MaterialPalette::Rebuild() {
  keys_.clear();
  materials_.clear();
  lookup_.clear();
  for (auto& e : colorMap) {
    Color32 key = ToColor32(e.Key);
    // An entry without a material gets one in its key's colour, opaque whatever the key's alpha.
    std::shared_ptr<Material> mat = e.Value.ptr ? e.Value.ptr : Material::Make(glm::vec4(glm::vec3(e.Key), 1.f));
    auto [it, added] = lookup_.emplace(Pack(key), keys_.size());
    if (added) {
      keys_.push_back(key);
      materials_.push_back(std::move(mat));
    } else {
      // For a duplicate key the later material wins but keeps the first one's place in the search
      // order.
      materials_[it->second] = std::move(mat);
    }
  }
}

void MaterialPalette::Add(Color32 key, std::shared_ptr<Material> material) {
  Entry e;
  e.Key = ToColorF(key);
  e.Value.ptr = std::move(material);
  colorMap.push_back(std::move(e));
  // This clears materials_, so references obtained earlier from GetMaterial must not be used
  // afterwards.
  Rebuild();
}

const std::shared_ptr<Material>& MaterialPalette::GetMaterial(Color32 color) const {
  if (auto it = lookup_.find(Pack(color)); it != lookup_.end()) return materials_[it->second];
  Color32 best = kWhite;
  // A key has to be nearer than this to replace white, so a colour far from every key comes out
  // white.
  int bestDistance = kStartDistance;
  for (const Color32& key : keys_) {
    int d = CommonMath::Distance(U8(key), U8(color));
    // The first key this close ends the search even if a later one is closer: with distances 15
    // and then 3, the key at 15 is taken.
    if (d < kTakeAtOnce) {
      best = key;
      break;
    }
    if (d < bestDistance) {
      best = key;
      bestDistance = d;
    }
  }
  if (auto it = lookup_.find(Pack(best)); it != lookup_.end()) return materials_[it->second];
  // Only a palette without white gets here (made in code; loading rejects it).
  Log::Warning("MaterialPalette ", assetPath, ": no opaque white entry for a colour far from every key");
  return Material::Default();
}

glm::vec4 MaterialPalette::GetRandomColor() const {
  if (materials_.empty()) return glm::vec4(1.f);
  return materials_[static_cast<std::size_t>(Random::Range(0, static_cast<int>(materials_.size())))]->color;
}

const std::shared_ptr<Material>& MaterialPalette::GetTransparentMaterial() const {
  if (transparentMaterial.ptr) return transparentMaterial.ptr;
  // Made on first need and kept, so later calls share the same fallback.
  if (!glass_) glass_ = Material::Make(glm::vec4(0.75f, 0.9f, 1.f, 0.35f));
  return glass_;
}

RB_ASSET(MaterialPalette);

}  // namespace rb
