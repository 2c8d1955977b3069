// Voxel records: index arithmetic, colour conversions, the active flag, mesher cell equality and
// the VOX model conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "game/voxel/VoxReader.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/voxel/VoxelTypes.h"

using namespace rb;

// Pins down the voxel records with small hand-worked cases: the mapping between cell coordinates
// and a flat index, the colour conversions, the active flag kept in alpha and the cell equality.
// The model conversion at the end relies on the same index order, x fastest, then y, then z. Each
// test makes its own values and shares nothing with the others.
TEST(VoxelIndex, RoundTripsAndFloatForm) {
  glm::ivec3 s(3, 4, 5);
  // x + y * 3 + z * 12, so 2 + 9 + 48 = 59.
  EXPECT_EQ(VoxelIndex::To1D(2, 3, 4, s), 59);
  EXPECT_EQ(VoxelIndex::To3D(59, 3, 4), glm::ivec3(2, 3, 4));
  EXPECT_EQ(VoxelIndex::To1D(glm::vec3(2.9f, 3.0f, 4.0f), s), 59);  // truncated, not rounded
  for (int i = 0; i < 60; ++i) {
    glm::ivec3 p = VoxelIndex::To3D(i, 3, 4);
    EXPECT_EQ(VoxelIndex::To1D(p.x, p.y, p.z, s), i);
  }
  // 64-bit indices beyond int range still decompose.
  EXPECT_EQ(VoxelIndex::To3D(std::int64_t(3'000'000'000), 100000, 100000), glm::ivec3(0, 30000, 0));
}

TEST(VoxelColor, ConversionsRoundAsDocumented) {
  // The constructor takes channels in 0..255, drops the fraction and keeps the low byte: 255.9
  // becomes 255, 256 wraps to 0 and 511 wraps to 255. The alpha of 7 passed below is ignored and
  // comes out as 1.
  struct Case {
    float in255;
    float expect;
  } cases[] = {{255.0f, 1.0f}, {255.9f, 1.0f}, {256.0f, 0.0f}, {128.7f, 128 / 255.0f}, {0.0f, 0.0f}, {511.0f, 1.0f}};
  for (auto c : cases) {
    Voxel v(glm::vec4(c.in255, 0, 0, 7), true);
    EXPECT_FLOAT_EQ(v.color.r, c.expect) << c.in255;
    EXPECT_FLOAT_EQ(v.color.a, 1.0f);
  }
  // This direction rounds to nearest and clamps instead of wrapping: 0.5 * 255 = 127.5 gives 128,
  // while 1.5 stays at 255 and NaN ends as 0.
  struct Byte {
    float in;
    int out;
  } bytes[] = {{0.5f, 128}, {0.498f, 127}, {1.0f, 255}, {1.5f, 255}, {-0.2f, 0}, {NAN, 0}};
  for (auto b : bytes) EXPECT_EQ(FloatChannelToByte(b.in), b.out) << b.in;

  std::vector<Voxel> blocks = {Voxel(glm::vec4(255, 0, 128, 255), true), Voxel()};
  blocks[1].color = glm::vec4(0.5f, 0.5f, 0.5f, 1);
  OptimizedVoxelData d(glm::ivec3(2, 1, 1), blocks);
  EXPECT_EQ(d.Blocks[0].color, (Color32{255, 0, 128, 255}));
  EXPECT_EQ(d.Blocks[1].color, (Color32{128, 128, 128, 0}));  // inactive: alpha 0
}

TEST(VoxelCell, ActiveFlagLivesInAlpha) {
  OptimizedVoxel v(Color32{1, 2, 3, 9}, false);
  EXPECT_FALSE(v.Active());
  v.SetActive(true);
  EXPECT_EQ(v.color.a, 255);
  // A nonzero alpha survives reactivation, so a translucent cell keeps its 128; only an alpha of 0
  // is raised to 255.
  v.color.a = 128;
  v.SetActive(true);
  EXPECT_EQ(v.color.a, 128);
  v.SetActive(false);
  EXPECT_EQ(v.color.a, 0);
  EXPECT_EQ(v.color.r, 1);
}

TEST(TempBlock, EqualityIgnoresAlphaAndActive) {
  TempBlock a{{10, 20, 30, 255}, 1, 1};
  TempBlock b{{10, 20, 30, 7}, 0, 1};
  EXPECT_TRUE(a.Equals(b));
  b.color.g = 21;
  EXPECT_FALSE(a.Equals(b));
  b = a;
  b.normal = -1;
  EXPECT_FALSE(a.Equals(b));
  EXPECT_EQ(a.ToString(), "Color: RGBA(10, 20, 30, 255), Active: 1, Normal: 1");
}

TEST(VoxToVoxelData, PlacesVoxelsLaterOnesWin) {
  VoxModelInput in;
  in.size = {2.7f, 1.0f, 3.2f};  // floors to 2x1x3
  // 1.9 drops to 1, so the red and the blue voxel share cell 1 + 0 * 2 + 2 * 2 = 5 and list order
  // decides.
  in.voxels = {{{1.9f, 0, 2}, {255, 0, 0, 255}}, {{0, 0, 0}, {0, 255, 0, 255}}, {{1, 0, 2}, {0, 0, 255, 255}}};
  VoxelData d = VoxToVoxelData::GenerateVoxelData(in);
  ASSERT_EQ(d.Size, glm::ivec3(2, 1, 3));
  ASSERT_EQ(d.Blocks.size(), 6u);
  EXPECT_EQ(d.Blocks[5], Voxel(glm::vec4(0, 0, 255, 0), true));  // (1,0,2): the later blue voxel
  EXPECT_EQ(d.Blocks[0], Voxel(glm::vec4(0, 255, 0, 0), true));
  EXPECT_FALSE(d.Blocks[1].active);
  EXPECT_EQ(d.Blocks[1].color, glm::vec4(0, 0, 0, 1));
}

TEST(VoxToVoxelData, RejectsVoxelsOutsideTheFlooredSize) {
  // 2 and 3.0 lie inside the raw 2.7 and 3.2 but outside the floored 2 and 3, so the bound must
  // come from the floored size.
  for (glm::vec3 p : {glm::vec3(2, 0, 0), glm::vec3(0, 0, 3.0f), glm::vec3(-1, 0, 0)}) {
    VoxModelInput in;
    in.size = {2.7f, 1.0f, 3.2f};
    in.voxels = {{{0, 0, 0}, {1, 1, 1, 255}}, {p, {1, 1, 1, 255}}};
    EXPECT_THROW(VoxToVoxelData::GenerateVoxelData(in), std::invalid_argument) << p.x << " " << p.z;
  }
  VoxModelInput flat;
  flat.size = {4, 0.5f, 4};
  EXPECT_THROW(VoxToVoxelData::GenerateVoxelData(flat), std::invalid_argument);
}

TEST(VoxelBakedData, GetVoxelDataIsAPrivateCopy) {
  VoxelBakedData baked;
  baked.modelSize = {2, 1, 1};
  baked.blocks = {Voxel(glm::vec4(255, 255, 255, 255), true), Voxel(glm::vec4(10, 20, 30, 255), true)};
  OptimizedVoxelData a = baked.GetVoxelData();
  a.Blocks[0].SetActive(false);
  OptimizedVoxelData b = baked.GetVoxelData();
  EXPECT_TRUE(b.Blocks[0].Active());
  EXPECT_TRUE(baked.blocks[0].active);
  EXPECT_EQ(b.Blocks[1].color, (Color32{10, 20, 30, 255}));
}
