#pragma once
// Reader of MagicaVoxel VOX files (versions 150 and 200): models (SIZE/XYZI pairs), the palette
// and a count of every chunk kind. Scene-graph, material, layer and render chunks are skipped by
// their sizes. Any damage is an AssetError naming the file, the chunk and its byte offset.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/voxel/VoxelTypes.h"

namespace rb {

struct VoxVoxel {
  std::uint8_t x = 0, y = 0, z = 0, colorIndex = 0;
};

struct VoxModel {
  glm::ivec3 size{0};
  std::vector<VoxVoxel> voxels;
};

struct VoxFile {
  int version = 0;
  std::vector<VoxModel> models;
  // palette[c] is the colour of colour index c (1..255). With an RGBA chunk that is entry c - 1
  // of the chunk; without one it is entry c of the default palette.
  std::array<Color32, 256> palette{};
  bool ownPalette = false;
  std::map<std::string, int> chunkCounts;  // every chunk id seen, MAIN included

  // Palette colour of an index as 0..255 floats, the way GenerateVoxelData takes it.
  glm::vec4 Color255(std::uint8_t colorIndex) const;
};

// The default palette, indexed directly by colour index (index 0 is empty).
const std::array<Color32, 256>& DefaultVoxPalette();

VoxFile ParseVox(const std::uint8_t* data, std::size_t size, const std::string& fileName);
VoxFile ReadVoxFile(const std::string& path);  // throws AssetError (also when it cannot be read)

// One VOX model as the conversion sees it: float size, float positions, 0..255 float colours.
struct VoxModelInput {
  glm::vec3 size{0};
  struct Point {
    glm::vec3 position{0};
    glm::vec4 color{0};
  };
  std::vector<Point> voxels;
};
VoxModelInput ToModelInput(const VoxFile& file, int modelIndex);

namespace VoxToVoxelData {
// Floors the size, places each voxel at its truncated position (a later voxel on the same cell
// wins). A voxel outside the floored size, or a size below one cell, rejects the whole model
// (std::invalid_argument): keeping the rest would silently bake a different model.
VoxelData GenerateVoxelData(const VoxModelInput& model);
}  // namespace VoxToVoxelData

}  // namespace rb
