#pragma once
// Maps voxel colours to render materials for loose cubes. Entries keep their authored order; an
// exact colour answers at once, otherwise the nearest authored colour does (see GetMaterial).
//
//   {"type": "MaterialPalette",
//    "colorMap": [{"Key": "#ffffff"}, {"Key": "#8a5a34", "Value": "materials/wood.json"}, ...],
//    "transparentMaterial": "materials/glass.json"}
//
// An entry without "Value" gets a lit material of its key colour. The palette must hold opaque
// white: it is the answer for colours far from every entry.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/render/Material.h"
#include "game/voxel/VoxelTypes.h"

namespace rb {

class MaterialPalette : public Asset {
 public:
  struct Entry {
    glm::vec4 Key{1.f};  // authored colour, 0..1 per channel
    AssetRef<Material> Value;
    void Reflect(Fields& f);
  };

  std::vector<Entry> colorMap;
  AssetRef<Material> transparentMaterial;

  void Reflect(Fields& f) override;
  void OnLoaded() override;

  // Adds an entry in code (tests, tools); a repeated colour replaces the earlier material.
  void Add(Color32 key, std::shared_ptr<Material> material);

  // Exact colour first (all four channels); else the first key in order closer than 20 (squared
  // RGB distance), else the strictly nearest key (earlier wins ties), starting from opaque white
  // at distance 9999.
  const std::shared_ptr<Material>& GetMaterial(Color32 color) const;
  // The material colour of a uniformly drawn entry (white for an empty palette).
  glm::vec4 GetRandomColor() const;
  // The glass material; a made transparent one when none is authored.
  const std::shared_ptr<Material>& GetTransparentMaterial() const;

  std::size_t Count() const { return keys_.size(); }

 private:
  static std::uint32_t Pack(Color32 c) {
    return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16 | std::uint32_t(c.a) << 24;
  }
  void Rebuild();

  // Unique keys in first-insertion order with the last material given for each.
  std::vector<Color32> keys_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::unordered_map<std::uint32_t, std::size_t> lookup_;
  mutable std::shared_ptr<Material> glass_;  // made on first use
};

}  // namespace rb
