#pragma once
// Recolouring voxel models: a sphere of cells, or a whole "part" (every cell whose colour is
// within 10 per channel of a colour found at the hit, shifted so the part keeps its shading).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "game/voxel/VoxelTypes.h"

namespace rb {

class VoxelObject;

struct FillColorJob {
  static constexpr int HueRange = 11;  // channel differences up to 10 count as equal

  std::vector<OptimizedVoxel>* blocks = nullptr;  // edited in place
  Color32 fillingColor;
  Color32 mainColor;
  std::vector<Color32> colorsToFill;

  static bool Close(Color32 a, Color32 b);
  // Active cells matching a colour of the part move by (fillingColor - mainColor) per channel,
  // modulo 256, and take the paint's alpha; other cells keep their value.
  void Execute(int index);
  void Run();
};

struct VoxelPaint {
  // The part's colours in list order, near-equal ones merged.
  static std::vector<Color32> CollectPartColors(const OptimizedVoxelData& grid, const std::vector<int>& list);
  // Paints the active cells within impactSizeScale x impactSize of the hit (alpha included: a
  // paint of alpha 0 empties them), then rebuilds.
  static void PaintVoxels(VoxelObject& vo, const glm::vec3& point, float impactSize, const glm::vec4& color);
  // Recolours the part found within impactSize of the hit, then rebuilds (also when nothing
  // was found).
  static void PaintItemPart(VoxelObject& vo, const glm::vec3& point, float impactSize, const glm::vec4& color);
};

}  // namespace rb
