// Greedy mesher: quad counts of small grids, colour merging, cavities, the production mesher
// against the plain slice-mask mesher, and the vertex layout of BuildMesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>

#include "game/voxel/VoxelMesher.h"

using namespace rb;

namespace {

// Compares the greedy mesher with a plainer reference mesher and with counts worked out by hand.
// Grids are built from small helpers and meshed into quads, and the quads are then compared as
// sorted keys or passed to BuildMesh for the vertex, index and normal checks. FaceCount gives an
// independent total, since merging changes the number of quads but not the area they cover. The
// last test applies the same area check to the collision surface, which merges across colours.
OptimizedVoxelData Grid(glm::ivec3 s) {
  return OptimizedVoxelData(s, std::vector<OptimizedVoxel>(std::size_t(s.x) * s.y * s.z));
}
void Set(OptimizedVoxelData& g, int x, int y, int z, Color32 c) {
  g.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, g.Size))] = OptimizedVoxel(c, true);
}
OptimizedVoxelData Solid(glm::ivec3 s, Color32 c = {200, 10, 10, 255}) {
  auto g = Grid(s);
  for (auto& b : g.Blocks) b = OptimizedVoxel(c, true);
  return g;
}

using QuadKey = std::tuple<float, float, float, float, float, float, int, int, int, int>;
// Sorting makes the comparison independent of the order in which quads are emitted, while
// duplicates stay in the list and so still show up. Two opposite corners fix an axis-aligned
// rectangle. Alpha is left out, as cells that differ only in alpha merge.
std::vector<QuadKey> Keys(const std::vector<MeshQuad>& qs) {
  std::vector<QuadKey> k;
  for (auto& q : qs)
    k.emplace_back(q.bottomLeft.x, q.bottomLeft.y, q.bottomLeft.z, q.topRight.x, q.topRight.y, q.topRight.z,
                   q.mask.normal, q.mask.color.r, q.mask.color.g, q.mask.color.b);
  std::sort(k.begin(), k.end());
  return k;
}

std::size_t FaceCount(const OptimizedVoxelData& g) {
  // Faces between a solid cell and an empty or outside one.
  std::size_t n = 0;
  // Bounds are tested before the lookup, so neighbours at -1 or at Size count as empty instead of
  // indexing outside Blocks.
  auto solid = [&](int x, int y, int z) {
    return x >= 0 && y >= 0 && z >= 0 && x < g.Size.x && y < g.Size.y && z < g.Size.z &&
           g.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, g.Size))].Active();
  };
  for (int z = 0; z < g.Size.z; ++z)
    for (int y = 0; y < g.Size.y; ++y)
      for (int x = 0; x < g.Size.x; ++x)
        if (solid(x, y, z))
          n += !solid(x - 1, y, z) + !solid(x + 1, y, z) + !solid(x, y - 1, z) + !solid(x, y + 1, z) +
               !solid(x, y, z - 1) + !solid(x, y, z + 1);
  return n;
}

// The cross product of the two edges has the parallelogram's area as its length, so a quad merged
// from 3 by 2 cells gives 6, the number of cell faces it replaces.
float QuadArea(const MeshQuad& q) { return glm::length(glm::cross(q.topLeft - q.bottomLeft, q.bottomRight - q.bottomLeft)); }

}  // namespace

TEST(VoxelMesher, QuadCountsOfSmallGrids) {
  struct Case {
    const char* name;
    OptimizedVoxelData grid;
    std::size_t quads;
  };
  // The two end caps stay whole and the four long sides split at the colour change: 2 + 4 * 2 =
  // 10.
  auto twoColours = Grid({2, 1, 1});
  Set(twoColours, 0, 0, 0, {255, 0, 0, 255});
  Set(twoColours, 1, 0, 0, {0, 0, 255, 255});
  auto alphaOnly = Grid({2, 1, 1});
  Set(alphaOnly, 0, 0, 0, {9, 9, 9, 255});
  Set(alphaOnly, 1, 0, 0, {9, 9, 9, 128});
  // Six outer sides plus the six 1x1 walls of the hole give 12; the area check then expects 6 * 9
  // + 6 = 60.
  auto cavity = Solid({3, 3, 3});
  cavity.Blocks[std::size_t(VoxelIndex::To1D(1, 1, 1, cavity.Size))].SetActive(false);
  auto single = Grid({1, 1, 1});
  Set(single, 0, 0, 0, {1, 2, 3, 255});
  Case cases[] = {
      {"solid 4x4x4", Solid({4, 4, 4}), 6},
      {"two colours", twoColours, 10},
      {"colours differing only in alpha", alphaOnly, 6},
      {"cavity", cavity, 12},
      {"single voxel", single, 6},
      {"empty", Grid({3, 2, 5}), 0},
      {"long solid 130x2x3", Solid({130, 2, 3}), 6},
  };
  for (auto& c : cases) {
    auto quads = GreedyMesh(c.grid);
    EXPECT_EQ(quads.size(), c.quads) << c.name;
    EXPECT_EQ(Keys(quads), Keys(ReferenceGreedyMesh(c.grid))) << c.name;
    float area = 0;
    for (auto& q : quads) area += QuadArea(q);
    EXPECT_FLOAT_EQ(area, float(FaceCount(c.grid))) << c.name << ": every face covered exactly once";
  }
}

TEST(VoxelMesher, CavityFacesLookIntoTheHole) {
  auto g = Solid({3, 3, 3});
  g.Blocks[std::size_t(VoxelIndex::To1D(1, 1, 1, g.Size))].SetActive(false);
  auto quads = GreedyMesh(g);
  VoxelMesh m = BuildMesh(quads.data(), quads.size(), false);
  int inward = 0;
  for (std::size_t k = 0; k < quads.size(); ++k) {
    // Cell centres lie on whole coordinates and faces half way between them. The wall between
    // cells 0 and 1 lies at x = 0.5, so half a step along +x reaches the empty cell (1,1,1); a
    // flipped normal would reach the solid cell at x = 0.
    glm::vec3 centre = (quads[k].bottomLeft + quads[k].topRight) * 0.5f;
    glm::vec3 n = m.normals[4 * k];
    // The visible side faces the empty cell: step half a cell along the normal and look there.
    glm::vec3 probe = centre + n * 0.5f;
    glm::ivec3 c = glm::ivec3(glm::round(probe));
    bool outside = glm::any(glm::lessThan(c, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(c, g.Size));
    EXPECT_TRUE(outside || c == glm::ivec3(1)) << "quad " << k << " faces a solid cell";
    inward += c == glm::ivec3(1);
  }
  EXPECT_EQ(inward, 6);
}

TEST(VoxelMesher, MatchesReferenceOnRandomAndSparseGrids) {
  std::mt19937 rng(7);
  // The last entry has the RGB of the first with another alpha, so with four colours those two
  // must still merge with each other.
  const Color32 palette[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 100}};
  // The last is large enough in faces for the parallel run to use the workers.
  const glm::ivec3 sizes[] = {{1, 1, 1}, {5, 3, 2}, {17, 9, 13}, {70, 3, 66}, {64, 64, 2}, {3, 129, 65}, {66, 64, 63}};
  for (glm::ivec3 s : sizes) {
    for (int fill : {10, 50, 90}) {
      for (int colours : {1, 4}) {
        auto g = Grid(s);
        for (auto& b : g.Blocks)
          if (int(rng() % 100) < fill) b = OptimizedVoxel(palette[rng() % colours], true);
        // One reference result serves both runs; the sorted keys let the parallel run deliver its
        // quads in another order.
        auto ref = Keys(ReferenceGreedyMesh(g));
        EXPECT_EQ(Keys(GreedyMesh(g, false)), ref) << s.x << "x" << s.y << "x" << s.z << " fill " << fill;
        EXPECT_EQ(Keys(GreedyMesh(g, true)), ref) << "parallel " << s.x << "x" << s.y << "x" << s.z;
      }
    }
  }
}

// Only surface cells show: a box with a core of other colours (and a cavity lined with a third)
// merges each outer side into one quad, and the lining's colour reaches the cavity's faces.
TEST(VoxelMesher, HiddenCellsDoNotSplitFacesAndCavitiesShowTheirLining) {
  for (glm::ivec3 s : {glm::ivec3(7, 6, 7), glm::ivec3(70, 7, 66)}) {
    SCOPED_TRACE(s.x);
    auto g = Solid(s, {10, 20, 30, 255});
    // Core cells next to each other along x or y differ in colour, with the byte cast wrapping
    // once x * 7 passes 255. If the mesher looked at buried cells, these would break up the outer
    // sides.
    for (int z = 1; z + 1 < s.z; ++z)
      for (int y = 1; y + 1 < s.y; ++y)
        for (int x = 1; x + 1 < s.x; ++x) Set(g, x, y, z, Color32{std::uint8_t(x * 7), std::uint8_t(y * 11), 99, 255});
    EXPECT_EQ(GreedyMesh(g).size(), 6u);
    EXPECT_EQ(GreedyMesh(g, true).size(), 6u);
    // A one-cell hole in the middle, lined with a colour of its own on its six neighbours.
    glm::ivec3 c = s / 2;
    // For size (7,6,7) the centre is (3,3,3), so the lining spans 2 to 4 on each axis and stays
    // off the surface; the outer sides remain one quad each.
    for (glm::ivec3 n : {glm::ivec3(1, 0, 0), glm::ivec3(-1, 0, 0), glm::ivec3(0, 1, 0), glm::ivec3(0, -1, 0),
                         glm::ivec3(0, 0, 1), glm::ivec3(0, 0, -1)})
      Set(g, c.x + n.x, c.y + n.y, c.z + n.z, {200, 0, 200, 255});
    g.Blocks[std::size_t(VoxelIndex::To1D(c.x, c.y, c.z, g.Size))].SetActive(false);
    auto quads = GreedyMesh(g);
    EXPECT_EQ(Keys(quads), Keys(ReferenceGreedyMesh(g)));
    int lining = 0;
    // Core cells have blue 99, so this colour can only come from the lining. Each of its six cells
    // shows one face to the hole, which gives 6 outer and 6 inner quads.
    for (auto& q : quads) lining += q.mask.color == Color32{200, 0, 200, 255};
    EXPECT_EQ(lining, 6);
    EXPECT_EQ(quads.size(), 12u);
  }
}

TEST(VoxelMesher, CheckerboardNeedsMoreThanThreeQuadsPerCellAndFits) {
  // A solid cell has an even coordinate sum, so its six neighbours are odd and empty. Coplanar
  // faces with the same normal touch only at corners and cannot merge, hence 256 cells times six
  // faces, 1536 quads.
  auto g = Grid({8, 8, 8});
  for (int z = 0; z < 8; ++z)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if ((x + y + z) % 2 == 0) Set(g, x, y, z, {50, 60, 70, 255});
  VoxelRenderJobParallel job;
  job.Setup(g);
  job.Run(true);
  EXPECT_FALSE(job.Overflowed());
  EXPECT_EQ(job.QuadCount(), 256 * 6);  // every solid cell shows all six faces
  EXPECT_GT(job.QuadCount(), 3 * 256);
}

TEST(VoxelMesher, BuildMeshLayout) {
  auto g = Solid({2, 1, 1}, {255, 128, 0, 255});
  auto quads = GreedyMesh(g);
  ASSERT_EQ(quads.size(), 6u);
  VoxelMesh m = BuildMesh(quads.data(), quads.size(), false);
  ASSERT_EQ(m.positions.size(), 24u);
  ASSERT_EQ(m.indices.size(), 36u);
  ASSERT_EQ(m.colors.size(), 24u);
  ASSERT_EQ(m.uvs.size(), 24u);
  EXPECT_FALSE(m.index32);
  EXPECT_EQ(m.boundsMin, glm::vec3(-0.5f));
  EXPECT_EQ(m.boundsMax, glm::vec3(1.5f, 0.5f, 0.5f));
  for (std::size_t k = 0; k < quads.size(); ++k) {
    const auto& q = quads[k];
    std::uint32_t b = std::uint32_t(4 * k);
    EXPECT_EQ(m.positions[b], q.bottomLeft);
    EXPECT_EQ(m.positions[b + 1], q.bottomRight);
    EXPECT_EQ(m.positions[b + 2], q.topLeft);
    EXPECT_EQ(m.positions[b + 3], q.topRight);
    std::vector<std::uint32_t> tri(m.indices.begin() + 6 * k, m.indices.begin() + 6 * k + 6);
    // Both orders split the quad along the diagonal from b to b + 3; the second reverses the
    // winding so that the triangles face the other way.
    if (q.mask.normal == 1)
      EXPECT_EQ(tri, (std::vector<std::uint32_t>{b, b + 1, b + 3, b + 3, b + 2, b}));
    else
      EXPECT_EQ(tri, (std::vector<std::uint32_t>{b, b + 3, b + 1, b + 3, b, b + 2}));
    EXPECT_EQ(m.uvs[b], glm::vec2(0, 0));
    EXPECT_EQ(m.uvs[b + 1], glm::vec2(0, 1));
    EXPECT_EQ(m.uvs[b + 2], glm::vec2(1, 0));
    EXPECT_EQ(m.uvs[b + 3], glm::vec2(1, 1));
    EXPECT_EQ(m.colors[b], glm::vec4(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    // Normals point out of the box.
    glm::vec3 centre = (q.bottomLeft + q.topRight) * 0.5f - glm::vec3(0.5f, 0, 0);
    // centre is measured from the middle of the box at (0.5, 0, 0), so a positive dot product
    // means outward.
    EXPECT_GT(glm::dot(m.normals[b], centre), 0.0f);
  }
}

TEST(VoxelMesher, SixteenBitMeshTooLargeSwitchesToThirtyTwoBit) {
  // Only the count matters: 16385 quads need 65540 vertices, more than 16-bit indices can address,
  // while 16384 need exactly 65536, with 65535 as the highest index.
  std::vector<MeshQuad> quads(16385);
  for (auto& q : quads) q.mask.normal = 1;
  EXPECT_TRUE(BuildMesh(quads.data(), quads.size(), false).index32);
  quads.resize(16384);
  EXPECT_FALSE(BuildMesh(quads.data(), quads.size(), false).index32);
}

TEST(VoxelMesher, BuilderCopiesTheGridAndCollectsTheMesh) {
  auto g = Solid({4, 4, 4});
  MeshBuilderParallel builder;
  builder.StartMeshDrawing(g, glm::ivec4(12 * 64), JobAllocator::Persistent, true);
  g.Blocks.assign(g.Blocks.size(), OptimizedVoxel());  // edits after the start are not seen
  auto mesh = builder.GetVoxelObject(false);
  ASSERT_TRUE(mesh.has_value());
  // Six quads can only come from the solid copy; the emptied grid would give none.
  EXPECT_EQ(mesh->positions.size(), 24u);
  EXPECT_EQ(mesh->indices.size(), 36u);
  EXPECT_TRUE(builder.IsCompleted());
  builder.Dispose();
  EXPECT_FALSE(builder.GetVoxelObject(false).has_value());
}

// The collision surface covers exactly the faces of the shown mesh, facing the same ways, merged
// across colours: a many-coloured solid box is its six sides, and a ragged grid keeps every face.
TEST(VoxelMesher, CollisionSurfaceMergesColoursAndKeepsEveryFace) {
  std::mt19937 rng(11);
  auto colourful = [&](OptimizedVoxelData& g, double keep) {
    std::uniform_int_distribution<int> ch(0, 255);
    std::bernoulli_distribution on(keep);
    for (auto& b : g.Blocks)
      b = on(rng) ? OptimizedVoxel(Color32{std::uint8_t(ch(rng)), std::uint8_t(ch(rng)), 40, 255}, true)
                  : OptimizedVoxel();
  };
  // Summed area of the triangles facing each of the six directions.
  auto areas = [](const std::vector<glm::vec3>& p, const std::vector<std::uint32_t>& idx) {
    std::array<double, 6> a{};
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      // The length of the cross product is twice the triangle's area, hence the 0.5 below. Faces
      // are axis-aligned, so just one component of n is nonzero, and its size is at least 1 even
      // for a single cell face.
      glm::vec3 n = glm::cross(p[idx[t + 1]] - p[idx[t]], p[idx[t + 2]] - p[idx[t]]);
      int axis = std::abs(n.x) > 0.5f ? 0 : std::abs(n.y) > 0.5f ? 1 : 2;
      // Two slots per axis, negative side first: a triangle facing -y goes to 2 and one facing +y
      // to 3.
      a[std::size_t(axis * 2 + (n[axis] > 0))] += 0.5 * glm::length(n);
    }
    return a;
  };
  auto box = Grid({6, 5, 4});
  colourful(box, 1.0);
  CollisionSurface solid = BuildCollisionSurface(box);
  EXPECT_EQ(solid.indices.size(), 6u * 6u);
  EXPECT_EQ(solid.positions.size(), 6u * 4u);

  for (double keep : {1.0, 0.7, 0.3}) {
    SCOPED_TRACE(keep);
    auto g = Grid({12, 9, 7});
    colourful(g, keep);
    CollisionSurface s = BuildCollisionSurface(g);
    auto quads = GreedyMesh(g);
    VoxelMesh shown = BuildMesh(quads.data(), quads.size(), true);
    EXPECT_LT(s.indices.size(), shown.indices.size());
    auto want = areas(shown.positions, shown.indices), got = areas(s.positions, s.indices);
    double total = 0;
    // Comparing by direction catches a flipped face, which would leave the total area unchanged.
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(got[std::size_t(k)], want[std::size_t(k)], 1e-3) << "direction " << k;
      total += got[std::size_t(k)];
    }
    EXPECT_NEAR(total, double(FaceCount(g)), 1e-3);
  }
}
