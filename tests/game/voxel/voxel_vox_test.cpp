// The VOX reader against the shared sample files and their manifest, and against damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include "TestData.h"
#include "engine/assets/AssetError.h"
#include "game/voxel/VoxReader.h"

using namespace rb;

namespace {

std::string VoxDir() { return rbtest::SharedDir() + "/testdata/vox"; }

// A path that cannot be opened gives an empty vector, not an error, so the caller has to check the
// size before it uses the bytes.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  // getline yields nothing after a trailing separator, so "a\t" would come back as one field. The
  // extra empty string makes it two, which keeps a row with an empty last column as long as the
  // header. An empty input gives no fields at all.
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

// Small VOX files written in the test: chunks appended to MAIN.
struct VoxBuilder {
  // Finished chunks in call order, without the MAIN header that Bytes() puts in front. Bytes()
  // leaves them in place, so one builder can give several files and take more chunks in between.
  std::vector<std::uint8_t> children;
  // Appends the value low byte first. The cast to unsigned keeps the shifts free of sign
  // extension.
  void I32(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
  }
  // Writes a 12-byte header (id, content size, children size 0) and then the content. Exactly four
  // characters of the id are copied, without a terminator.
  void Chunk(const char* id, const std::vector<std::uint8_t>& content) {
    children.insert(children.end(), id, id + 4);
    I32(children, std::int32_t(content.size()));
    I32(children, 0);
    children.insert(children.end(), content.begin(), content.end());
  }
  void Size(int x, int y, int z) {
    std::vector<std::uint8_t> c;
    I32(c, x);
    I32(c, y);
    I32(c, z);
    Chunk("SIZE", c);
  }
  // A countOverride of 0 or more is written in place of the real voxel count, while the chunk size
  // still follows the real list, so the two can be made to disagree.
  void Xyzi(const std::vector<std::array<std::uint8_t, 4>>& v, int countOverride = -1) {
    std::vector<std::uint8_t> c;
    I32(c, countOverride >= 0 ? countOverride : int(v.size()));
    for (auto& e : v) c.insert(c.end(), e.begin(), e.end());
    Chunk("XYZI", c);
  }
  // The magic is at byte 0, the version at 4, MAIN at 8 and the first child at 20. A SIZE chunk
  // takes 12 + 12 bytes, so an XYZI chunk right behind it starts at 44; the damage cases expect
  // these offsets in the messages.
  std::vector<std::uint8_t> Bytes(int version = 150) {
    std::vector<std::uint8_t> b = {'V', 'O', 'X', ' '};
    I32(b, version);
    b.insert(b.end(), {'M', 'A', 'I', 'N'});
    I32(b, 0);
    I32(b, std::int32_t(children.size()));
    b.insert(b.end(), children.begin(), children.end());
    return b;
  }
};

// Returns an empty string when the bytes are accepted. Only AssetError is caught, so an exception
// of another type leaves the helper and fails the test.
std::string ErrorOf(const std::vector<std::uint8_t>& bytes, const std::string& name = "bad.vox") {
  try {
    ParseVox(bytes.data(), bytes.size(), name);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(VoxReader, ReadsEverySampleFileAsTheManifestSays) {
  RBTEST_NEEDS_SHARED_DATA();
  std::ifstream manifest(VoxDir() + "/MANIFEST.tsv");
  ASSERT_TRUE(manifest) << "missing " << VoxDir() << "/MANIFEST.tsv";
  std::string line;
  std::getline(manifest, line);
  auto header = Split(line, '\t');
  // Looks columns up by name, so their order in the manifest does not matter. An unknown name
  // records a failure and falls back to column 0, which keeps the later indexing in range.
  auto col = [&](const char* name) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    ADD_FAILURE() << "manifest has no column " << name;
    return std::size_t(0);
  };
  int files = 0;
  while (std::getline(manifest, line)) {
    if (line.empty()) continue;
    auto f = Split(line, '\t');
    // Must stop the test on a short row, because col() returns header positions that are then used
    // to index f.
    ASSERT_EQ(f.size(), header.size()) << line;
    const std::string name = f[col("file")];
    SCOPED_TRACE(name);
    ++files;
    VoxFile vox = ReadVoxFile(VoxDir() + "/" + name);
    EXPECT_EQ(vox.version, std::stoi(f[col("version")]));
    ASSERT_EQ(vox.models.size(), std::size_t(std::stoi(f[col("models")])));
    // A "-" marks a value the manifest does not give, and the check is skipped. Otherwise there is
    // one entry per model, separated by semicolons, in the form 4x5x6:120 for size and voxel
    // count.
    if (f[col("model_sizes_and_voxels")] != "-") {
      auto entries = Split(f[col("model_sizes_and_voxels")], ';');
      ASSERT_EQ(entries.size(), vox.models.size());
      for (std::size_t m = 0; m < entries.size(); ++m) {
        const auto& mod = vox.models[m];
        std::string expect = std::to_string(mod.size.x) + "x" + std::to_string(mod.size.y) + "x" +
                             std::to_string(mod.size.z) + ":" + std::to_string(mod.voxels.size());
        EXPECT_EQ(expect, entries[m]) << "model " << m;
        // Every model converts, with one cell per listed voxel.
        VoxelData d = VoxToVoxelData::GenerateVoxelData(ToModelInput(vox, int(m)));
        std::size_t active = 0;
        for (auto& b : d.Blocks) active += b.active;
        EXPECT_EQ(active, mod.voxels.size()) << "model " << m;
      }
    }
    EXPECT_EQ(vox.ownPalette, f[col("own_palette")] == "yes");
    if (f[col("palette_equals_default")] != "-") {
      bool same = true;
      // Index 0 is left out of the comparison; entries 1 to 255 decide.
      for (int c = 1; c < 256; ++c) same &= vox.palette[std::size_t(c)] == DefaultVoxPalette()[std::size_t(c)];
      EXPECT_EQ(same, f[col("palette_equals_default")] == "yes");
    }
    // Distinct indices over all models together, so a colour shared by two models counts once.
    std::set<int> used;
    for (auto& m : vox.models)
      for (auto& v : m.voxels) used.insert(v.colorIndex);
    EXPECT_EQ(int(used.size()), std::stoi(f[col("colors_used")]));
    if (f[col("first_voxel_model0")] != "-") {
      const VoxVoxel& v = vox.models[0].voxels[0];
      std::string got = std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " " +
                        std::to_string(v.colorIndex);
      EXPECT_EQ(got, f[col("first_voxel_model0")]);
      Color32 c = vox.palette[v.colorIndex];
      // Eight hex digits and the terminator.
      char hex[9];
      std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
      EXPECT_EQ(std::string(hex), f[col("first_voxel_rgba")]);
    }
    // Uses find so that an id the file does not contain counts as 0 without being added to the
    // map.
    auto count = [&](const std::string& id) {
      auto it = vox.chunkCounts.find(id);
      return it == vox.chunkCounts.end() ? 0 : it->second;
    };
    for (const char* id : {"nTRN", "nGRP", "nSHP", "LAYR", "MATL"})
      EXPECT_EQ(count(id), std::stoi(f[col(id)])) << id;
    if (f[col("other_chunks")] != "-")
      for (auto& kv : Split(f[col("other_chunks")], ',')) {
        auto eq = kv.find('=');
        EXPECT_EQ(count(kv.substr(0, eq)), std::stoi(kv.substr(eq + 1))) << kv;
      }
  }
  // Guards against a shortened manifest: without it, a file with only a header line would pass
  // with nothing checked.
  EXPECT_EQ(files, 18);
}

TEST(VoxReader, DefaultPaletteIsIndexedDirectly) {
  const auto& p = DefaultVoxPalette();
  EXPECT_EQ(p[0], (Color32{0, 0, 0, 0}));
  EXPECT_EQ(p[1], (Color32{255, 255, 255, 255}));
  EXPECT_EQ(p[9], (Color32{255, 204, 153, 255}));
  // Entries 215 and 216 change from dark blue to bright red, so a table shifted by one place would
  // show up here.
  EXPECT_EQ(p[215], (Color32{0, 0, 0x33, 255}));
  EXPECT_EQ(p[216], (Color32{0xee, 0, 0, 255}));
  EXPECT_EQ(p[255], (Color32{0x11, 0x11, 0x11, 255}));

  VoxBuilder b;  // without an RGBA chunk
  b.Size(2, 1, 1);
  b.Xyzi({{{0, 0, 0, 9}}, {{1, 0, 0, 216}}});
  // Version 200 has to be read as well as the default 150; the damage cases use 151 as an unknown
  // one.
  auto bytes = b.Bytes(200);
  VoxFile f = ParseVox(bytes.data(), bytes.size(), "mem.vox");
  EXPECT_FALSE(f.ownPalette);
  EXPECT_EQ(f.Color255(9), glm::vec4(255, 204, 153, 255));

  // With one, index c is chunk entry c - 1.
  std::vector<std::uint8_t> rgba(1024, 0);
  // Each entry takes four bytes, so byte 32 is the red value of entry 8.
  rgba[8 * 4] = 77;  // entry 8 -> colour index 9
  b.Chunk("RGBA", rgba);
  bytes = b.Bytes();
  f = ParseVox(bytes.data(), bytes.size(), "mem.vox");
  EXPECT_TRUE(f.ownPalette);
  EXPECT_EQ(f.palette[9].r, 77);
}

TEST(VoxReader, DamagedFilesNameFileChunkAndOffset) {
  auto model = [](VoxBuilder& b) {
    b.Size(2, 2, 2);
    b.Xyzi({{{0, 0, 0, 1}}, {{1, 1, 1, 2}}});
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Every one of these texts must occur in the error message, in any order.
    std::vector<std::string> mentions;
  };
  std::vector<Case> cases;
  {
    VoxBuilder b;
    model(b);
    auto bytes = b.Bytes();
    bytes[0] = 'X';
    cases.push_back({"wrong magic", bytes, {"header at byte 0", "magic"}});
    bytes = b.Bytes(151);
    cases.push_back({"unknown version", bytes, {"byte 4", "151"}});
    bytes = b.Bytes();
    // The byte lies after the children that MAIN announces, so the declared sizes no longer match
    // the file length.
    bytes.push_back(0);
    cases.push_back({"trailing byte", bytes, {"chunk MAIN at byte 8", "do not add up"}});
  }
  {
    VoxBuilder b;
    b.Size(2, 2, 2);
    // Valid coordinates in a model of size 2 are 0 and 1, so z = 2 is the first one outside.
    b.Xyzi({{{0, 0, 2, 1}}});
    cases.push_back({"voxel outside its model", b.Bytes(), {"chunk XYZI at byte 44", "outside the model size 2x2x2"}});
  }
  {
    VoxBuilder b;
    b.Size(0, 2, 2);
    b.Xyzi({});
    cases.push_back({"zero size", b.Bytes(), {"chunk SIZE at byte 20", "outside 1..256"}});
  }
  {
    VoxBuilder b;
    b.Size(4, 100000, 2);
    b.Xyzi({});
    cases.push_back({"absurd size", b.Bytes(), {"chunk SIZE at byte 20"}});
  }
  {
    VoxBuilder b;
    b.Size(2, 2, 2);
    // Announces five voxels but holds the four bytes of one.
    b.Xyzi({{{0, 0, 0, 1}}}, 5);
    cases.push_back({"count does not match", b.Bytes(), {"chunk XYZI at byte 44", "voxel count 5"}});
  }
  {
    VoxBuilder b;
    b.Size(2, 2, 2);
    cases.push_back({"SIZE without XYZI", b.Bytes(), {"chunk SIZE at byte 20", "XYZI"}});
  }
  {
    VoxBuilder b;
    model(b);
    b.Chunk("PACK", {3, 0, 0, 0});
    cases.push_back({"PACK disagrees", b.Bytes(), {"chunk PACK", "announces 3 models"}});
  }
  {
    VoxBuilder b;
    model(b);
    b.Chunk("nTRN", std::vector<std::uint8_t>(10));
    auto bytes = b.Bytes();
    // Counted back from the end there are 10 content bytes and then the 4-byte children size, so
    // this is the low byte of that field. It becomes 64 with no bytes left to hold children, while
    // the size in MAIN still fits the file.
    bytes[bytes.size() - 14] = 0x40;  // nTRN content size now runs past the end
    cases.push_back({"chunk past the end", bytes, {"chunk nTRN at byte", "runs past the end"}});
  }
  for (auto& c : cases) {
    std::string err = ErrorOf(c.bytes, "damaged.vox");
    // rfind with position 0 tests for a prefix. An accepted file gives an empty message and fails
    // here too.
    EXPECT_EQ(err.rfind("damaged.vox: ", 0), 0u) << c.name << ": " << err;
    for (auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.name << ": " << err;
  }
}

TEST(VoxReader, EveryTruncationAndByteFlipOfARealFileIsHandled) {
  RBTEST_NEEDS_SHARED_DATA();
  for (const char* name : {"chr_mayor.vox", "obj_candle.vox"}) {
    auto bytes = ReadBytes(VoxDir() + "/" + name);
    ASSERT_GT(bytes.size(), 100u) << name;
    // Starts at 0 bytes and stops one short of the full length, since the whole file is valid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
      EXPECT_NE(ErrorOf(cut, name), "") << name << " cut to " << n << " bytes was accepted";
    }
    // A flipped byte either still reads (e.g. a colour changed) or is reported; it never crashes
    // and never yields a model that breaks its own size.
    std::mt19937 rng(3);
    // The generator has a fixed seed, so each run flips the same bits and a failure can be
    // repeated. Each round changes one bit in a fresh copy.
    for (int t = 0; t < 2000; ++t) {
      auto bad = bytes;
      bad[rng() % bad.size()] ^= std::uint8_t(1u << (rng() % 8));
      try {
        VoxFile f = ParseVox(bad.data(), bad.size(), name);
        for (auto& m : f.models)
          for (auto& v : m.voxels) ASSERT_TRUE(v.x < m.size.x && v.y < m.size.y && v.z < m.size.z);
      } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
      }
    }
  }
}

// Needs no shared data: the file is missing whether or not the sample directory is there.
TEST(VoxReader, MissingFileIsAnError) {
  EXPECT_THROW(ReadVoxFile(VoxDir() + "/no-such-file.vox"), AssetError);
}
