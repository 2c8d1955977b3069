#pragma once
// A CPU-side mesh as the voxel code produces it (grid space). The renderer uploads it.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace rb {

struct VoxelMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec4> colors;  // one per vertex, channels 0..1
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec3> normals;
  std::vector<std::uint32_t> indices;  // three per triangle
  bool index32 = false;  // 16-bit index format unless set
  glm::vec3 boundsMin{0}, boundsMax{0};

  std::size_t VertexCount() const { return positions.size(); }
  void RecalculateBounds();
  // Per-vertex normals: sum of the (area-weighted) face normals cross(b - a, c - a) around it.
  void RecalculateNormals();
};

// A 16-bit index buffer addresses at most this many vertices.
constexpr std::size_t kMax16BitVertices = 65536;

}  // namespace rb
