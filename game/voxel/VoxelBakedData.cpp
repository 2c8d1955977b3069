/*
 * Turns a voxel grid into a baked asset and moves that asset to and from a checksummed byte
 * stream. Baking meshes the grid once, so loading only has to copy arrays. SerializeBakedModel and
 * ParseBakedModel must agree on field order and widths, so they change together, along with the
 * version number. Loading runs from the registered loader through ReadBakedModel to
 * ParseBakedModel, which checks counts and indices as it goes. Numbers are stored in the machine's
 * own byte order.
 */
#include "game/voxel/VoxelBakedData.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "game/voxel/VoxelMesher.h"

namespace rb {

RB_ASSET_KIND(VoxelBakedData);

// Normals, bounds and the index format are not kept, because GetMesh derives them again from these
// four arrays.
void SerializedMeshData::Init(const VoxelMesh& mesh) {
  vertices = mesh.positions;
  triangles.assign(mesh.indices.begin(), mesh.indices.end());
  colors = mesh.colors;
  uvs = mesh.uvs;
}

VoxelMesh SerializedMeshData::GetMesh() const {
  // Colours and uvs run parallel to the vertices. The arrays are public, so their lengths are
  // checked here even though ParseBakedModel reads all three with one count.
  if (colors.size() != vertices.size() || uvs.size() != vertices.size())
    throw std::runtime_error("baked mesh has " + std::to_string(vertices.size()) + " vertices but " +
                             std::to_string(colors.size()) + " colours and " + std::to_string(uvs.size()) + " uvs");
  if (triangles.size() % 3 != 0) throw std::runtime_error("baked mesh index count is not a multiple of 3");
  VoxelMesh m;
  m.index32 = false;
  // Exactly 65536 vertices still fit, since the highest index is then 65535.
  if (vertices.size() > kMax16BitVertices) {
    Log::Warning("baked mesh has ", vertices.size(), " vertices, more than 16-bit indices address; using 32-bit indices");
    m.index32 = true;
  }
  m.positions = vertices;
  m.indices.reserve(triangles.size());
  for (std::int32_t t : triangles) {
    if (t < 0 || std::size_t(t) >= vertices.size())
      throw std::runtime_error("baked mesh index " + std::to_string(t) + " is outside its " +
                               std::to_string(vertices.size()) + " vertices");
    m.indices.push_back(std::uint32_t(t));
  }
  m.colors = colors;
  m.uvs = uvs;
  m.RecalculateBounds();
  m.RecalculateNormals();
  return m;
}

VoxelBakedData BakeVoxelData(const VoxelData& data) {
  VoxelBakedData b;
  b.modelSize = data.Size;
  b.blocks = data.Blocks;
  // Meshing runs on the calling thread. A large model may get 32-bit indices here, but that choice
  // is not stored; GetMesh makes it again from the vertex count.
  auto quads = GreedyMesh(OptimizedVoxelData(data.Size, data.Blocks), false);
  b.safeMesh.Init(BuildMesh(quads.data(), quads.size(), false));
  return b;
}

namespace {

constexpr char kMagic[4] = {'R', 'B', 'V', 'M'};
// 16,777,216 cells, so a 256x256x256 model is just accepted.
constexpr std::uint64_t kMaxCells = 1u << 24;
constexpr std::size_t kEntryBytes = 20;  // 4 floats + active byte + 3 padding

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ull;
// Version 1 files were checked from a basis one digit short of the standard one.
constexpr std::uint64_t kFnvBasisVersion1 = 1469598103934665603ull;

// The xor comes before the multiply, and the product wraps modulo 2^64 as part of the hash;
// changing either makes existing files fail their check.
std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n, std::uint64_t basis = kFnvOffsetBasis) {
  std::uint64_t h = basis;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

class Writer {
 public:
  // Appends the raw bytes of v, so the argument's type sets the field width in the file. Callers
  // cast explicitly for that reason.
  template <class T>
  void Put(const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
  }
  void PutBytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  std::vector<std::uint8_t> out;
};

// Borrows both the bytes and the file name, which must outlive it. The position is public because
// ParseBakedModel also advances it by hand after a Need call; it must never pass the end.
class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n, const std::string& file) : d_(d), n_(n), file_(file) {}
  [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
    throw AssetError(file_, "byte " + std::to_string(at), what);
  }
  void Need(std::uint64_t bytes, const char* what) const {
    // Comparing with the remainder avoids an overflowing sum. With 40 bytes and the position at
    // 36, asking for 8 fails because only 4 remain.
    if (bytes > n_ - pos) Fail(pos, std::string("file ends inside ") + what);
  }
  template <class T>
  T Get(const char* what) {
    Need(sizeof(T), what);
    T v;
    // Copied rather than cast, because an odd number of 2-byte cell indices leaves later fields
    // off a 4-byte boundary.
    std::memcpy(&v, d_ + pos, sizeof(T));
    pos += sizeof(T);
    return v;
  }
  template <class T>
  void GetArray(std::vector<T>& v, std::uint64_t count, const char* what) {
    // Checked before the resize, so a damaged count fails here instead of causing a huge
    // allocation.
    Need(count * sizeof(T), what);
    v.resize(std::size_t(count));
    if (count == 0) return;  // an empty vector has no storage to copy into
    std::memcpy(static_cast<void*>(v.data()), d_ + pos, std::size_t(count) * sizeof(T));
    pos += std::size_t(count) * sizeof(T);
  }
  std::size_t pos = 0;

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  const std::string& file_;
};

}  // namespace

std::vector<std::uint8_t> SerializeBakedModel(const VoxelBakedData& data) {
  Writer w;
  w.PutBytes(kMagic, 4);
  w.Put(kBakedModelVersion);
  w.Put(std::int32_t(data.modelSize.x));
  w.Put(std::int32_t(data.modelSize.y));
  w.Put(std::int32_t(data.modelSize.z));
  // Distinct voxels, then one table index per cell: models use few colours.
  std::vector<Voxel> table;
  // The active flag is part of the key, so cells of one colour that differ in it get separate
  // entries.
  std::map<std::tuple<float, float, float, float, bool>, std::uint32_t> lookup;
  std::vector<std::uint32_t> cellIndex(data.blocks.size());
  for (std::size_t i = 0; i < data.blocks.size(); ++i) {
    const Voxel& v = data.blocks[i];
    auto key = std::make_tuple(v.color.r, v.color.g, v.color.b, v.color.a, v.active);
    // A new key gets the table's size before the push, which is the index it is about to occupy.
    // Cells A, B, A give the table A, B and the indices 0, 1, 0.
    auto [it, added] = lookup.emplace(key, std::uint32_t(table.size()));
    if (added) table.push_back(v);
    cellIndex[i] = it->second;
  }
  w.Put(std::uint32_t(table.size()));
  for (const Voxel& v : table) {
    w.PutBytes(&v.color[0], 16);
    std::uint8_t flags[4] = {std::uint8_t(v.active ? 1 : 0), 0, 0, 0};
    w.PutBytes(flags, 4);
  }
  // The width is not written to the file; the reader derives it from the table size with the same
  // threshold. At 65536 entries the last index is 65535, which still fits two bytes.
  const bool wide = table.size() > 65536;
  for (std::uint32_t c : cellIndex) {
    if (wide) w.Put(c);
    else w.Put(std::uint16_t(c));
  }
  const auto& m = data.safeMesh;
  // This one count also covers the colours and uvs, so all three arrays must have equal length.
  w.Put(std::uint32_t(m.vertices.size()));
  w.PutBytes(m.vertices.data(), m.vertices.size() * sizeof(glm::vec3));
  w.PutBytes(m.colors.data(), m.colors.size() * sizeof(glm::vec4));
  w.PutBytes(m.uvs.data(), m.uvs.size() * sizeof(glm::vec2));
  w.Put(std::uint32_t(m.triangles.size()));
  w.PutBytes(m.triangles.data(), m.triangles.size() * sizeof(std::int32_t));
  // The hash is computed before Put appends it, so it covers everything up to but not including
  // itself.
  w.Put(Fnv1a(w.out.data(), w.out.size()));
  return std::move(w.out);
}

// Fills out while reading and sets modelSize last, so after a throw it can hold a mix of old and
// new data. ReadBakedModel parses into a fresh object and drops it on failure.
void ParseBakedModel(const std::uint8_t* bytes, std::size_t size, const std::string& fileName, VoxelBakedData& out) {
  Reader r(bytes, size, fileName);
  if (size < 4 || std::memcmp(bytes, kMagic, 4) != 0) r.Fail(0, "not a baked voxel model (bad magic)");
  r.pos = 4;
  auto version = r.Get<std::uint32_t>("the header");
  if (version != kBakedModelVersion && version != 1)
    r.Fail(4, "unsupported baked model version " + std::to_string(version) + " (this build reads 1 to " +
                  std::to_string(kBakedModelVersion) + ")");
  // The checksum first: a damaged body is reported as such rather than as whatever it decodes to.
  if (size < 8 + 12 + 4 + 8) r.Fail(size, "file is too short for a baked model");
  std::uint64_t stored;
  std::memcpy(&stored, bytes + size - 8, 8);
  if (Fnv1a(bytes, size - 8, version == 1 ? kFnvBasisVersion1 : kFnvOffsetBasis) != stored) r.Fail(size - 8, "checksum mismatch: the file is damaged");
  const std::size_t sizeAt = r.pos;
  glm::ivec3 s;
  for (int a = 0; a < 3; ++a) s[a] = r.Get<std::int32_t>("the model size");
  if (s.x < 1 || s.y < 1 || s.z < 1 || std::uint64_t(s.x) * std::uint64_t(s.y) * std::uint64_t(s.z) > kMaxCells)
    r.Fail(sizeAt, "model size " + std::to_string(s.x) + "x" + std::to_string(s.y) + "x" + std::to_string(s.z) +
                       " is empty or too large");
  const std::size_t cells = std::size_t(s.x) * s.y * s.z;
  const std::size_t tableAt = r.pos;
  auto tableCount = r.Get<std::uint32_t>("the voxel table size");
  // Each entry was added for some cell, so a table can't outnumber the cells.
  if (tableCount == 0 || tableCount > cells) r.Fail(tableAt, "voxel table of " + std::to_string(tableCount) + " entries");
  // One check for the whole table, made before allocating it, lets the loop copy entries without
  // further checks.
  r.Need(std::uint64_t(tableCount) * kEntryBytes, "the voxel table");
  std::vector<Voxel> table(tableCount);
  for (auto& v : table) {
    std::memcpy(&v.color[0], bytes + r.pos, 16);
    std::uint8_t flag = bytes[r.pos + 16];
    if (flag > 1) r.Fail(r.pos + 16, "voxel flag " + std::to_string(flag) + " is not 0 or 1");
    v.active = flag == 1;
    r.pos += kEntryBytes;
  }
  const bool wide = tableCount > 65536;
  r.Need(std::uint64_t(cells) * (wide ? 4 : 2), "the cells");
  out.blocks.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    std::uint32_t idx = 0;
    if (wide) {
      std::memcpy(&idx, bytes + r.pos, 4);
      r.pos += 4;
    } else {
      std::uint16_t i16;
      std::memcpy(&i16, bytes + r.pos, 2);
      idx = i16;
      r.pos += 2;
    }
    // The position has already moved past the index, so the error steps back to where it starts.
    if (idx >= tableCount) r.Fail(r.pos - (wide ? 4 : 2), "cell " + std::to_string(i) + " names voxel table entry " +
                                                              std::to_string(idx) + " of " + std::to_string(tableCount));
    out.blocks[i] = table[idx];
  }
  auto& m = out.safeMesh;
  const std::size_t vcAt = r.pos;
  auto vc = r.Get<std::uint32_t>("the vertex count");
  // BuildMesh emits four vertices per quad.
  if (vc % 4 != 0) r.Fail(vcAt, "vertex count " + std::to_string(vc) + " is not a whole number of quads");
  r.GetArray(m.vertices, vc, "the vertices");
  r.GetArray(m.colors, vc, "the vertex colours");
  r.GetArray(m.uvs, vc, "the uvs");
  const std::size_t icAt = r.pos;
  auto ic = r.Get<std::uint32_t>("the index count");
  if (ic % 3 != 0) r.Fail(icAt, "index count " + std::to_string(ic) + " is not a multiple of 3");
  const std::size_t indicesAt = r.pos;
  r.GetArray(m.triangles, ic, "the triangles");
  for (std::size_t i = 0; i < m.triangles.size(); ++i)
    if (m.triangles[i] < 0 || std::uint32_t(m.triangles[i]) >= vc)
      r.Fail(indicesAt + 4 * i, "triangle index " + std::to_string(m.triangles[i]) + " is outside the " +
                                    std::to_string(vc) + " vertices");
  if (r.pos + 8 != size) r.Fail(r.pos, std::to_string(size - 8 - r.pos) + " unexpected bytes before the checksum");
  out.modelSize = s;
}

void WriteBakedModel(const std::string& path, const VoxelBakedData& data) {
  auto bytes = SerializeBakedModel(data);
  // Whole or not at all: a reader never sees half a model.
  std::string err;
  if (!WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &err))
    throw std::runtime_error(path + ": " + err);
}

std::shared_ptr<VoxelBakedData> ReadBakedModel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path, "", "cannot open the file");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto d = std::make_shared<VoxelBakedData>();
  ParseBakedModel(bytes.data(), bytes.size(), path, *d);
  return d;
}

namespace {
// The constant exists for its initializer, which registers the loader during static
// initialization.
const bool kRbmLoader = [] {
  AssetDatabase::RegisterLoader(".rbm", [](const std::string& full, const std::string& rel) -> std::shared_ptr<Asset> {
    auto d = ReadBakedModel(full);  // errors name the file and the byte offset
    // ReadBakedModel sees only the full path, so the relative one is recorded here.
    d->assetPath = rel;
    return d;
  });
  return true;
}();
}  // namespace

}  // namespace rb
