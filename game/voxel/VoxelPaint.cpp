/*
 * Recolours cells of a live voxel grid and restarts its mesh rebuild. Both paint calls turn the
 * world hit point into grid space and ask the object for the active cells around it. One paints
 * just those cells; the other only collects their colours and then runs the job over the whole
 * grid, so matching cells far from the hit change too.
 */
#include "game/voxel/VoxelPaint.h"

#include <cstdlib>

#include "engine/core/Math.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

// Alpha plays no part in the match. With the strict comparison, red 100 matches 110 but not 111.
bool FillColorJob::Close(Color32 a, Color32 b) {
  return std::abs(int(a.r) - int(b.r)) < HueRange && std::abs(int(a.g) - int(b.g)) < HueRange &&
         std::abs(int(a.b) - int(b.b)) < HueRange;
}

void FillColorJob::Execute(int index) {
  OptimizedVoxel& cell = (*blocks)[static_cast<std::size_t>(index)];
  if (!cell.Active()) return;
  for (const Color32& c : colorsToFill) {
    if (!Close(c, cell.color)) continue;
    auto shift = [](std::uint8_t v, std::uint8_t from, std::uint8_t to) {
      // With main colour 100 and paint 50, a cell of 120 becomes 70 and stays 20 brighter than the
      // paint. Results outside 0 to 255 wrap around.
      return static_cast<std::uint8_t>((int(v) - int(from) + int(to)) & 0xff);
    };
    cell.color.r = shift(cell.color.r, mainColor.r, fillingColor.r);
    cell.color.g = shift(cell.color.g, mainColor.g, fillingColor.g);
    cell.color.b = shift(cell.color.b, mainColor.b, fillingColor.b);
    cell.color.a = fillingColor.a;
    // Stops at the first match, so a cell close to several of the part's colours is shifted only
    // once.
    return;
  }
}

void FillColorJob::Run() {
  if (!blocks) return;
  const int n = static_cast<int>(blocks->size());
  for (int i = 0; i < n; ++i) Execute(i);
}

std::vector<Color32> VoxelPaint::CollectPartColors(const OptimizedVoxelData& grid, const std::vector<int>& list) {
  std::vector<Color32> colors;
  for (int i : list) {
    if (i < 0 || static_cast<std::size_t>(i) >= grid.Blocks.size()) continue;
    Color32 c = grid.Blocks[static_cast<std::size_t>(i)].color;
    bool known = false;
    for (const Color32& k : colors)
      if (FillColorJob::Close(k, c)) {
        known = true;
        break;
      }
    if (!known) colors.push_back(c);
  }
  return colors;
}

namespace {
void Rebuild(VoxelObject& vo) {
  // StartRebuild puts its own routine in recalculationI, so the rebuild already running must be
  // stopped while the handle still refers to it.
  vo.recalculationI.Stop();
  vo.StartRebuild();
}
}  // namespace

void VoxelPaint::PaintVoxels(VoxelObject& vo, const glm::vec3& point, float impactSize, const glm::vec4& color) {
  const glm::vec3 local = vo.WorldToGrid(point);
  // Halves go to the even number: a scale of 0.5 with impact size 5 gives 2.5, so radius 2.
  const int radius = RoundHalfEven(double(vo.impactSizeScale) * double(impactSize));
  const Color32 paint = ToColor32(color);
  for (int i : vo.BetterPerformanceGetNearestVoxels(local, radius)) vo.data.Blocks[static_cast<std::size_t>(i)].color = paint;
  Rebuild(vo);
}

void VoxelPaint::PaintItemPart(VoxelObject& vo, const glm::vec3& point, float impactSize, const glm::vec4& color) {
  const glm::vec3 local = vo.WorldToGrid(point);
  const int radius = RoundHalfEven(double(impactSize));
  const std::vector<int> list = vo.BetterPerformanceGetNearestVoxels(local, radius);
  std::vector<Color32> colors = CollectPartColors(vo.data, list);
  if (!colors.empty()) {
    std::vector<OptimizedVoxel> copy = vo.data.Blocks;
    FillColorJob job;
    job.blocks = &copy;
    job.fillingColor = ToColor32(color);
    // The first colour found is the reference for the shift: cells of exactly that colour become
    // exactly the paint, the others keep their difference from it.
    job.mainColor = colors.front();
    job.colorsToFill = std::move(colors);
    job.Run();
    vo.data.Blocks = std::move(copy);
  }
  Rebuild(vo);
}

}  // namespace rb
