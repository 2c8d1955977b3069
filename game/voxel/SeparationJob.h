#pragma once
// Finds the cells to cut off a model after voxels were removed. Components are 6-connected and
// are taken in the scan order of their first cell (x outermost, then y, then z):
//   - a component of fewer than 30 cells goes into the result;
//   - a component of 30 or more is "big"; once two big ones are known, the smaller of them (the
//     second on a tie) goes into the result and the search ends. Later components wait for the
//     next check.
// Execute() labels runs of active cells along x with a union-find, so it costs about one pass
// over the grid; ExecutePlain() is the straightforward breadth-first search over cells, kept as
// the yardstick. Both give the same set of cells; the order within the result differs.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "game/voxel/VoxelTypes.h"

namespace rb {

struct RemoveSeparatedVoxelsJob {
  static constexpr int kBigComponent = 30;

  std::vector<std::uint8_t> blocks;  // non-zero where the cell is active, flat-index order
  int width = 0, height = 0, depth = 0;
  std::vector<glm::ivec3> result;    // cells to remove

  // The active flags of a grid (alpha not 0).
  static std::vector<std::uint8_t> ActiveFlags(const OptimizedVoxelData& grid);

  void Execute();
  void ExecutePlain();
};

}  // namespace rb
