// VOX version 150: "VOX " 150, then MAIN holding SIZE, XYZI and RGBA.
#include <fstream>

#include "tools/modelgen/ModelGen.h"

namespace rb::modelgen {
namespace {

// Serialises a model into nested VOX chunks and writes them to disk. EncodeVox gathers the filled
// voxels first, because a chunk header states its size ahead of its content, then appends the
// chunks through small helpers that write integers lowest byte first. WriteVox encodes before it
// opens a file, so a model of unusable size fails without touching the disk.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}
void Put4(std::vector<uint8_t>& out, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
  out.push_back(d);
}
void PutChunkHeader(std::vector<uint8_t>& out, const char* id, size_t content, size_t children) {
  PutId(out, id);
  Put32(out, static_cast<uint32_t>(content));
  Put32(out, static_cast<uint32_t>(children));
}

}  // namespace

std::vector<uint8_t> EncodeVox(const Model& m) {
  // Coordinates are stored in one byte each, 0 to 255, so 256 is the longest axis that fits.
  if (m.sx < 1 || m.sy < 1 || m.sz < 1 || m.sx > kMaxAxis || m.sy > kMaxAxis || m.sz > kMaxAxis)
    throw ModelError(m.name + ": model size out of range for VOX");
  std::vector<uint8_t> xyzi;
  uint32_t count = 0;
  for (int z = 0; z < m.sz; ++z)
    for (int y = 0; y < m.sy; ++y)
      for (int x = 0; x < m.sx; ++x)
        if (uint8_t c = m.At(x, y, z)) {
          Put4(xyzi, uint8_t(x), uint8_t(y), uint8_t(z), c);
          ++count;
        }
  // Each chunk starts with 12 bytes: id, content size, children size. With 2 voxels XYZI takes 12
  // + 4 + 8 = 24 bytes, and MAIN's children come to 24 + 24 + 1036 = 1084.
  const size_t sizeChunk = 12 + 12, xyziChunk = 12 + 4 + xyzi.size(), rgbaChunk = 12 + 256 * 4;
  std::vector<uint8_t> out;
  out.reserve(8 + 12 + sizeChunk + xyziChunk + rgbaChunk);
  PutId(out, "VOX ");
  Put32(out, 150);
  PutChunkHeader(out, "MAIN", 0, sizeChunk + xyziChunk + rgbaChunk);
  PutChunkHeader(out, "SIZE", 12, 0);
  Put32(out, static_cast<uint32_t>(m.sx));
  Put32(out, static_cast<uint32_t>(m.sy));
  Put32(out, static_cast<uint32_t>(m.sz));
  PutChunkHeader(out, "XYZI", 4 + xyzi.size(), 0);
  Put32(out, count);
  out.insert(out.end(), xyzi.begin(), xyzi.end());
  PutChunkHeader(out, "RGBA", 256 * 4, 0);
  for (int i = 0; i < 256; ++i) {
    // Entry i is the colour of index i + 1; unused entries are opaque black, the last is unused.
    Rgba c = i < m.colorCount ? m.palette[static_cast<size_t>(i)] : Rgba{0, 0, 0, 255};
    Put4(out, c.r, c.g, c.b, c.a);
  }
  return out;
}

void WriteVox(const Model& m, const std::string& path) {
  auto bytes = EncodeVox(m);
  std::string tmp = path + ".tmp";
  {
    // The bytes go to a temporary name beside the target first, so a write error caught here
    // leaves an existing file at path as it was. The inner scope closes the stream before the
    // rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw ModelError(path + ": cannot write file");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw ModelError(path + ": write failed");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw ModelError(path + ": cannot replace file");
}

}  // namespace rb::modelgen
