// Baked model files: round trip, the safe mesh equals the mesher's mesh, damage is reported, and
// the asset database loads them by path.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "game/voxel/VoxReader.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/voxel/VoxelMesher.h"

using namespace rb;

namespace {

// Reads the .vox file from the shared test data and bakes the chosen model in memory. Tests that
// call this run RBTEST_NEEDS_SHARED_DATA first, because the file is read from that directory.
VoxelBakedData BakeSample(const char* file, int model = 0) {
  VoxFile f = ReadVoxFile(rbtest::SharedDir() + "/testdata/vox/" + file);
  return BakeVoxelData(VoxToVoxelData::GenerateVoxelData(ToModelInput(f, model)));
}

// An empty result means the bytes parsed; otherwise it is the AssetError's message. Any other
// exception type escapes and fails the calling test. Messages are expected to begin with the name
// passed here, m.rbm.
std::string ParseError(const std::vector<std::uint8_t>& bytes) {
  VoxelBakedData d;
  try {
    ParseBakedModel(bytes.data(), bytes.size(), "m.rbm", d);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(BakedModel, RoundTripKeepsGridAndSafeMesh) {
  RBTEST_NEEDS_SHARED_DATA();
  for (const char* file : {"chr_mayor.vox", "obj_house7.vox"}) {
    VoxelBakedData a = BakeSample(file);
    auto bytes = SerializeBakedModel(a);
    // Starts out default-constructed, so whatever matches below must have come from the bytes.
    VoxelBakedData b;
    ParseBakedModel(bytes.data(), bytes.size(), file, b);
    EXPECT_EQ(b.modelSize, a.modelSize) << file;
    EXPECT_TRUE(b.blocks == a.blocks) << file;
    EXPECT_EQ(b.safeMesh.vertices, a.safeMesh.vertices) << file;
    EXPECT_EQ(b.safeMesh.triangles, a.safeMesh.triangles) << file;
    EXPECT_EQ(b.safeMesh.colors, a.safeMesh.colors) << file;
    EXPECT_EQ(b.safeMesh.uvs, a.safeMesh.uvs) << file;
  }
}

TEST(BakedModel, SafeMeshIsTheMeshOfTheIntactGrid) {
  RBTEST_NEEDS_SHARED_DATA();
  VoxelBakedData baked = BakeSample("chr_mailman.vox");
  VoxelMesh shown = baked.safeMesh.GetMesh();
  // Meshes the baked voxels again and compares exactly, so a different order of vertices or
  // indices fails as well as a different shape.
  auto quads = GreedyMesh(baked.GetVoxelData(), false);
  VoxelMesh fresh = BuildMesh(quads.data(), quads.size(), false);
  EXPECT_FALSE(shown.index32);
  EXPECT_EQ(shown.positions, fresh.positions);
  EXPECT_EQ(shown.indices, fresh.indices);
  EXPECT_EQ(shown.colors, fresh.colors);
  EXPECT_EQ(shown.uvs, fresh.uvs);
  EXPECT_EQ(shown.normals, fresh.normals);
  EXPECT_EQ(shown.boundsMin, fresh.boundsMin);
  EXPECT_EQ(shown.boundsMax, fresh.boundsMax);
  // Two empty meshes would pass every comparison above.
  EXPECT_GT(shown.positions.size(), 0u);
}

// Each cut and each flip copies the buffer again, so the running time grows with the square of the
// file size; a large sample would make this slow.
TEST(BakedModel, EveryTruncationAndByteFlipIsReported) {
  RBTEST_NEEDS_SHARED_DATA();
  auto bytes = SerializeBakedModel(BakeSample("obj_candle.vox"));
  // Starts at zero bytes and stops one short of the full size, which would parse.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    EXPECT_NE(ParseError(cut), "") << "cut to " << n;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto bad = bytes;
    bad[i] ^= 0x10;
    std::string err = ParseError(bad);
    // rfind from position 0 matches only at the start of the message. A flip that parsed would
    // return an empty string and fail here too.
    EXPECT_EQ(err.rfind("m.rbm: byte ", 0), 0u) << "flip at " << i << ": " << err;
  }
  // These edits also invalidate the checksum, yet the specific message is expected: magic and
  // version must be reported ahead of it.
  auto badMagic = bytes;
  badMagic[1] = 'X';
  EXPECT_NE(ParseError(badMagic).find("bad magic"), std::string::npos);
  auto badVersion = bytes;
  badVersion[4] = 9;
  EXPECT_NE(ParseError(badVersion).find("version 9"), std::string::npos);
  auto flipped = bytes;
  flipped[40] ^= 1;
  EXPECT_NE(ParseError(flipped).find("checksum"), std::string::npos);
}

TEST(BakedModel, LoadsThroughTheAssetDatabase) {
  RBTEST_NEEDS_SHARED_DATA();
  std::string dir = rbtest::ScratchDir("baked-model");
  std::filesystem::create_directories(dir + "/models");
  WriteBakedModel(dir + "/models/mayor.rbm", BakeSample("chr_mayor.vox"));
  {
    std::ofstream broken(dir + "/models/broken.rbm", std::ios::binary);
    broken << "RBVM not really";
  }
  // The roots are shared by the whole process; this copy is put back at the end so later tests do
  // not look in the scratch directory.
  auto roots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  auto baked = AssetDatabase::Load<VoxelBakedData>("models/mayor.rbm");
  EXPECT_EQ(baked->modelSize, glm::ivec3(8, 6, 13));
  // The path as requested, without the root directory in front.
  EXPECT_EQ(baked->assetPath, "models/mayor.rbm");
  try {
    AssetDatabase::Load("models/broken.rbm");
    ADD_FAILURE() << "a broken baked model loaded";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.rbm"), std::string::npos) << e.what();
  }
  AssetDatabase::Clear();
  AssetDatabase::SetRoots(roots);
}

namespace {
// Xors each byte in before multiplying, wrapping modulo 2^64. With n = 0 it returns the basis
// unchanged. The basis is a parameter so that version 1 checksums can be computed too.
std::uint64_t StandardFnv1a64(const std::uint8_t* p, std::size_t n, std::uint64_t basis = 14695981039346656037ull) {
  std::uint64_t h = basis;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
}  // namespace

// A model whose voxels are all empty is a valid file with an empty mesh: its arrays read without
// touching memory that is not there, and its checksum is the standard FNV-1a an outside tool
// computes. Files of the first version, checked from the old basis, still read.
TEST(BakedModel, EmptyMeshStandardChecksumAndTheFirstVersionRead) {
  // Checks the helper against the published hash of "a" before it serves as the reference.
  ASSERT_EQ(StandardFnv1a64(reinterpret_cast<const std::uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
  VoxelData empty;
  empty.Size = {2, 3, 2};
  // One voxel per cell: 2 x 3 x 2 = 12.
  empty.Blocks.assign(12, Voxel{});
  VoxelBakedData baked = BakeVoxelData(empty);
  ASSERT_TRUE(baked.safeMesh.vertices.empty());
  auto bytes = SerializeBakedModel(baked);

  std::uint32_t version;
  // The version is the four bytes at offset 4.
  std::memcpy(&version, bytes.data() + 4, 4);
  EXPECT_EQ(version, kBakedModelVersion);
  EXPECT_GE(kBakedModelVersion, 2u);
  std::uint64_t stored;
  std::memcpy(&stored, bytes.data() + bytes.size() - 8, 8);
  // The last 8 bytes hold the checksum of everything before them, header included.
  EXPECT_EQ(stored, StandardFnv1a64(bytes.data(), bytes.size() - 8));

  VoxelBakedData back;
  ParseBakedModel(bytes.data(), bytes.size(), "empty.rbm", back);
  EXPECT_EQ(back.modelSize, glm::ivec3(2, 3, 2));
  EXPECT_TRUE(back.safeMesh.vertices.empty() && back.safeMesh.triangles.empty());
  EXPECT_EQ(back.blocks.size(), 12u);

  // The same body as a version 1 file.
  auto v1 = bytes;
  std::uint32_t one = 1;
  std::memcpy(v1.data() + 4, &one, 4);
  // Must come after the version is patched, since the hash covers those bytes. The old basis is
  // the standard one without its final digit 7.
  std::uint64_t old = StandardFnv1a64(v1.data(), v1.size() - 8, 1469598103934665603ull);
  std::memcpy(v1.data() + v1.size() - 8, &old, 8);
  EXPECT_EQ(ParseError(v1), "");
  // ...but a version 1 header over a new checksum is damage.
  auto mixed = bytes;
  // The stored checksum covers the version field, so changing that alone makes it mismatch.
  std::memcpy(mixed.data() + 4, &one, 4);
  EXPECT_NE(ParseError(mixed).find("checksum"), std::string::npos);
}
