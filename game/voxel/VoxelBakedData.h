#pragma once
// Baked voxel models: the intact grid of a model plus its ready-made mesh, authored before the
// game runs (rubble-vox bake) and loaded by path from ".rbm" files.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "game/voxel/VoxelMesh.h"
#include "game/voxel/VoxelTypes.h"

namespace rb {

// A mesh kept as plain arrays inside a data asset.
class SerializedMeshData {
 public:
  SerializedMeshData() = default;
  explicit SerializedMeshData(const VoxelMesh& mesh) { Init(mesh); }
  void Init(const VoxelMesh& mesh);
  // A new mesh with 16-bit indices (32-bit, with a warning, past 65,536 vertices), bounds and
  // normals recalculated. Throws std::runtime_error on inconsistent arrays.
  VoxelMesh GetMesh() const;

  std::vector<glm::vec3> vertices;
  std::vector<std::int32_t> triangles;
  std::vector<glm::vec4> colors;
  std::vector<glm::vec2> uvs;
};

class VoxelBakedData : public Asset {
 public:
  const char* TypeName() const override { return "VoxelBakedData"; }
  // A private copy of the grid: damage to one object never reaches the asset or its other users.
  OptimizedVoxelData GetVoxelData() const { return OptimizedVoxelData(modelSize, blocks); }

  glm::ivec3 modelSize{0};
  std::vector<Voxel> blocks;
  SerializedMeshData safeMesh;
};

// Makes the baked data of a grid: its blocks and the greedy mesh of the intact grid.
VoxelBakedData BakeVoxelData(const VoxelData& data);

// The binary file: "RBVM", version, model size, a table of distinct voxels, one table index per
// cell, the mesh arrays, and a 64-bit FNV-1a checksum of everything before it (standard offset
// basis 14695981039346656037, so any outside tool can check a file). Version 1 files, whose
// checksum started from 1469598103934665603, still read.
constexpr std::uint32_t kBakedModelVersion = 2;
std::vector<std::uint8_t> SerializeBakedModel(const VoxelBakedData& data);
// Throws AssetError naming `fileName` and the byte offset of the damage.
void ParseBakedModel(const std::uint8_t* bytes, std::size_t size, const std::string& fileName, VoxelBakedData& out);
void WriteBakedModel(const std::string& path, const VoxelBakedData& data);  // throws std::runtime_error
std::shared_ptr<VoxelBakedData> ReadBakedModel(const std::string& path);    // throws AssetError

}  // namespace rb
