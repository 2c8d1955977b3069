#pragma once
// Triangle meshes shared between renderers (std::shared_ptr<Mesh>). The GL side re-uploads a
// mesh whenever `version` differs from what it holds, so bump it after editing (or use the
// setters, which do). Front faces: for a triangle (a, b, c), cross(b - a, c - a) points out of
// the surface (seen from outside in this left-handed world the corners run clockwise).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace rb {

// A mesh's local axis-aligned box, by corners (the physics side has its own centre/extents Bounds).
struct MeshBounds {
  glm::vec3 min{0.f};
  glm::vec3 max{0.f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 extents() const { return (max - min) * 0.5f; }
  bool Contains(const glm::vec3& p) const {
    return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max));
  }
};

class Mesh {
 public:
  enum class IndexFormat { UInt16, UInt32 };

  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;             // optional; flat-ish normals are computed if empty
  std::vector<glm::vec2> uvs;                 // optional
  std::vector<std::uint32_t> colors32;        // optional RGBA8 (r in the low byte)
  std::vector<glm::vec4> colors;              // optional float colours (used when colors32 is empty)
  // Indices are kept as 32-bit on the CPU; `indexFormat` decides what goes to the GPU. UInt16
  // is refused at upload when a vertex index exceeds 65535 (the mesh then draws nothing and
  // logs why) instead of silently wrapping.
  std::vector<std::uint32_t> indices;
  IndexFormat indexFormat = IndexFormat::UInt16;
  MeshBounds bounds;
  std::uint64_t version = 1;

  void Clear();
  void SetVertices(std::vector<glm::vec3> p);
  void SetIndices(std::vector<std::uint32_t> i);  // picks UInt32 when needed
  void RecalculateBounds();
  void RecalculateNormals();  // area-weighted vertex normals
  void MarkChanged() { ++version; }
  std::size_t vertexCount() const { return positions.size(); }
  std::size_t triangleCount() const { return indices.size() / 3; }
  // Empty string when the mesh is drawable, else the reason.
  std::string Validate() const;

  // Built-in primitives (unit size, centred at the origin; the plane is 10x10 on XZ facing +Y).
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Sphere(int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> Plane();
  static std::shared_ptr<Mesh> Cylinder(int segments = 24);
  static std::shared_ptr<Mesh> Quad();  // 1x1 on XY facing -Z (towards a default camera)
  // "cube", "sphere", "plane", "cylinder", "quad"; null for an unknown name. Shared instances.
  static std::shared_ptr<Mesh> Primitive(const std::string& name);
};

// Packs a colour into RGBA8 (r in the low byte).
std::uint32_t PackColor(const glm::vec4& c);
glm::vec4 UnpackColor(std::uint32_t c);

}  // namespace rb
