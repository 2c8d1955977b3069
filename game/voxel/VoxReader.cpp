/*
 * Turns the bytes of a VOX file into a checked VoxFile, and one of its models into a filled voxel
 * grid. ReadVoxFile loads the file and hands it to ParseVox, whose Parser walks the chunks once
 * and throws at the first fault. ToModelInput then resolves a model's colour indices through the
 * palette, and GenerateVoxelData drops the points into flat-indexed cells. Voxels keep their
 * indices until ToModelInput, so the palette may follow the models in the file. Parser borrows the
 * bytes and the file name, which must outlive it.
 */
#include "game/voxel/VoxReader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/assets/AssetError.h"

namespace rb {

namespace {

constexpr int kMaxAxis = 256;  // XYZI coordinates are bytes

std::array<Color32, 256> MakeDefaultPalette() {
  std::array<Color32, 256> p{};
  const std::uint8_t levels[6] = {0xff, 0xcc, 0x99, 0x66, 0x33, 0x00};
  // Steps through a 6x6x6 colour cube with the third channel fastest: i = 44 gives k = 43 and
  // level indices 1, 1, 1, so cc cc cc. The loop stops at 215, which leaves out the cube's last
  // colour, black.
  for (int i = 1; i <= 215; ++i) {
    int k = i - 1;
    p[i] = {levels[k / 36], levels[(k / 6) % 6], levels[k % 6], 0xff};
  }
  const std::uint8_t ramp[10] = {0xee, 0xdd, 0xbb, 0xaa, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  // Four ramps of ten fill 216 to 255 exactly: red, green, blue and grey, each from bright to
  // dark.
  for (int r = 0; r < 10; ++r) {
    p[216 + r] = {ramp[r], 0, 0, 0xff};
    p[226 + r] = {0, ramp[r], 0, 0xff};
    p[236 + r] = {0, 0, ramp[r], 0xff};
    p[246 + r] = {ramp[r], ramp[r], ramp[r], 0xff};
  }
  return p;
}

class Parser {
 public:
  Parser(const std::uint8_t* d, std::size_t n, const std::string& file) : d_(d), n_(n), file_(file) {}

  [[noreturn]] void Fail(std::size_t offset, const std::string& chunk, const std::string& what) const {
    std::string where = (chunk.empty() ? std::string("header") : "chunk " + chunk) + " at byte " + std::to_string(offset);
    throw AssetError(file_, where, what);
  }
  // The caller must have checked that four bytes exist at this offset; memcpy copes with unaligned
  // ones.
  std::int32_t I32(std::size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, d_ + at, 4);  // little-endian host assumed (checked below)
    return static_cast<std::int32_t>(v);
  }
  static std::string Id(const std::uint8_t* p) {
    std::string s(reinterpret_cast<const char*>(p), 4);
    // Unprintable bytes become '?' to keep error texts readable, so chunkCounts can merge two such
    // ids under one key.
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    return s;
  }

  VoxFile Run() {
    static_assert(std::endian::native == std::endian::little, "the VOX reader assumes a little-endian host");
    VoxFile f;
    // Comes first so that an empty input fails before d_ is read.
    if (n_ < 8) Fail(0, "", "file is " + std::to_string(n_) + " bytes, too short for a VOX header");
    if (std::memcmp(d_, "VOX ", 4) != 0) Fail(0, "", "not a VOX file (magic is \"" + Id(d_) + "\", expected \"VOX \")");
    f.version = I32(4);
    if (f.version != 150 && f.version != 200)
      Fail(4, "", "unsupported VOX version " + std::to_string(f.version) + " (150 and 200 are read)");
    if (n_ < 20) Fail(8, "MAIN", "file ends before the MAIN chunk header");
    std::string mainId = Id(d_ + 8);
    if (mainId != "MAIN") Fail(8, mainId, "expected the MAIN chunk");
    std::int32_t mainN = I32(12), mainM = I32(16);
    if (mainN < 0 || mainM < 0) Fail(8, "MAIN", "negative chunk size");
    // Summed in 64 bits because two sizes near 2^31 would overflow an int. Testing for equality
    // also rejects trailing bytes.
    if (std::uint64_t(20) + std::uint64_t(mainN) + std::uint64_t(mainM) != n_)
      Fail(8, "MAIN", "content " + std::to_string(mainN) + " + children " + std::to_string(mainM) +
                          " bytes do not add up to the file size " + std::to_string(n_));
    f.chunkCounts["MAIN"] = 1;
    std::size_t pos = 20 + std::size_t(mainN);
    // -1 means that no PACK chunk was seen; 0 is a real announcement of no models.
    int packCount = -1;
    std::size_t packOffset = 0;
    bool pendingSize = false;
    std::size_t sizeOffset = 0;
    glm::ivec3 pending{0};
    while (pos < n_) {
      if (n_ - pos < 12) Fail(pos, "", "truncated chunk header (" + std::to_string(n_ - pos) + " bytes left)");
      std::string id = Id(d_ + pos);
      std::int32_t cn = I32(pos + 4), cm = I32(pos + 8);
      if (cn < 0 || cm < 0) Fail(pos, id, "negative chunk size");
      // Child sizes count towards the end, so chunks nested inside this one are stepped over
      // rather than parsed. Each step advances by at least 12 bytes, which guarantees that the
      // loop ends.
      std::uint64_t end = std::uint64_t(pos) + 12 + std::uint64_t(cn) + std::uint64_t(cm);
      if (end > n_)
        Fail(pos, id, "chunk of " + std::to_string(cn) + " + " + std::to_string(cm) + " bytes runs past the end of the file");
      const std::size_t c = pos + 12;  // content
      f.chunkCounts[id]++;
      // A SIZE belongs to the chunk directly after it, so not even a skipped kind may stand
      // between them.
      if (pendingSize && id != "XYZI") Fail(pos, id, "SIZE at byte " + std::to_string(sizeOffset) + " is not followed by XYZI");
      if (id == "PACK") {
        if (cn != 4) Fail(pos, id, "content is " + std::to_string(cn) + " bytes, expected 4");
        packCount = I32(c);
        packOffset = pos;
        if (packCount < 0) Fail(pos, id, "negative model count");
      } else if (id == "SIZE") {
        if (cn != 12) Fail(pos, id, "content is " + std::to_string(cn) + " bytes, expected 12");
        pending = {I32(c), I32(c + 4), I32(c + 8)};
        for (int a = 0; a < 3; ++a)
          if (pending[a] < 1 || pending[a] > kMaxAxis)
            Fail(pos, id, "model size " + std::to_string(pending.x) + "x" + std::to_string(pending.y) + "x" +
                              std::to_string(pending.z) + " is outside 1..256 per axis");
        pendingSize = true;
        sizeOffset = pos;
      } else if (id == "XYZI") {
        if (!pendingSize) Fail(pos, id, "XYZI without a preceding SIZE");
        pendingSize = false;
        if (cn < 4) Fail(pos, id, "content is " + std::to_string(cn) + " bytes, too short for the voxel count");
        std::int32_t count = I32(c);
        // Four bytes for the count plus four per voxel: 3 voxels need a content of 16.
        if (count < 0 || std::uint64_t(count) * 4 + 4 != std::uint64_t(cn))
          Fail(pos, id, "voxel count " + std::to_string(count) + " does not match the content size " + std::to_string(cn));
        // Runs before the resize below, so a count beyond the number of cells allocates nothing.
        // Two voxels may still share a cell.
        if (std::uint64_t(count) > std::uint64_t(pending.x) * pending.y * pending.z)
          Fail(pos, id, "more voxels (" + std::to_string(count) + ") than the model has cells");
        VoxModel m;
        m.size = pending;
        m.voxels.resize(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i) {
          const std::uint8_t* v = d_ + c + 4 + std::size_t(i) * 4;
          VoxVoxel vx{v[0], v[1], v[2], v[3]};
          std::size_t at = c + 4 + std::size_t(i) * 4;
          if (vx.x >= pending.x || vx.y >= pending.y || vx.z >= pending.z)
            Fail(pos, id, "voxel " + std::to_string(i) + " (byte " + std::to_string(at) + ") at " + std::to_string(vx.x) +
                              " " + std::to_string(vx.y) + " " + std::to_string(vx.z) + " is outside the model size " +
                              std::to_string(pending.x) + "x" + std::to_string(pending.y) + "x" + std::to_string(pending.z));
          if (vx.colorIndex == 0)
            Fail(pos, id, "voxel " + std::to_string(i) + " (byte " + std::to_string(at) + ") has colour index 0 (empty)");
          m.voxels[std::size_t(i)] = vx;
        }
        f.models.push_back(std::move(m));
      } else if (id == "RGBA") {
        if (cn != 1024) Fail(pos, id, "content is " + std::to_string(cn) + " bytes, expected 1024");
        f.ownPalette = true;
        f.palette[0] = {};
        // Colour index i takes chunk entry i - 1: index 1 reads bytes 0 to 3 and index 255 reads
        // bytes 1016 to 1019, while the chunk's last entry is not used.
        for (int i = 1; i < 256; ++i) {
          const std::uint8_t* p = d_ + c + std::size_t(i - 1) * 4;
          f.palette[std::size_t(i)] = {p[0], p[1], p[2], p[3]};
        }
      }
      // Everything else (nTRN, nGRP, nSHP, LAYR, MATL, rOBJ, rCAM, NOTE, IMAP, render settings,
      // unknown ids) is skipped by its sizes.
      pos = std::size_t(end);
    }
    // A SIZE that is the last chunk never meets the check inside the loop.
    if (pendingSize) Fail(sizeOffset, "SIZE", "file ends before the XYZI of this model");
    if (packCount >= 0 && std::size_t(packCount) != f.models.size())
      Fail(packOffset, "PACK", "announces " + std::to_string(packCount) + " models, the file has " +
                                   std::to_string(f.models.size()));
    if (!f.ownPalette) f.palette = DefaultVoxPalette();
    return f;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  const std::string& file_;
};

}  // namespace

const std::array<Color32, 256>& DefaultVoxPalette() {
  static const std::array<Color32, 256> p = MakeDefaultPalette();
  return p;
}

glm::vec4 VoxFile::Color255(std::uint8_t colorIndex) const {
  Color32 c = palette[colorIndex];
  return glm::vec4(c.r, c.g, c.b, c.a);
}

VoxFile ParseVox(const std::uint8_t* data, std::size_t size, const std::string& fileName) {
  return Parser(data, size, fileName).Run();
}

VoxFile ReadVoxFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError(path, "", "cannot open the file");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw AssetError(path, "", "read error");
  return ParseVox(bytes.data(), bytes.size(), path);
}

// Copies one model and replaces its colour indices by palette colours; a bad modelIndex throws
// std::out_of_range rather than AssetError.
VoxModelInput ToModelInput(const VoxFile& file, int modelIndex) {
  if (modelIndex < 0 || std::size_t(modelIndex) >= file.models.size())
    throw std::out_of_range("model " + std::to_string(modelIndex) + " does not exist (the file has " +
                            std::to_string(file.models.size()) + ")");
  const VoxModel& m = file.models[std::size_t(modelIndex)];
  VoxModelInput in;
  in.size = glm::vec3(m.size);
  in.voxels.reserve(m.voxels.size());
  for (const auto& v : m.voxels) in.voxels.push_back({glm::vec3(v.x, v.y, v.z), file.Color255(v.colorIndex)});
  return in;
}

VoxelData VoxToVoxelData::GenerateVoxelData(const VoxModelInput& model) {
  glm::vec3 fs = glm::floor(model.size);
  // The negated comparison also rejects NaN, which fails each >= test. The limit of 2^24 keeps
  // flat indices within the integers a float holds exactly, which the float arithmetic below
  // relies on.
  if (!(fs.x >= 1 && fs.y >= 1 && fs.z >= 1) || fs.x * fs.y * fs.z > float(1 << 24))
    throw std::invalid_argument("model size must be at least 1 cell and below 2^24 cells per model");
  glm::ivec3 s(fs);
  VoxelData out;
  out.Size = s;
  out.Blocks.assign(std::size_t(s.x) * s.y * s.z, Voxel(glm::vec4(0), false));
  for (auto& b : out.Blocks) b = Voxel();  // colour (0, 0, 0, 1), inactive
  for (std::size_t i = 0; i < model.voxels.size(); ++i) {
    const glm::vec3 p = model.voxels[i].position;
    // Positions are tested before truncation, so -0.5 is accepted and lands in cell 0 while -1 is
    // rejected; on an axis of size 3, 2.9 lands in cell 2 and 3 is rejected.
    if (!(p.x > -1 && p.y > -1 && p.z > -1) || !(p.x < fs.x && p.y < fs.y && p.z < fs.z))
      throw std::invalid_argument("voxel " + std::to_string(i) + " at (" + std::to_string(p.x) + ", " +
                                  std::to_string(p.y) + ", " + std::to_string(p.z) + ") lies outside the model size");
    glm::ivec3 c(int(p.x), int(p.y), int(p.z));  // truncation toward zero
    // x runs fastest, then y, then z: size 3x4x5 and cell (2, 1, 3) give (3 * 4 + 1) * 3 + 2 = 41.
    float fi = (float(c.z) * float(s.y) + float(c.y)) * float(s.x) + float(c.x);
    out.Blocks[std::size_t(fi)] = Voxel(model.voxels[i].color, true);
  }
  return out;
}

}  // namespace rb
