// Damage: the voxel query, shots and their thresholds, collapsed rebuilds, glass, explosions,
// melting and full destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "game/VoxelObjectFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Effects.h"

using namespace rb;
using rbtest::BakedBox;
using rbtest::CellWorld;
using rbtest::VoxelObjectTest;

namespace {

OptimizedVoxelData SolidGrid(glm::ivec3 s) {
  return OptimizedVoxelData(s, std::vector<OptimizedVoxel>(std::size_t(s.x) * s.y * s.z,
                                                           OptimizedVoxel(Color32{9, 9, 9, 255}, true)));
}

TEST(VoxelQuery, SphereAndBlockCounts) {
  // (radius, block edge, cells, cubes) on a large solid grid around its middle.
  struct Case {
    int radius, s, cells, cubes;
  };
  const auto grid = SolidGrid({20, 20, 20});
  for (Case c : {Case{3, 1, 93, 93}, Case{3, 2, 32, 4}, Case{0, 1, 0, 0}, Case{-2, 1, 0, 0}, Case{1, 1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << " s " << c.s);
    std::vector<int> found;
    CalculateVoxelsJob(grid, {10, 10, 10}, c.radius, c.s, found);
    EXPECT_EQ(int(found.size()), c.cells);
    EXPECT_EQ(CubesForList(int(found.size()), c.s), c.cubes);
  }
}

TEST(VoxelQuery, BlocksOfTwoAreTheFourAsymmetricOnes) {
  const auto grid = SolidGrid({20, 20, 20});
  std::vector<int> found;
  CalculateVoxelsJob(grid, {10, 10, 10}, 3, 2, found);
  ASSERT_EQ(found.size(), 32u);
  // Every 8th entry starts a block; its offset from the centre is the block's corner.
  std::vector<glm::ivec3> starts;
  for (std::size_t p = 0; p < found.size(); p += 8) starts.push_back(VoxelIndex::To3D(found[p], 20, 20) - 10);
  std::vector<glm::ivec3> expected{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  EXPECT_EQ(starts, expected);
}

TEST(VoxelQuery, MatchesTheCopyAllQueryEntryForEntry) {
  // Random half-filled grid; centres inside, on the edge and outside; several block edges.
  std::mt19937 rng(3);
  OptimizedVoxelData g({23, 17, 29}, std::vector<OptimizedVoxel>(23 * 17 * 29));
  for (auto& c : g.Blocks) c = OptimizedVoxel(Color32{1, 2, 3, 255}, rng() % 2 == 0);
  std::uniform_int_distribution<int> pos(-6, 34), rad(0, 12), blk(1, 4);
  for (int i = 0; i < 400; ++i) {
    glm::ivec3 centre(pos(rng), pos(rng), pos(rng));
    int r = rad(rng), s = blk(rng);
    std::vector<int> fast, plain;
    CalculateVoxelsJob(g, centre, r, s, fast);
    CalculateVoxelsCopyAll(g, centre, r, s, plain);
    ASSERT_EQ(fast, plain) << "centre " << centre.x << "," << centre.y << "," << centre.z << " r " << r << " s " << s;
  }
}

TEST_F(VoxelObjectTest, ShotRemovesTheSphereAndThrowsItsCubes) {
  VoxelObject* vo = Make(BakedBox({20, 20, 20}), [](VoxelObject& v) { v.destructible = true; });
  int destructions = 0;
  vo->onDestruction.Add([&](glm::vec3, float) { ++destructions; });
  vo->OnGotShot(2.f, CellWorld(10, 10, 10), {0, 0, 1}, 3);
  EXPECT_EQ(vo->destroyCount, 93);
  EXPECT_EQ(vo->GetVoxelCount(), 8000 - 93);
  EXPECT_EQ(broken, 93);
  ASSERT_EQ(cubes.size(), 93u);
  EXPECT_FALSE(vo->data.Blocks[std::size_t(VoxelIndex::To1D(10, 10, 10, vo->data.Size))].Active());
  // Cubes sit at the cells' world centres and fly along the normal.
  float nearestToCentre = 1e9f;
  for (auto& c : cubes) nearestToCentre = std::min(nearestToCentre, glm::length(c.position - CellWorld(10, 10, 10)));
  EXPECT_LT(nearestToCentre, 1e-4f);
  EXPECT_EQ(cubes[0].velocity, glm::vec3(0, 0, 6));  // normal x strength x 3
  Frames(3);
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(vo->destructionCount, 0);
}

TEST_F(VoxelObjectTest, AHitOnAFaceTakesTheSurfaceCellFromEitherSide) {
  // impactSize 1 takes one cell: the one the hit point rounds to. A hit computed a hair in front
  // of a face used to round to the empty cell there and remove nothing.
  struct Case {
    const char* name;
    glm::vec3 point, direction;
    glm::ivec3 cell;
  };
  const Case cases[] = {
      {"from +x", {19.f, 10.5f, -9.5f}, {-1, 0, 0}, {19, 10, 10}},
      {"from -x", {-1.f, 10.5f, -9.5f}, {1, 0, 0}, {0, 10, 10}},
      {"from above", {8.5f, 20.f, -9.5f}, {0, -1, 0}, {9, 10, 19}},
      {"from the front, slanted", {8.5f, 10.5f, 1.f}, glm::normalize(glm::vec3(0.3f, 0.2f, -1.f)), {9, 0, 10}},
  };
  for (const Case& c : cases)
    for (float side : {+1e-3f, -1e-3f}) {
      SCOPED_TRACE(testing::Message() << c.name << (side > 0 ? ", just outside" : ", just inside"));
      VoxelObject* vo = Make(BakedBox({20, 20, 20}), [](VoxelObject& v) { v.destructible = true; });
      vo->OnGotShot(2.f, c.point - c.direction * side, c.direction, 1);
      EXPECT_EQ(vo->destroyCount, 1);
      EXPECT_FALSE(vo->data.Blocks[std::size_t(VoxelIndex::To1D(c.cell.x, c.cell.y, c.cell.z, vo->data.Size))].Active());
      Destroy(&vo->gameObject());
      Frames(1);
    }
}

TEST_F(VoxelObjectTest, HeldFireOnOnePointKeepsDigging) {
  // Blocks of two and radius 3 (four asymmetric blocks per hit): the shape that left a step
  // whose edge every later identical shot missed. Each shot follows the same ray onto the
  // model's current surface, as a held gun does; slightly slanted, as a player's aim is.
  VoxelObject* vo = Make(BakedBox({24, 24, 24}), [](VoxelObject& v) {
    v.destructible = true;
    v.destructScale = 2;
  });
  const glm::vec3 origin(10.3f, 12.1f, 30.f), dir = glm::normalize(glm::vec3(0.05f, 0.035f, -1.f));
  int before = vo->destroyCount;
  RaycastHit hit;
  int shots = 0;
  for (; shots < 20 && Physics::Raycast(origin, dir, 100.f, hit); ++shots) {
    vo->OnGotShot(2.f, hit.point, dir, 3);
    ASSERT_GT(vo->destroyCount, before) << "shot " << shots << " at depth " << 1.f - hit.point.z << " removed nothing";
    before = vo->destroyCount;
    Frames(3);  // the rebuild
    world->CompletePendingCooks();
  }
  EXPECT_LT(shots, 20) << "the hole should pass through the 24 cells";
}

TEST_F(VoxelObjectTest, AfterTheHitParticlePercentageAndPhysics) {
  auto fx = std::make_shared<Template>();
  fx->objectJson = R"({"name": "hitfx", "components": [{"type": "ParticleSystem"}]})";
  VoxelObject* vo = Make(BakedBox({20, 20, 20}, nullptr, {51, 102, 204, 255}), [&](VoxelObject& v) {
    v.destructible = true;
    v.particle.ptr = fx;
    v.destroyDestructionPercentage = true;
    v.destructionGS.physicsOnCollision = true;
  });
  float reported = -1.f;
  int plain = 0;
  vo->onDestructionPercentage.Add([&](glm::vec3, float, float p) { reported = p; });
  vo->onDestruction.Add([&](glm::vec3, float) { ++plain; });
  vo->OnGotShot(2.f, CellWorld(10, 10, 10), {0, 0, 1}, 3);
  Frames(1);  // the hit waits a frame before its effects
  EXPECT_NEAR(reported, 93.f / 8000.f, 1e-6f);
  EXPECT_EQ(plain, 0);
  GameObject* spawned = engine.Find("hitfx");
  ASSERT_NE(spawned, nullptr);
  glm::vec4 c = spawned->GetComponent<ParticleSystem>()->startColor;
  EXPECT_NEAR(c.r, 0.2f, 1e-6f);
  EXPECT_NEAR(c.b, 0.8f, 1e-6f);
  glm::vec4 end = spawned->GetComponent<ParticleSystem>()->endColor;  // fades out, still the model's colour
  EXPECT_NEAR(end.r, 0.2f, 1e-6f);
  EXPECT_NEAR(end.b, 0.8f, 1e-6f);
  EXPECT_EQ(end.a, 0.f);
  EXPECT_TRUE(vo->activeRb);
  auto* rb = vo->VoxelModel()->GetComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_FLOAT_EQ(rb->mass(), vo->totalMass);
  EXPECT_TRUE(vo->mainCollider->convex());
}

TEST_F(VoxelObjectTest, DestructScaleTwoThrowsOneCubePerBlock) {
  VoxelObject* vo = Make(BakedBox({20, 20, 20}), [](VoxelObject& v) {
    v.destructible = true;
    v.destructScale = 2;
  });
  vo->OnGotShot(2.f, CellWorld(10, 10, 10), {1, 0, 0}, 3);
  EXPECT_EQ(vo->destroyCount, 32);
  ASSERT_EQ(cubes.size(), 4u);
  EXPECT_FLOAT_EQ(cubes[0].size, 2.f);
}

TEST_F(VoxelObjectTest, StrengthMustBeAboveMinCollisionMag) {
  VoxelObject* vo = Make(BakedBox({20, 20, 20}), [](VoxelObject& v) { v.destructible = true; });
  vo->OnGotShot(0.35f, CellWorld(10, 10, 10), {0, 0, 1}, 3);
  EXPECT_EQ(vo->destroyCount, 0);
  vo->OnGotShot(0.36f, CellWorld(10, 10, 10), {0, 0, 1}, 3);
  EXPECT_EQ(vo->destroyCount, 93);
  // Not destructible: shots are ignored, JustDamaged still hits.
  vo->destructible = false;
  vo->OnGotShot(5.f, CellWorld(3, 3, 3), {0, 0, 1}, 2);
  EXPECT_EQ(vo->destroyCount, 93);
  vo->JustDamaged(0.f, CellWorld(3, 3, 3), {0, 0, 1}, 2, 1.f);
  EXPECT_GT(vo->destroyCount, 93);
}

TEST_F(VoxelObjectTest, ImpactSizeScaleAboveThreeShattersAtTheFirstHit) {
  for (float scale : {3.5f, 3.0f}) {
    SCOPED_TRACE(scale);
    cubes.clear();
    VoxelObject* vo = Make(BakedBox({20, 20, 20}), [&](VoxelObject& v) {
      v.destructible = true;
      v.impactSizeScale = scale;
    });
    int errors = Log::Count(LogLevel::Error);
    vo->OnGotShot(2.f, CellWorld(10, 10, 10), {0, 0, 1}, 1);
    EXPECT_EQ(vo->isDestroyed, scale > 3.f);
    EXPECT_EQ(Log::Count(LogLevel::Error) - errors, scale > 3.f ? 1 : 0);
    EXPECT_EQ(cubes.size(), scale > 3.f ? 8000u : 93u);  // radius round(3 x 1) = 3 otherwise
    Destroy(&vo->gameObject());
    Frames(1);
  }
}

TEST_F(VoxelObjectTest, TenHitsInOneFrameMakeOneRebuild) {
  VoxelObject* vo = Make(BakedBox({30, 30, 30}), [](VoxelObject& v) { v.destructible = true; });
  Frames(2);
  const int rebuilds = vo->rebuildCount;
  const std::size_t intactVertices = vo->mainCollider->positions().size();
  for (int i = 0; i < 10; ++i) vo->OnGotShot(2.f, CellWorld(2 + 2 * i, 15, 29), {0, 0, 1}, 2);
  EXPECT_EQ(vo->destructionCount, 10);
  Frames(5);
  EXPECT_EQ(vo->rebuildCount, rebuilds + 1);
  EXPECT_EQ(vo->destructionCount, 0);
  // The one rebuild shows the holes: the intact box was 6 quads.
  EXPECT_EQ(intactVertices, 24u);
  EXPECT_GT(vo->mainCollider->positions().size(), intactVertices);
  EXPECT_EQ(vo->GetVoxelCount(), vo->initialVoxelCount - vo->destroyCount);
}

TEST_F(VoxelObjectTest, GlassShattersIntoItsWholeBox) {
  // Half the cells are empty; glass throws a cube for every cell all the same.
  auto baked = BakedBox({10, 10, 10}, [](int x, int, int) { return x < 5; });
  VoxelObject* vo = Make(baked, [](VoxelObject& v) {
    v.destructible = true;
    v.isGlass = true;
  });
  vo->OnGotShot(1.f, CellWorld(2, 2, 2), {0, 1, 0}, 1);
  EXPECT_TRUE(vo->isDestroyed);
  ASSERT_EQ(cubes.size(), 1000u);
  int vanish = 0;
  for (auto& c : cubes) {
    EXPECT_TRUE(c.glass);
    vanish += c.vanish;
    EXPECT_EQ(c.velocity, glm::vec3(0, 1, 0));
  }
  EXPECT_GT(vanish, 400);
  EXPECT_LT(vanish, 600);
  EXPECT_EQ(broken, 500);  // the voxels that were there
  Ref<GameObject> obj = &vo->gameObject();
  Frames(1);
  EXPECT_FALSE(obj);
}

TEST_F(VoxelObjectTest, MeltingThrowsNothingAndShattersBelow150) {
  // 8x8x4 = 256 voxels: a melt of radius 3 leaves more than 150, a wide one goes below.
  VoxelObject* vo = Make(BakedBox({8, 8, 4}), [](VoxelObject& v) { v.destructible = false; });
  const int before = vo->rebuildCount;
  vo->OnMelting(CellWorld(4, 4, 3), 3.f, 0.f);
  EXPECT_EQ(vo->destroyCount, 256 - vo->GetVoxelCount());
  EXPECT_GT(vo->destroyCount, 0);
  EXPECT_TRUE(cubes.empty());
  EXPECT_FALSE(vo->isDestroyed);
  EXPECT_EQ(vo->rebuildCount, before + 1);
  EXPECT_EQ(vo->destructionCount, 0);
  vo->OnMelting(CellWorld(1, 1, 1), 4.f, 0.f);
  ASSERT_LT(vo->initialVoxelCount - vo->destroyCount, 150);
  EXPECT_TRUE(vo->isDestroyed);
  EXPECT_EQ(int(cubes.size()), vo->GetVoxelCount());
  for (auto& c : cubes) EXPECT_EQ(c.velocity, glm::vec3(0.f));
}

TEST_F(VoxelObjectTest, ExplosionAtDistanceZero) {
  // remaining < 2 x minSpace: shattered; otherwise a hit pushed in some direction.
  for (int minSpace : {600, 300}) {
    SCOPED_TRACE(minSpace);
    cubes.clear();
    VoxelObject* vo = Make(BakedBox({10, 10, 10}), [&](VoxelObject& v) {
      v.destructible = true;
      v.minSpace = minSpace;
    });
    Frames(1);  // colliders in the world
    glm::vec3 inside = CellWorld(5, 5, 5);
    vo->OnGotExplosion(3, 4.f, inside);
    if (minSpace == 600) {
      EXPECT_TRUE(vo->isDestroyed);
      EXPECT_EQ(cubes.size(), 1000u);
      EXPECT_EQ(cubes[0].velocity, glm::vec3(0.f));
    } else {
      EXPECT_FALSE(vo->isDestroyed);
      // size round(2 x 1) = 2; radius 2 around the centre: 27 cells, pushed by |n| 4 x 3 x 3.
      EXPECT_EQ(vo->destroyCount, 27);
      ASSERT_FALSE(cubes.empty());
      EXPECT_NEAR(glm::length(cubes[0].velocity), 36.f, 1e-3f);
      EXPECT_NEAR(cubes[0].size, 1.1f, 1e-6f);  // chaos makes cubes 10% larger
    }
    Destroy(&vo->gameObject());
    Frames(1);
  }
}

TEST_F(VoxelObjectTest, ExplosionsSkipObjectsThatAreNotDestructible) {
  VoxelObject* vo = Make(BakedBox({10, 10, 10}));
  vo->OnGotExplosion(10, 100.f, CellWorld(5, 5, 5));
  EXPECT_EQ(vo->destroyCount, 0);
  EXPECT_FALSE(vo->isDestroyed);
}

TEST_F(VoxelObjectTest, FullDestroyRunsOnceAndForceDisappearThrowsNothing) {
  VoxelObject* vo = Make(BakedBox({6, 6, 6}), [](VoxelObject& v) { v.destructScale = 2; });
  vo->FullDestroy({0, 5, 0});
  EXPECT_EQ(cubes.size(), 27u);  // one per 2x2x2 block
  vo->FullDestroy();
  EXPECT_EQ(cubes.size(), 27u);
  EXPECT_EQ(broken, 216);
  Frames(1);

  progress = 0;
  cubes.clear();
  VoxelObject* gone = Make(BakedBox({6, 6, 6}));
  gone->ForceDisappear();
  EXPECT_TRUE(cubes.empty());
  EXPECT_EQ(progress, 216);
}

TEST_F(VoxelObjectTest, VoxelColliderMakesItsBodyAWeapon) {
  VoxelObject* vo = Make(BakedBox({20, 20, 20}), [](VoxelObject& v) { v.destructible = true; });
  GameObject* ball = CreateObject("ball");
  ball->transform().SetPosition(CellWorld(10, 10, 19) + glm::vec3(0, 3, 0));
  ball->AddComponent<SphereCollider>();
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->SetVelocity({0, -20, 0});
  auto* vc = ball->AddComponent<VoxelCollider>();
  vc->impactSize = 2;
  engine.RunUntil([&] { return vo->destroyCount > 0; }, 30, 0.02f);
  EXPECT_GT(vo->destroyCount, 0);
}

}  // namespace
