#pragma once
// Cutting off the pieces of a model that lost contact with its main body, and recolouring.
// These run on a VoxelObject, which calls them after each hit.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/routine/Routine.h"

namespace rb {

class VoxelObject;

struct VoxelSeparation {
  // Restarts the separation routine of the model (one at a time).
  static void CheckSeprate(VoxelObject& vo);
  // Flood fill over the active cells, cut-off cells to cubes, then a rebuild when any were cut.
  static Routine RemoveSepratedVoxel(VoxelObject* vo);
  // Empties the given cells (colour kept) and throws one cube per s x s x s block corner.
  static void ReplaceByVoxel(VoxelObject& vo, const std::vector<glm::ivec3>& points);
  // Raised when the separation check cuts pieces off a model, with the cells it turned to cubes.
  static inline Event<VoxelObject&, int> OnPiecesCut;
};

}  // namespace rb
