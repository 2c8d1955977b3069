#pragma once
// The records of a voxel model: authoring voxels, run-time cells, grids and their index arithmetic.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rb {

// 8-bit RGBA colour.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

// Authoring voxel (baked assets): float colour in 0..1 and a presence flag.
struct Voxel {
  glm::vec4 color{0, 0, 0, 1};
  bool active = false;

  Voxel() = default;
  // `color` holds channel values 0..255 as floats (as a VOX palette delivers them): each channel
  // is truncated, reduced to its low 8 bits and divided by 255; alpha is always 1.
  Voxel(const glm::vec4& color255, bool isActive);
  Voxel(const Voxel&) = default;
  Voxel& operator=(const Voxel&) = default;
  bool operator==(const Voxel&) const = default;
};

// Run-time cell, 4 bytes: the alpha byte doubles as the presence flag (0 = empty).
struct OptimizedVoxel {
  Color32 color;

  OptimizedVoxel() = default;
  OptimizedVoxel(Color32 c, bool isActive) : color{c.r, c.g, c.b, std::uint8_t(isActive ? 255 : 0)} {}
  bool Active() const { return color.a != 0; }
  void SetActive(bool on) {
    if (!on) color.a = 0;
    else if (color.a == 0) color.a = 255;
  }
  bool operator==(const OptimizedVoxel&) const = default;
};
static_assert(sizeof(OptimizedVoxel) == 4, "a cell must stay 4 bytes so grids copy cheaply");

// A float colour channel (clamped to 0..1) as an 8-bit value, halves rounded to even.
std::uint8_t FloatChannelToByte(float c);
Color32 ToColor32(const glm::vec4& c);
glm::vec4 ToColorF(Color32 c);  // each channel / 255

struct VoxelData {
  glm::ivec3 Size{0};
  std::vector<Voxel> Blocks;
};

struct OptimizedVoxelData {
  glm::ivec3 Size{0};
  std::vector<OptimizedVoxel> Blocks;

  OptimizedVoxelData() = default;
  OptimizedVoxelData(glm::ivec3 size, std::vector<OptimizedVoxel> blocks)
      : Size(size), Blocks(std::move(blocks)) {}
  OptimizedVoxelData(glm::ivec3 size, const std::vector<Voxel>& blocks);
};

// The mesher's cell and face record.
struct TempBlock {
  Color32 color;
  std::int32_t active = 0;  // 1 for a solid cell
  std::int32_t normal = 0;  // 0 = no face; +1 / -1 = a face and its side

  // Same normal and same r, g, b; alpha and `active` are ignored.
  bool Equals(const TempBlock& o) const {
    return normal == o.normal && color.r == o.color.r && color.g == o.color.g && color.b == o.color.b;
  }
  std::string ToString() const;
};

// Flat index arithmetic, x fastest, then y, then z.
namespace VoxelIndex {
inline int To1D(int x, int y, int z, glm::ivec3 size) { return x + size.x * (y + size.y * z); }
// Single-precision form, truncated toward zero (exact below 2^24 cells).
inline int To1D(const glm::vec3& p, glm::ivec3 size) {
  float f = p.x + (p.y + p.z * float(size.y)) * float(size.x);
  return static_cast<int>(f);
}
inline glm::ivec3 To3D(std::int64_t index, int xMax, int yMax) {
  std::int64_t plane = std::int64_t(xMax) * yMax;
  std::int64_t z = index / plane, r = index % plane;
  return {int(r % xMax), int(r / xMax), int(z)};
}
}  // namespace VoxelIndex

}  // namespace rb
