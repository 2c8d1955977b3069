/*
 * Holds the editing, checking and construction of CPU-side triangle meshes, plus the packing of
 * colours into 32 bits. The built-in shapes fill the vertex and index arrays, turn triangles
 * outwards where their winding is not already right, and then pass through Finish, which sets the
 * index format and bounds from the final vertices. Primitive hands those shapes out by name from a
 * cache shared by the whole program. Edits signal themselves through the version counter, so code
 * that writes the arrays directly has to raise it as well.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <map>
#include <mutex>

namespace rb {

// Clamping keeps an out-of-range channel from spilling into its neighbour's bits. For example (1,
// 0.5, 0, 1) packs to 0xFF0080FF, with 0.5 * 255 = 127.5 rounding up to 128.
std::uint32_t PackColor(const glm::vec4& c) {
  auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(glm::clamp(v, 0.f, 1.f) * 255.f)); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

glm::vec4 UnpackColor(std::uint32_t c) {
  return glm::vec4(c & 255u, (c >> 8) & 255u, (c >> 16) & 255u, (c >> 24) & 255u) / 255.f;
}

// The version goes up rather than back to 1, since a reset could match a copy uploaded earlier.
// The name and indexFormat are kept.
void Mesh::Clear() {
  positions.clear();
  normals.clear();
  uvs.clear();
  colors32.clear();
  colors.clear();
  indices.clear();
  bounds = {};
  ++version;
}

// Leaves the other attribute arrays and the indices as they are. If the vertex count changes, they
// must be replaced too or Validate() will reject the mesh.
void Mesh::SetVertices(std::vector<glm::vec3> p) {
  positions = std::move(p);
  RecalculateBounds();
  ++version;
}

void Mesh::SetIndices(std::vector<std::uint32_t> i) {
  indices = std::move(i);
  std::uint32_t maxIndex = 0;
  for (auto v : indices) maxIndex = std::max(maxIndex, v);
  // Only widens the format and does not go back to UInt16 for a smaller mesh. The vertex count is
  // read here, so call SetVertices first. Exactly 65536 vertices still fit, as their highest index
  // is 65535.
  if (maxIndex > 0xFFFFu || positions.size() > 0x10000u) indexFormat = IndexFormat::UInt32;
  ++version;
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds = {};
    return;
  }
  // Starts from a real vertex, because starting from zero would pull the origin into the box of a
  // mesh that lies away from it. The version is not raised here.
  bounds.min = bounds.max = positions[0];
  for (const auto& p : positions) {
    bounds.min = glm::min(bounds.min, p);
    bounds.max = glm::max(bounds.max, p);
  }
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0.f));
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    auto a = indices[t], b = indices[t + 1], c = indices[t + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // The cross product is left unnormalised: its length is twice the triangle's area, so larger
    // triangles weigh more in the sum. Vertices sharing an index are smoothed together, while
    // duplicated ones keep a hard edge.
    glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    float l = glm::length(n);
    // Vertices without a usable triangle, or whose normals cancel out, get straight up instead of
    // a division by zero.
    n = l > 0.f ? n / l : glm::vec3(0, 1, 0);
  }
  ++version;
}

// Reports the first problem found. An empty mesh passes, and each optional attribute must be
// either empty or exactly one entry per vertex.
std::string Mesh::Validate() const {
  if (indices.size() % 3 != 0) return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
  for (auto i : indices)
    if (i >= positions.size())
      return "index " + std::to_string(i) + " is out of range (" + std::to_string(positions.size()) + " vertices)";
  if (indexFormat == IndexFormat::UInt16 && positions.size() > 0x10000u)
    return std::to_string(positions.size()) + " vertices do not fit 16-bit indices";
  auto sizeOk = [&](std::size_t n) { return n == 0 || n == positions.size(); };
  if (!sizeOk(normals.size()) || !sizeOk(uvs.size()) || !sizeOk(colors32.size()) || !sizeOk(colors.size()))
    return "a vertex attribute array does not match the vertex count";
  return {};
}

namespace {

// Makes every triangle face away from `centre` (the primitives here are convex).
void OrientOutwards(Mesh& m, const glm::vec3& centre) {
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    auto& a = m.positions[m.indices[t]];
    auto& b = m.positions[m.indices[t + 1]];
    auto& c = m.positions[m.indices[t + 2]];
    glm::vec3 n = glm::cross(b - a, c - a);
    // Swapping two corners reverses the winding; the stored normals are not touched. A dot product
    // of zero leaves the triangle alone, so `centre` must not lie in the plane of a face.
    if (glm::dot(n, (a + b + c) / 3.f - centre) < 0.f) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

void Finish(Mesh& m, const char* name) {
  m.name = name;
  m.indexFormat = m.positions.size() > 0x10000u ? Mesh::IndexFormat::UInt32 : Mesh::IndexFormat::UInt16;
  m.RecalculateBounds();
  m.version++;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
  auto m = std::make_shared<Mesh>();
  const glm::vec3 ns[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : ns) {
    // The side vector must not be parallel to the normal, or the cross product below would be
    // zero. Each face gets its own four vertices, 24 in all, so that normals stay flat and UVs run
    // from 0 to 1 on every side.
    glm::vec3 s = std::fabs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 t = glm::cross(n, s);  // cross(s, t) == n
    s *= 0.5f;
    t *= 0.5f;
    glm::vec3 c = n * 0.5f;
    auto base = static_cast<std::uint32_t>(m->positions.size());
    glm::vec3 corners[4] = {c - s - t, c + s - t, c + s + t, c - s + t};
    glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      m->positions.push_back(corners[i]);
      m->normals.push_back(n);
      m->uvs.push_back(uv[i]);
    }
    // With cross(s, t) == n this order already winds outwards, so the cube needs no OrientOutwards
    // pass.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + i);
  }
  Finish(*m, "cube");
  return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  const float pi = 3.14159265358979f;
  for (int i = 0; i <= rings; ++i) {
    float th = pi * static_cast<float>(i) / static_cast<float>(rings);
    // The inclusive bound repeats the first column at the seam so that u can reach 1 there instead
    // of jumping back to 0. The defaults of 24 and 16 give 25 * 17 = 425 vertices.
    for (int j = 0; j <= segments; ++j) {
      float ph = 2.f * pi * static_cast<float>(j) / static_cast<float>(segments);
      glm::vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
      m->positions.push_back(n * 0.5f);
      m->normals.push_back(n);
      m->uvs.emplace_back(static_cast<float>(j) / segments, 1.f - static_cast<float>(i) / rings);
    }
  }
  auto idx = [&](int i, int j) { return static_cast<std::uint32_t>(i * (segments + 1) + j); };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // At each pole a whole row falls on one point, so one triangle of every quad there would
      // have no area and is left out. With the defaults 720 triangles remain of 768.
      if (i != 0) m->indices.insert(m->indices.end(), {idx(i, j), idx(i, j + 1), idx(i + 1, j + 1)});
      if (i != rings - 1) m->indices.insert(m->indices.end(), {idx(i, j), idx(i + 1, j + 1), idx(i + 1, j)});
    }
  OrientOutwards(*m, glm::vec3(0.f));
  Finish(*m, "sphere");
  return m;
}

std::shared_ptr<Mesh> Mesh::Plane() {
  auto m = std::make_shared<Mesh>();
  m->positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  m->normals.assign(4, glm::vec3(0, 1, 0));
  m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 1, 2, 0, 2, 3};
  // The reference point sits below the plane because one at the origin would give a dot product of
  // zero. The first triangle's cross product is (0, -100, 0), so its corners are swapped and it
  // faces +Y.
  OrientOutwards(*m, glm::vec3(0, -1, 0));
  Finish(*m, "plane");
  return m;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  auto m = std::make_shared<Mesh>();
  m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  m->normals.assign(4, glm::vec3(0, 0, -1));
  m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 1, 2, 0, 2, 3};
  // A reference point on the +Z side makes both triangles face -Z, in line with the normals above.
  OrientOutwards(*m, glm::vec3(0, 0, 1));
  Finish(*m, "quad");
  return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
  auto m = std::make_shared<Mesh>();
  const float pi = 3.14159265358979f;
  // Appends one ring of segments + 1 vertices and returns the index of its first. Sides and caps
  // use separate rings because their normals differ at the rim.
  auto ring = [&](float y, bool side, const glm::vec3& capNormal) {
    auto base = static_cast<std::uint32_t>(m->positions.size());
    for (int j = 0; j <= segments; ++j) {
      float ph = 2.f * pi * static_cast<float>(j) / static_cast<float>(segments);
      glm::vec3 d(std::cos(ph), 0.f, std::sin(ph));
      m->positions.push_back(d * 0.5f + glm::vec3(0, y, 0));
      m->normals.push_back(side ? d : capNormal);
      m->uvs.emplace_back(static_cast<float>(j) / segments, y + 0.5f);
    }
    return base;
  };
  auto bottom = ring(-0.5f, true, {}), top = ring(0.5f, true, {});
  for (int j = 0; j < segments; ++j) {
    auto a = bottom + j, b = bottom + j + 1, c = top + j + 1, d = top + j;
    m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
  }
  OrientOutwards(*m, glm::vec3(0.f));  // sides only so far: their centroids lie off the axis
  for (float y : {-0.5f, 0.5f}) {
    glm::vec3 n(0, y > 0 ? 1.f : -1.f, 0);
    auto r = ring(y, false, n);
    auto centre = static_cast<std::uint32_t>(m->positions.size());
    m->positions.emplace_back(0, y, 0);
    m->normals.push_back(n);
    m->uvs.emplace_back(0.5f, 0.5f);
    auto first = m->indices.size();
    for (int j = 0; j < segments; ++j) m->indices.insert(m->indices.end(), {centre, r + j, r + j + 1});
    // Starts at `first` so that only this cap's triangles are compared with its normal.
    for (std::size_t t = first; t < m->indices.size(); t += 3) {
      auto& p = m->positions;
      glm::vec3 nn = glm::cross(p[m->indices[t + 1]] - p[m->indices[t]], p[m->indices[t + 2]] - p[m->indices[t]]);
      if (glm::dot(nn, n) < 0.f) std::swap(m->indices[t + 1], m->indices[t + 2]);
    }
  }
  Finish(*m, "cylinder");
  return m;
}

// The lock is held while building, so threads asking for the same name at once get the same mesh.
// Callers share that instance, and editing it changes it for all of them; call Cube() and the like
// directly for a private copy. Unknown names are not cached.
std::shared_ptr<Mesh> Mesh::Primitive(const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  if (name == "cube") m = Cube();
  else if (name == "sphere") m = Sphere();
  else if (name == "plane") m = Plane();
  else if (name == "cylinder") m = Cylinder();
  else if (name == "quad") m = Quad();
  if (m) cache[name] = m;
  return m;
}

}  // namespace rb
