/*
 * Derives bounds and per-vertex normals from positions and indices, so both calls belong after
 * those arrays are filled.
 */
#include "game/voxel/VoxelMesh.h"

namespace rb {

void VoxelMesh::RecalculateBounds() {
  if (positions.empty()) {
    boundsMin = boundsMax = glm::vec3(0);
    return;
  }
  boundsMin = boundsMax = positions[0];
  for (const auto& p : positions) {
    boundsMin = glm::min(boundsMin, p);
    boundsMax = glm::max(boundsMax, p);
  }
}

void VoxelMesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // A triangle with an index out of range is skipped without a report.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    float len = glm::length(n);
    // A vertex whose face normals sum to zero keeps a zero normal instead of dividing by zero.
    n = len > 0 ? n / len : glm::vec3(0);
  }
}

}  // namespace rb
