// The material palette's searches, and painting: spheres, parts with the modulo-256 shift.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "TestData.h"
#include "game/VoxelObjectFixture.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Random.h"
#include "game/voxel/MaterialPalette.h"
#include "game/voxel/VoxelPaint.h"

using namespace rb;
using rbtest::BakedBox;
using rbtest::VoxelObjectTest;

namespace {

// Exercises colour lookup in the palette and the painting that changes voxel colours. Small
// palettes built here show the search order, then FillColorJob runs on a bare cell list, and later
// tests see the same colour shift through VoxelPaint on whole objects, where a rebuild must
// follow. PaletteOf gives each key a material of the key's own colour, so a returned material
// tells which key was chosen. The last test measures how close the authored palette comes to the
// colours of the generated models.
std::shared_ptr<MaterialPalette> PaletteOf(const std::vector<Color32>& keys) {
  auto p = std::make_shared<MaterialPalette>();
  for (Color32 k : keys) p->Add(k, Material::Make(ToColorF(k)));
  return p;
}
Color32 C(int r, int g, int b, int a = 255) {
  return Color32{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(a)};
}

TEST(MaterialPalette, SearchOrderAndTies) {
  const Color32 white = C(255, 255, 255);
  struct Case {
    const char* what;
    std::vector<Color32> keys;
    Color32 color;
    int expected;  // index of the key whose material comes back
  };
  // The results follow squared RGB distance: an exact key, alpha included, wins first, then the
  // first key at a distance below 20, then the nearest one. In the first case (255,0,0) is 4 * 4 +
  // 2 * 2 = 20 away and just misses, so the key at distance 2 is taken. In the fourth case three
  // keys are 900 away and the earliest wins.
  const std::vector<Case> cases = {
      {"first key closer than 20 wins, later keys unseen", {C(255, 0, 0), C(250, 3, 0), C(252, 1, 0)}, C(251, 2, 0), 1},
      {"exact colour beats an earlier close one", {C(250, 3, 0), C(251, 2, 0)}, C(251, 2, 0), 1},
      {"exact needs alpha too", {C(10, 0, 0), C(40, 0, 0), C(11, 0, 0, 255)}, C(11, 0, 0, 128), 0},
      {"equal distances: the earlier key", {white, C(100, 0, 30), C(130, 30, 30), C(70, 30, 30)}, C(100, 30, 30), 1},
      {"strictly nearest among the far ones", {white, C(0, 0, 200), C(0, 0, 100)}, C(0, 0, 60), 2},
      {"far from everything: white", {C(0, 0, 0), white}, C(255, 0, 255), 1},
      {"distance 20 is not close enough to stop", {white, C(20, 0, 0), C(4, 0, 0)}, C(0, 0, 0), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = PaletteOf(c.keys);
    EXPECT_EQ(p->GetMaterial(c.color)->color, ToColorF(c.keys[std::size_t(c.expected)]));
  }
}

TEST(MaterialPalette, RandomColourIsAnEntrysMaterialColour) {
  auto p = PaletteOf({C(255, 255, 255), C(255, 0, 0), C(0, 255, 0), C(0, 0, 255)});
  Random::Seed(5);
  std::set<std::tuple<float, float, float>> seen;
  for (int i = 0; i < 200; ++i) {
    glm::vec4 c = p->GetRandomColor();
    seen.emplace(c.r, c.g, c.b);
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen.count({1.f, 0.f, 0.f}));
}

TEST(MaterialPalette, AuthoredPaletteAndItsErrors) {
  auto p = AssetDatabase::Load<MaterialPalette>("materials/palette.json");
  EXPECT_GT(p->Count(), 20u);
  EXPECT_EQ(p->GetMaterial(C(255, 0, 255))->color, glm::vec4(1.f));  // white is there
  EXPECT_TRUE(p->GetTransparentMaterial()->transparent);
  // A model colour with per-voxel noise finds its wood.
  EXPECT_EQ(ToColor32(p->GetMaterial(C(172, 112, 66))->color), C(0xa8, 0x74, 0x3f));

  auto roots = AssetDatabase::Roots();
  std::string dir = rbtest::ScratchDir("palette");
  std::filesystem::create_directories(dir + "/materials");
  std::ofstream(dir + "/materials/nowhite.json") << R"({"type": "MaterialPalette", "colorMap": [{"Key": "#ff0000"}]})";
  std::ofstream(dir + "/materials/badkey.json") << R"({"type": "MaterialPalette", "colorMap": [{"Key": "red"}]})";
  AssetDatabase::SetRoots({dir});
  // Returns the error text, or a plain word when nothing was thrown, so a load that wrongly
  // succeeds fails the searches below.
  auto message = [](const std::string& path) {
    try {
      AssetDatabase::Load(path);
    } catch (const AssetError& e) {
      return std::string(e.what());
    }
    return std::string("loaded");
  };
  // Both loads must run before the roots are put back, since the broken files exist only in the
  // scratch folder.
  std::string noWhite = message("materials/nowhite.json"), badKey = message("materials/badkey.json");
  AssetDatabase::SetRoots(roots);
  EXPECT_NE(noWhite.find("materials/nowhite.json"), std::string::npos) << noWhite;
  EXPECT_NE(noWhite.find("white"), std::string::npos) << noWhite;
  EXPECT_NE(badKey.find("/colorMap/0/Key"), std::string::npos) << badKey;
}

TEST(FillColorJob, PartShiftWrapsAndTolerance) {
  std::vector<OptimizedVoxel> cells = {
      OptimizedVoxel(C(100, 50, 50), true), OptimizedVoxel(C(105, 52, 49), true),
      OptimizedVoxel(C(110, 60, 40), true),   // within 10 of the second shade: recoloured too
      OptimizedVoxel(C(111, 50, 50), true),   // 11 from the first, 6 from the second: still in
      OptimizedVoxel(C(30, 200, 30), true),   // another part
      OptimizedVoxel(C(100, 50, 50), false),  // empty cells keep their value
  };
  FillColorJob job;
  job.blocks = &cells;
  // The shift is fillingColor - mainColor per channel, (100, -50, -50), added modulo 256. Cell 2
  // at (110,60,40) becomes (210,10,246), as 40 - 50 = -10 wraps to 246. Adding a shift instead of
  // writing a flat colour keeps the differences between shades.
  job.fillingColor = C(200, 0, 0, 255);
  job.mainColor = C(100, 50, 50);
  job.colorsToFill = {C(100, 50, 50), C(105, 52, 49)};
  job.Run();
  EXPECT_EQ(cells[0].color, C(200, 0, 0, 255));
  EXPECT_EQ(cells[1].color, C(205, 2, 255, 255));  // 49 - 50 wraps to 255
  EXPECT_EQ(cells[2].color, C(210, 10, 246, 255));
  EXPECT_EQ(cells[3].color, C(211, 0, 0, 255));
  EXPECT_EQ(cells[4].color, C(30, 200, 30, 255));
  EXPECT_EQ(cells[5].color, C(100, 50, 50, 0));

  OptimizedVoxelData g({4, 1, 1}, {OptimizedVoxel(C(100, 50, 50), true), OptimizedVoxel(C(110, 40, 60), true),
                                   OptimizedVoxel(C(111, 50, 50), true), OptimizedVoxel(C(100, 50, 50), true)});
  // The tolerance is inclusive and per channel: (110,40,60) is exactly 10 off in each and folds
  // into the first shade, while 111 is 11 off and starts a new one.
  EXPECT_EQ(VoxelPaint::CollectPartColors(g, {0, 1, 2, 3}), (std::vector<Color32>{C(100, 50, 50), C(111, 50, 50)}));
}

class PaintTest : public VoxelObjectTest {
 protected:
  static Color32 At(VoxelObject& vo, int x, int y, int z) {
    return vo.data.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, vo.data.Size))].color;
  }
};

TEST_F(PaintTest, PaintVoxelsPaintsTheSphereAndAlphaZeroEmptiesIt) {
  VoxelObject* vo = Make(BakedBox({12, 12, 12}), [](VoxelObject& v) { v.impactSizeScale = 1.5f; });
  const int rebuilds = vo->rebuildCount;
  VoxelPaint::PaintVoxels(*vo, vo->CellToWorld({6, 6, 6}), 2.f, {0.f, 0.f, 1.f, 1.f});  // radius round(3) = 3
  int blue = 0;
  for (auto& c : vo->data.Blocks) blue += c.color == C(0, 0, 255, 255);
  // Cells count when their squared distance is below 9, not equal to it: 123 lattice points lie
  // within 3 and 30 of them exactly at 3, leaving 93. The same strict rule gives 1 + 6 + 12 + 8 =
  // 27 for radius 2.
  EXPECT_EQ(blue, 93);
  EXPECT_EQ(vo->rebuildCount, rebuilds + 1);

  VoxelPaint::PaintVoxels(*vo, vo->CellToWorld({6, 6, 6}), 1.f, {1.f, 1.f, 1.f, 0.f});  // radius round(1.5) = 2: 27 cells
  EXPECT_FALSE(At(*vo, 6, 6, 6).a);
  EXPECT_EQ(vo->GetVoxelCount(), 12 * 12 * 12 - 27);
}

TEST_F(PaintTest, PaintItemPartRecoloursThePartEverywhere) {
  auto baked = BakedBox({10, 4, 4}, nullptr, {100, 50, 50, 255});
  VoxelObject* vo = Make(baked);
  // A second shade next to the hit, a different colour far away, and a same-shade cell far away.
  vo->data.Blocks[std::size_t(VoxelIndex::To1D(2, 1, 1, vo->data.Size))].color = C(105, 52, 49);
  for (int y = 0; y < 4; ++y)
    for (int z = 0; z < 4; ++z) vo->data.Blocks[std::size_t(VoxelIndex::To1D(9, y, z, vo->data.Size))].color = C(0, 0, 200);
  // The recolouring runs over the whole grid, not just around the hit. The shift from (100,50,50)
  // to (200,0,0) turns (105,52,49) into (205,2,255), while the blue slab at x = 9 is 100 off in
  // red and stays.
  VoxelPaint::PaintItemPart(*vo, vo->CellToWorld({1, 1, 1}), 2.f, {200.f / 255.f, 0.f, 0.f, 1.f});
  EXPECT_EQ(At(*vo, 1, 1, 1), C(200, 0, 0, 255));
  EXPECT_EQ(At(*vo, 2, 1, 1), C(205, 2, 255, 255));
  EXPECT_EQ(At(*vo, 8, 3, 3), C(200, 0, 0, 255));  // not near the hit, same shade
  EXPECT_EQ(At(*vo, 9, 0, 0), C(0, 0, 200, 255));
}

TEST_F(PaintTest, PaintItemPartOnEmptyCellsStillRebuilds) {
  VoxelObject* vo = Make(BakedBox({8, 8, 8}, [](int x, int, int) { return x < 2; }));
  auto before = vo->data.Blocks;
  const int rebuilds = vo->rebuildCount;
  // Solid cells end at x = 1, so the small sphere round x = 6 finds no shade to fill; the object
  // is still rebuilt once.
  VoxelPaint::PaintItemPart(*vo, vo->CellToWorld({6, 4, 4}), 1.f, {1.f, 0.f, 0.f, 1.f});
  EXPECT_EQ(vo->data.Blocks, before);
  EXPECT_EQ(vo->rebuildCount, rebuilds + 1);
}

}  // namespace

namespace {

// Every generated model's voxels find a palette entry near their colour (within about 20 per
// channel), so loose cubes look like the model they came from.
TEST(MaterialPalette, CoversTheColoursOfTheGamesModels) {
  auto palette = AssetDatabase::Load<MaterialPalette>("materials/palette.json");
  std::vector<Color32> keys;
  for (auto& e : palette->colorMap) keys.push_back(ToColor32(e.Key));
  const std::string dir = std::string(RUBBLE_GEN_ASSET_DIR) + "/models";
  ASSERT_TRUE(std::filesystem::exists(dir)) << dir;
  int models = 0;
  for (auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".rbm") continue;
    ++models;
    auto baked = ReadBakedModel(f.path().string());
    long cells = 0, far = 0;
    for (const Voxel& v : baked->blocks) {
      if (!v.active || v.color.a < 1.f) continue;  // glass takes the transparent material
      Color32 c = ToColor32(v.color);
      int best = 1 << 30;
      for (Color32 k : keys) {
        int dr = c.r - k.r, dg = c.g - k.g, db = c.b - k.b;
        best = std::min(best, dr * dr + dg * dg + db * db);
      }
      ++cells;
      // 1200 is 20 off in all three channels at once; a single channel may be off by 34, as 34 *
      // 34 = 1156.
      far += best > 3 * 20 * 20;
    }
    // At most 2 percent may be far. The integer division allows none for a model with fewer than
    // 50 counted cells.
    EXPECT_LE(far, cells / 50) << f.path().filename() << ": " << far << " of " << cells << " voxels far from the palette";
  }
  // Keeps the test from passing on a folder with no models to look at.
  EXPECT_GT(models, 10);
}

}  // namespace
