// Separation: the flood fill's component rules, cutting pieces off a model, break points and the
// support link.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "game/VoxelObjectFixture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/GameLayers.h"
#include "game/voxel/IDestroyAble.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/BreakRelease.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/SeparationJob.h"
#include "game/voxel/VoxelSeparation.h"

using namespace rb;
using rbtest::BakedBox;
using rbtest::VoxelObjectTest;

namespace {

// One filled block of cells with both corners counted in, so a single cell has min equal to max.
struct Box {
  glm::ivec3 min, max;  // inclusive
};

// Builds a job whose grid is empty except for the given boxes. Cells are stored with x running
// fastest, then y, then z, and the write has no bounds check, so each box must lie inside size.
// Boxes may overlap here, since a cell is merely set to 1 twice.
RemoveSeparatedVoxelsJob JobOf(glm::ivec3 size, const std::vector<Box>& boxes) {
  RemoveSeparatedVoxelsJob job;
  job.width = size.x, job.height = size.y, job.depth = size.z;
  job.blocks.assign(std::size_t(size.x) * size.y * size.z, 0);
  for (const Box& b : boxes)
    for (int z = b.min.z; z <= b.max.z; ++z)
      for (int y = b.min.y; y <= b.max.y; ++y)
        for (int x = b.min.x; x <= b.max.x; ++x) job.blocks[std::size_t(x + size.x * (y + size.y * z))] = 1;
  return job;
}

using Cells = std::vector<std::tuple<int, int, int>>;
// The searches may report cells in any order, so both sides of a comparison are sorted first.
// Duplicates are kept, so a cell reported twice makes the comparison fail.
Cells Sorted(const std::vector<glm::ivec3>& v) {
  Cells c;
  for (auto& p : v) c.emplace_back(p.x, p.y, p.z);
  std::sort(c.begin(), c.end());
  return c;
}
// Lists each box's cells in the same sorted form. Unlike in JobOf, overlapping boxes would list a
// cell twice, so the boxes of one expected cut must not share cells.
Cells CellsOf(const std::vector<Box>& boxes) {
  std::vector<glm::ivec3> v;
  for (const Box& b : boxes)
    for (int z = b.min.z; z <= b.max.z; ++z)
      for (int y = b.min.y; y <= b.max.y; ++y)
        for (int x = b.min.x; x <= b.max.x; ++x) v.emplace_back(x, y, z);
  return Sorted(v);
}

// Bars along x on one row of a 100 x 3 x 3 grid; pieces at lower x come first in scan order.
Box Bar(int x0, int len) { return {{x0, 1, 1}, {x0 + len - 1, 1, 1}}; }

// The table fixes these rules: pieces are met in scan order, one under 30 cells is cut, and the
// search ends at the second piece of 30 or more, of which the smaller is cut and on a tie the
// later. With pieces of 40, 31, 35 and 2, the 31 loses to the 40 and the search stops, so the 35
// and even the 2 stay.
TEST(SeparationJob, ComponentRules) {
  struct Case {
    const char* what;
    glm::ivec3 size;
    std::vector<Box> solid;
    std::vector<Box> cut;
  };
  const glm::ivec3 row{100, 3, 3};
  // A bar's last cell is x0 + len - 1, and the next one starts at least one cell later so that the
  // two don't join: Bar(0, 25) fills x 0 to 24, x 25 is the gap, and Bar(26, 15) fills 26 to 40.
  const std::vector<Case> cases = {
      {"40 bar cut into 25 + 15: both below 30", row, {Bar(0, 25), Bar(26, 15)}, {Bar(0, 25), Bar(26, 15)}},
      {"60 then 35: the 35 goes", row, {Bar(0, 60), Bar(61, 35)}, {Bar(61, 35)}},
      {"35 then 60: the 35 goes", row, {Bar(0, 35), Bar(36, 60)}, {Bar(0, 35)}},
      {"35 and 35: the second goes", row, {Bar(0, 35), Bar(36, 35)}, {Bar(36, 35)}},
      {"29 alone goes, 30 alone stays", row, {Bar(0, 29), Bar(30, 30)}, {Bar(0, 29)}},
      {"one big piece and fragments", row, {Bar(0, 5), Bar(6, 50), Bar(57, 3)}, {Bar(0, 5), Bar(57, 3)}},
      {"three big pieces: only the smaller of the first two; nothing after it is examined",
       {140, 3, 3},
       {Bar(0, 40), Bar(41, 31), Bar(73, 35), Bar(109, 2)},
       {Bar(41, 31)}},
      {"fragments before the second big piece go, those after stay",
       {140, 3, 3},
       {Bar(0, 50), Bar(51, 2), Bar(54, 40), Bar(95, 2)},
       {Bar(51, 2), Bar(54, 40)}},
      // Scan order is x first: the piece at x 0..1 far along z is found before the one at z 0.
      {"first found by x, not by flat index",
       {6, 6, 40},
       {{{0, 0, 20}, {1, 4, 23}}, {{3, 0, 0}, {4, 4, 3}}},
       {{{3, 0, 0}, {4, 4, 3}}}},
      {"empty grid", row, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each search gets a job of its own, so neither works on what the other left in blocks or
    // result.
    auto fast = JobOf(c.size, c.solid), plain = JobOf(c.size, c.solid);
    fast.Execute();
    plain.ExecutePlain();
    EXPECT_EQ(Sorted(plain.result), CellsOf(c.cut));
    EXPECT_EQ(Sorted(fast.result), CellsOf(c.cut));
  }
}

// Compares the two searches on random grids, where no expected cut is written down: ExecutePlain
// serves as the reference for Execute. The generator has a fixed seed, so a failing size and
// density comes up again on the next run.
TEST(SeparationJob, RunLabellingMatchesThePlainSearch) {
  // Odd sizes put runs across 64-cell words and row ends; densities around the percolation
  // point give many pieces of every size.
  std::mt19937 rng(11);
  const glm::ivec3 sizes[] = {{1, 1, 1}, {7, 5, 3}, {64, 4, 4}, {65, 9, 7}, {130, 6, 5}, {23, 31, 17}};
  for (glm::ivec3 s : sizes)
    for (double density : {0.2, 0.32, 0.45, 0.7, 1.0}) {
      SCOPED_TRACE(testing::Message() << s.x << "x" << s.y << "x" << s.z << " density " << density);
      RemoveSeparatedVoxelsJob job;
      job.width = s.x, job.height = s.y, job.depth = s.z;
      std::bernoulli_distribution on(density);
      job.blocks.resize(std::size_t(s.x) * s.y * s.z);
      // A solid cell gets a value from 1 to 255, never 0, so the searches have to treat every
      // nonzero byte as solid and not just the 1 that JobOf writes.
      for (auto& b : job.blocks) b = on(rng) ? std::uint8_t(1 + rng() % 255) : 0;
      // The copy has to be taken before Execute, so that both searches start from the same cells
      // and an empty result.
      auto plain = job;
      job.Execute();
      plain.ExecutePlain();
      EXPECT_EQ(Sorted(job.result), Sorted(plain.result));
    }
}

// ---- on a model -------------------------------------------------------------------------------

class SeparationTest : public VoxelObjectTest {
 protected:
  static bool Active(VoxelObject& vo, int x, int y, int z) {
    return vo.data.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, vo.data.Size))].Active();
  }
  // Empties a cell by its alpha alone, without a shot. Nothing is counted or checked as a side
  // effect, so a test decides itself when CheckBreakPoint sees the change.
  static void Clear(VoxelObject& vo, int x, int y, int z) {
    vo.data.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, vo.data.Size))].color.a = 0;
  }
};

// A 20 x 6 x 6 block with a one-cell bar sticking out along x from (20, 2, 2) to (29, 2, 2).
bool BlockWithBar(int x, int y, int z) { return x < 20 || (y == 2 && z == 2); }

// The shot removes the bar's root at x = 20, which leaves the nine cells at x 21 to 29 as a
// separate piece. Nine is below the 30 a piece needs to stay, so they are cut in the same call,
// before a frame runs.
TEST_F(SeparationTest, AShotThatCutsABarOffTurnsTheBarIntoCubes) {
  VoxelObject* vo = Make(BakedBox({30, 6, 6}, BlockWithBar), [](VoxelObject& v) {
    v.destructible = true;
    v.badModel = true;
  });
  const int rebuilds = vo->rebuildCount;
  vo->OnGotShot(2.f, vo->CellToWorld({20, 2, 2}), {0, 0, 1}, 1);  // radius 1: just that cell
  // One cell shot plus nine cut off makes ten, and the model's count, the broken counter and the
  // thrown cubes must agree on it.
  EXPECT_EQ(vo->destroyCount, 10);
  EXPECT_EQ(broken, 10);
  ASSERT_EQ(cubes.size(), 10u);
  for (int x = 21; x < 30; ++x) {
    EXPECT_FALSE(Active(*vo, x, 2, 2));
    // the cell's colour stays; only the presence flag goes
    EXPECT_EQ(vo->data.Blocks[std::size_t(VoxelIndex::To1D(x, 2, 2, vo->data.Size))].color.r, 180);
  }
  EXPECT_TRUE(Active(*vo, 19, 2, 2));
  EXPECT_NEAR(glm::length(cubes.back().position - vo->CellToWorld({29, 2, 2})), 0.f, 1e-4f);
  // The cells change at once but the rebuild lands some frames later, so the rebuild count is
  // compared only after these.
  Frames(10);
  EXPECT_GT(vo->rebuildCount, rebuilds);
  // Only the block is left: 20 * 6 * 6 = 720.
  EXPECT_EQ(vo->GetVoxelCount(), 720);
}

// With destructScale 2, a removed cell throws a cube only if all its coordinates are multiples of
// 2. Of the eight cells from (2, 2, 2) to (3, 3, 3) only the first qualifies, and its cube has
// size 2 to stand for the whole block.
TEST_F(SeparationTest, ReplaceByVoxelThrowsOneCubePerBlockCorner) {
  VoxelObject* vo = Make(BakedBox({8, 8, 8}), [](VoxelObject& v) { v.destructScale = 2; });
  progress = 0;
  std::vector<glm::ivec3> points;
  for (int z = 2; z < 4; ++z)
    for (int y = 2; y < 4; ++y)
      for (int x = 2; x < 4; ++x) points.emplace_back(x, y, z);
  points.emplace_back(5, 5, 5);  // odd corner: no cube
  VoxelSeparation::ReplaceByVoxel(*vo, points);
  EXPECT_EQ(cubes.size(), 1u);
  EXPECT_FLOAT_EQ(cubes[0].size, 2.f);
  // Cells are counted whether or not they throw a cube: eight from the block and the odd one make
  // nine.
  EXPECT_EQ(vo->destroyCount, 9);
  EXPECT_EQ(broken, 9);
  EXPECT_EQ(progress, 9);
  EXPECT_FALSE(Active(*vo, 5, 5, 5));
}

// The first check records which cells of the watched face are filled, and later checks wait until
// all of those are empty. Cells cleared before the first check therefore never enter the list.
TEST_F(SeparationTest, WatchedFacesBreakWhenEveryVoxelTheyHadIsGone) {
  BreakCallback* bc = nullptr;
  VoxelObject* vo = Make(BakedBox({4, 4, 4}), [&](VoxelObject& v) {
    bc = v.gameObject().AddComponent<BreakCallback>();
    bc->breakAtEndY = true;
  });
  ASSERT_EQ(vo->breakCallback.Get(), bc);
  int breaks = 0;
  bc->onBreak.Add([&] { ++breaks; });
  // Empty the y = 3 face except one cell, then that one.
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) Clear(*vo, x, 3, z);
  // Puts one cell back by restoring its alpha, so the first check finds a face of exactly one
  // cell.
  vo->data.Blocks[std::size_t(VoxelIndex::To1D(1, 3, 2, vo->data.Size))].color.a = 255;
  VoxelBreakPoints::CheckBreakPoint(*vo);
  ASSERT_TRUE(vo->endYBlocks.has_value());
  EXPECT_EQ(vo->endYBlocks->size(), 1u);  // the face list holds what was there at the first check
  EXPECT_EQ(breaks, 0);
  Clear(*vo, 1, 3, 2);
  VoxelBreakPoints::CheckBreakPoint(*vo);
  EXPECT_EQ(breaks, 1);
  EXPECT_FALSE(vo->breakCallback);
  // The watcher was dropped from the model by the break, so another check must not raise it a
  // second time.
  VoxelBreakPoints::CheckBreakPoint(*vo);
  EXPECT_EQ(breaks, 1);
  // The model lets go of the watcher at once, but the component itself is only gone from the
  // object after a frame.
  Frames(1);
  EXPECT_EQ(vo->GetComponent<BreakCallback>(), nullptr);
}

TEST_F(SeparationTest, FaceCellOrderAndAFaceEmptyAtTheFirstCheck) {
  // Three different index ranges would hide less, so y is 3 here while x and z are 2: a face has
  // six cells on x or z and four on y.
  auto grid = OptimizedVoxelData({2, 3, 2}, std::vector<OptimizedVoxel>(12, OptimizedVoxel(Color32{1, 1, 1, 1}, true)));
  auto idx = [&](int x, int y, int z) { return VoxelIndex::To1D(x, y, z, grid.Size); };
  using F = VoxelBreakPoints::Face;
  // The order matters as well as the set. On an x face y is the outer loop and z the inner one; on
  // a z face x is the outer and y the inner.
  EXPECT_EQ(VoxelBreakPoints::FaceCells(grid, F::StartX), (std::vector<int>{idx(0, 0, 0), idx(0, 0, 1), idx(0, 1, 0),
                                                                            idx(0, 1, 1), idx(0, 2, 0), idx(0, 2, 1)}));
  EXPECT_EQ(VoxelBreakPoints::FaceCells(grid, F::EndZ), (std::vector<int>{idx(0, 0, 1), idx(0, 1, 1), idx(0, 2, 1),
                                                                          idx(1, 0, 1), idx(1, 1, 1), idx(1, 2, 1)}));

  BreakCallback* bc = nullptr;
  VoxelObject* vo = Make(BakedBox({5, 5, 5}, [](int x, int, int) { return x > 0; }), [&](VoxelObject& v) {
    bc = v.gameObject().AddComponent<BreakCallback>();
    bc->breakAtEndX = true;  // still full: checked first, stays
    bc->breakAtStartX = true;
  });
  int breaks = 0;
  bc->onBreak.Add([&] { ++breaks; });
  // Nothing is filled at x = 0, so the list recorded for that face is empty from the start and the
  // very first check counts as a break.
  VoxelBreakPoints::CheckBreakPoint(*vo);
  EXPECT_EQ(breaks, 1);
}

// Each entry watches one cell by its flat index and is used up when that cell is found empty.
// Entries are walked from the last to the first, so removing one doesn't disturb those still to be
// visited.
TEST_F(SeparationTest, SpecificBreakPointsRaiseWhenTheirCellEmpties) {
  BreakCallback* bc = nullptr;
  const glm::ivec3 size{4, 4, 4};
  VoxelObject* vo = Make(BakedBox(size, [](int x, int y, int z) { return !(x == 0 && y == 0 && z == 0); }),
                         [&](VoxelObject& v) {
                           bc = v.gameObject().AddComponent<BreakCallback>();
                           bc->breakKinematicCheck = true;
                           bc->specificBreakPoints.resize(3);
                           bc->specificBreakPoints[0].Key = VoxelIndex::To1D(0, 0, 0, size);  // empty from the start
                           bc->specificBreakPoints[1].Key = VoxelIndex::To1D(1, 1, 1, size);
                           bc->specificBreakPoints[2].Key = VoxelIndex::To1D(2, 2, 2, size);
                         });
  ASSERT_TRUE(bc->haveAny);
  std::vector<int> raised;
  int kinematic = 0, breaks = 0;
  // The number is captured by value and stays with its handler, so it still names the original
  // entry after earlier ones have been removed from the list.
  for (int i = 0; i < 3; ++i) bc->specificBreakPoints[std::size_t(i)].Value.Add([&raised, i] { raised.push_back(i); });
  bc->breakKinematic.Add([&] { ++kinematic; });
  bc->onBreak.Add([&] { ++breaks; });

  VoxelBreakPoints::CheckBreakPoint(*vo);
  EXPECT_EQ(raised, (std::vector<int>{0}));
  EXPECT_EQ(kinematic, 1);

  Clear(*vo, 1, 1, 1);
  Clear(*vo, 2, 2, 2);
  VoxelBreakPoints::CheckBreakPoint(*vo);
  EXPECT_EQ(raised, (std::vector<int>{0, 2, 1}));  // last entry first
  // Two points were raised in this check but breakKinematic went up by one only: it is raised once
  // per check, not once per point.
  EXPECT_EQ(kinematic, 2);
  // All used up: the watcher leaves without a break.
  EXPECT_EQ(breaks, 0);
  EXPECT_FALSE(vo->breakCallback);
}

// TriggerBreakPoint raises every point at once and uses none up. TriggerFirstBreakPoint waits for
// the next frame and uses up the point it raises, so calling it again reaches the next one.
TEST_F(SeparationTest, TriggeringBreakPointsByHand) {
  BreakCallback* bc = nullptr;
  VoxelObject* vo = Make(BakedBox({4, 4, 4}), [&](VoxelObject& v) {
    bc = v.gameObject().AddComponent<BreakCallback>();
    bc->specificBreakPoints.resize(2);
  });
  std::vector<int> raised;
  for (int i = 0; i < 2; ++i) bc->specificBreakPoints[std::size_t(i)].Value.Add([&raised, i] { raised.push_back(i); });
  bc->TriggerBreakPoint();
  EXPECT_EQ(raised, (std::vector<int>{0, 1}));
  EXPECT_EQ(bc->specificBreakPoints.size(), 2u);
  bc->TriggerFirstBreakPoint();
  EXPECT_EQ(raised.size(), 2u);  // next frame
  Frames(1);
  EXPECT_EQ(raised, (std::vector<int>{0, 1, 0}));
  bc->TriggerFirstBreakPoint();
  Frames(1);
  EXPECT_EQ(raised, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_FALSE(vo->breakCallback);  // used up
}

// Damage adds up until it reaches the total, here 100 for a by default. The support then gives
// way, its body stops being kinematic, and each support in dependBy receives a fixed shock of 100,
// whatever the size of the last hit.
TEST(HybridRigidBody, GivesWayAtTheTotalAndPassesTheShockOn) {
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  auto make = [](const char* name) {
    GameObject* g = CreateObject(name);
    auto* h = g->AddComponent<HybridRigidBody>();
    auto* body = g->AddComponent<Rigidbody>();
    // There is no model here to bind the support to its body, so the test does it; binding is what
    // leaves the body kinematic.
    h->OnBinding(body, nullptr);
    return h;
  };
  HybridRigidBody* a = make("a");
  HybridRigidBody* b = make("b");
  HybridRigidBody* c = make("c");
  // The list holds a itself and a null entry on purpose: passing the shock on has to get past
  // both.
  a->dependBy = {b, a, nullptr};
  b->dependBy = {a, c};  // a ring back to a
  b->totalSqrForce = 150;
  c->totalSqrForce = 150;
  EXPECT_TRUE(a->rb->isKinematic());
  int destroyed = 0;
  for (auto* h : {a, b, c}) h->onDestroy.Add([&] { ++destroyed; });

  a->OnVoxelDamaged(60);
  EXPECT_FALSE(a->isDestroyed);
  a->OnVoxelDamaged(40);  // 100 >= 100
  EXPECT_TRUE(a->isDestroyed);
  EXPECT_FALSE(a->rb->isKinematic());
  EXPECT_NE(a->rb->collisionDetectionMode(), CollisionDetectionMode::Discrete);  // flung: must not tunnel
  EXPECT_FLOAT_EQ(b->currentSqrForce, 100.f);  // affectForce
  EXPECT_FALSE(b->isDestroyed);
  EXPECT_EQ(destroyed, 1);
  a->OnVoxelDamaged(500);  // given way already: nothing
  // b stands at 100 from the shock, and 50 more brings it to its total of 150. c then receives 100
  // of its 150 and holds, so the chain ends there.
  b->OnVoxelDamaged(50);   // 150: b goes, the shock reaches c but not a again
  EXPECT_TRUE(b->isDestroyed);
  EXPECT_FLOAT_EQ(c->currentSqrForce, 100.f);
  EXPECT_FALSE(c->isDestroyed);
  EXPECT_EQ(destroyed, 2);
  // The object is fetched before the frame, because the frame removes the component and the
  // pointer a can't be used after it.
  GameObject& objectA = a->gameObject();
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(objectA.GetComponent<HybridRigidBody>(), nullptr);
}

// A break point releases the supports the scene wired to it: cutting the watched face gives way
// each listed support at once, however little damage it had taken; one already given way, or
// gone, is skipped.
TEST_F(SeparationTest, BreakReleaseGivesWayTheListedSupportsWhenTheFaceIsCut) {
  auto support = [](const char* name, float total) {
    GameObject* g = CreateObject(name);
    auto* h = g->AddComponent<HybridRigidBody>();
    h->totalSqrForce = total;
    h->OnBinding(g->AddComponent<Rigidbody>(), nullptr);
    return h;
  };
  HybridRigidBody* shade = support("shade", 1000.f);
  HybridRigidBody* spent = support("spent", 10.f);
  HybridRigidBody* gone = support("gone", 10.f);
  int shadeDown = 0;
  shade->onDestroy.Add([&] { ++shadeDown; });
  BreakCallback* bc = nullptr;
  VoxelObject* pole = Make(BakedBox({2, 2, 6}), [&](VoxelObject& v) {
    bc = v.gameObject().AddComponent<BreakCallback>();
    bc->breakAtEndZ = true;
    v.gameObject().AddComponent<BreakRelease>()->release = {shade, spent, gone, nullptr};
  });
  // The frame after this sweeps the object away, so the release list meets an entry whose support
  // no longer exists.
  Destroy(&gone->gameObject());
  Frames(1);
  // Given way after the last frame: still there (a spent support is swept with the next frame).
  spent->OnVoxelDamaged(10);
  ASSERT_TRUE(spent->isDestroyed);
  ASSERT_EQ(pole->breakCallback.Get(), bc);
  // This check has to come before the cells are cleared, as it records the filled face at z = 5
  // that the later check compares against.
  VoxelBreakPoints::CheckBreakPoint(*pole);  // the top face's four cells are listed
  EXPECT_FALSE(shade->isDestroyed);
  spent->OnVoxelDamaged(10);  // gives way now; it is removed at the end of the frame
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) Clear(*pole, x, y, 5);
  VoxelBreakPoints::CheckBreakPoint(*pole);
  EXPECT_TRUE(shade->isDestroyed);
  EXPECT_FALSE(shade->rb->isKinematic()) << "the shade falls";
  // The shade took no hit at all, yet ends exactly at its total: the release fills up what was
  // left, 1000 here.
  EXPECT_FLOAT_EQ(shade->currentSqrForce, 1000.f);
  EXPECT_FLOAT_EQ(spent->currentSqrForce, 10.f) << "a support that gave way already is left alone";
  EXPECT_EQ(shadeDown, 1);
  EXPECT_FALSE(pole->breakCallback) << "the break point is used up";
}

// A support destroyed whole has given way: the pieces wired to it get its shock. A piece that only
// touches it is left to its own supports (a table top stands on its other legs).
TEST_F(SeparationTest, ASupportDestroyedWholePassesItsShockOn) {
  // Makes an object count as destroyable while ignoring every hit, so a support on it can give way
  // only through a shock passed to it.
  struct Piece : Component, IDestroyAble {
    void OnGotExplosion(int, float, const glm::vec3&) override {}
    void OnGotShot(float, const glm::vec3&, const glm::vec3&, int) override {}
    void OnVoxelCollision(const Collision&, float, int, float) override {}
    void OnMelting(const glm::vec3&, float, float) override {}
  };
  auto piece = [](const char* name, const glm::vec3& at) {
    GameObject* g = CreateObject(name);
    g->layer = layers::Destruct;
    g->transform().SetPosition(at);
    g->AddComponent<BoxCollider>()->SetSize(glm::vec3(0.5f));
    g->AddComponent<Piece>();
    auto* h = g->AddComponent<HybridRigidBody>();
    h->OnBinding(g->AddComponent<Rigidbody>(), nullptr);
    return h;
  };
  // It hangs 30 units up, away from the frame, so only the dependBy link can reach it.
  HybridRigidBody* dependent = piece("dependent", {0.f, 30.f, 0.f});
  VoxelObject* frame = Make(BakedBox({4, 4, 8}), [&](VoxelObject& v) {
    v.destructible = true;
    v.gameObject().AddComponent<HybridRigidBody>()->dependBy = {dependent};
  });
  // The neighbour below is placed from the collider's bounds, so the collider must exist by now.
  ASSERT_NE(frame->mainCollider, nullptr);
  Bounds b = frame->mainCollider->bounds();
  HybridRigidBody* touching = piece("touching", {b.max().x + 0.4f, b.center.y, b.center.z});
  Frames(1);
  frame->FullDestroy();
  // The shock of 100 equals the default total, so a single one is enough.
  EXPECT_TRUE(dependent->isDestroyed) << "the frame's support gave way and passed its shock on";
  EXPECT_FALSE(dependent->rb->isKinematic());
  EXPECT_FALSE(touching->isDestroyed);
}

// Every voxel a hit removes adds 1 to the support's damage. Radius 3 takes the 93 cells whose
// centres lie closer than 3 cells, which stays under the default total of 100; radius 2 takes 27
// more by the same rule, and 93 + 27 = 120 makes the support give way.
TEST_F(SeparationTest, SupportLinkIsBoundToTheModelAndFedByItsHits) {
  VoxelObject* vo = Make(BakedBox({12, 12, 12}), [](VoxelObject& v) {
    v.destructible = true;
    v.startWithPhysics = true;
    v.gameObject().AddComponent<HybridRigidBody>();
  });
  auto* h = vo->GetComponent<HybridRigidBody>();
  ASSERT_TRUE(vo->mainRb);
  EXPECT_EQ(vo->mainHybridRb.Get(), h);
  EXPECT_TRUE(vo->mainRb->isKinematic());
  vo->OnGotShot(2.f, vo->CellToWorld({6, 6, 6}), {0, 0, 1}, 3);  // 93 voxels
  EXPECT_FLOAT_EQ(h->currentSqrForce, 93.f);
  EXPECT_TRUE(vo->mainRb->isKinematic());
  vo->OnGotShot(2.f, vo->CellToWorld({2, 2, 2}), {0, 0, 1}, 2);
  EXPECT_TRUE(h->isDestroyed);
  EXPECT_FALSE(vo->mainRb->isKinematic());
  // Once the support has given way the model drops its link, so later hits have nothing to feed.
  EXPECT_FALSE(vo->mainHybridRb);
}

}  // namespace
