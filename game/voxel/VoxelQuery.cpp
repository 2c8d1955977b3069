// The voxel query: active cells in whole s x s x s blocks that lie strictly inside a sphere.
#include <algorithm>
#include <cstdint>

#include "game/voxel/VoxelObject.h"

namespace rb {

namespace {

// Largest squared offset along one axis over a block [b, b + s - 1].
inline std::int64_t AxisMax(std::int64_t b, std::int64_t s) {
  std::int64_t e = b + s - 1;
  return std::max(b * b, e * e);
}

// First block start -r + m*s (m >= 0) whose block [b, b + s - 1] reaches `lo`.
inline std::int64_t FirstBlock(std::int64_t r, std::int64_t s, std::int64_t lo) {
  std::int64_t b = -r;
  if (b + s - 1 < lo) b += ((lo - (b + s - 1)) + s - 1) / s * s;
  return b;
}

}  // namespace

// Blocks start at -r and step by s on every axis (x outermost, z innermost); a block counts when
// its farthest corner is strictly inside the sphere, which is the same as every offset being
// inside because each axis term is largest at one of the block's two ends. Blocks that cannot
// touch the grid are skipped without changing the order of the rest, so the work follows the
// part of the sphere's bounding box that overlaps the grid, and the grid is read in place.
void CalculateVoxelsJob(const OptimizedVoxelData& grid, glm::ivec3 nearest, int radius, int destructScale,
                        std::vector<int>& aroundPoints) {
  aroundPoints.clear();
  const std::int64_t r = radius, s = std::max(destructScale, 1);
  if (r <= 0) return;
  const glm::ivec3 g = grid.Size;
  if (g.x <= 0 || g.y <= 0 || g.z <= 0 || grid.Blocks.size() < std::size_t(g.x) * g.y * g.z) return;
  const std::int64_t r2 = r * r;
  const std::int64_t cx = nearest.x, cy = nearest.y, cz = nearest.z;
  const std::int64_t strideY = g.x, strideZ = std::int64_t(g.x) * g.y;
  const OptimizedVoxel* cells = grid.Blocks.data();

  for (std::int64_t bx = FirstBlock(r, s, -cx); bx < r && cx + bx < g.x; bx += s) {
    const std::int64_t mx = AxisMax(bx, s);
    if (mx >= r2) continue;
    for (std::int64_t by = FirstBlock(r, s, -cy); by < r && cy + by < g.y; by += s) {
      const std::int64_t my = mx + AxisMax(by, s);
      if (my >= r2) continue;
      for (std::int64_t bz = FirstBlock(r, s, -cz); bz < r && cz + bz < g.z; bz += s) {
        if (my + AxisMax(bz, s) >= r2) continue;
        for (std::int64_t i = 0; i < s; ++i) {
          const std::int64_t x = cx + bx + i;
          if (x < 0 || x >= g.x) continue;
          for (std::int64_t j = 0; j < s; ++j) {
            const std::int64_t y = cy + by + j;
            if (y < 0 || y >= g.y) continue;
            for (std::int64_t k = 0; k < s; ++k) {
              const std::int64_t z = cz + bz + k;
              if (z < 0 || z >= g.z) continue;
              const std::int64_t idx = x + strideY * y + strideZ * z;
              if (cells[idx].Active()) aroundPoints.push_back(int(idx));
            }
          }
        }
      }
    }
  }
}

void CalculateVoxelsCopyAll(const OptimizedVoxelData& grid, glm::ivec3 nearest, int radius, int destructScale,
                            std::vector<int>& aroundPoints) {
  aroundPoints.clear();
  std::vector<OptimizedVoxel> blocks = grid.Blocks;  // the per-query copy
  const int r = radius, s = std::max(destructScale, 1);
  if (r <= 0) return;
  const glm::ivec3 g = grid.Size;
  for (int bx = -r; bx < r; bx += s)
    for (int by = -r; by < r; by += s)
      for (int bz = -r; bz < r; bz += s) {
        bool inside = true;
        for (int i = 0; i < s && inside; ++i)
          for (int j = 0; j < s && inside; ++j)
            for (int k = 0; k < s && inside; ++k) {
              int ox = bx + i, oy = by + j, oz = bz + k;
              if (ox * ox + oy * oy + oz * oz >= r * r) inside = false;
            }
        if (!inside) continue;
        for (int i = 0; i < s; ++i)
          for (int j = 0; j < s; ++j)
            for (int k = 0; k < s; ++k) {
              int x = nearest.x + bx + i, y = nearest.y + by + j, z = nearest.z + bz + k;
              if (x < 0 || y < 0 || z < 0 || x >= g.x || y >= g.y || z >= g.z) continue;
              int idx = VoxelIndex::To1D(x, y, z, g);
              if (blocks[std::size_t(idx)].Active()) aroundPoints.push_back(idx);
            }
      }
}

}  // namespace rb
