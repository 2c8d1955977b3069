// The loose-cube pool: rotation, settings that grow, shrink and switch shadows, the extra pull on
// falling cubes, drawing through the instanced path and cubes thrown by a voxel model.
#include <gtest/gtest.h>

#include <set>

#include "game/VoxelObjectFixture.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/common/QualitySettings.h"
#include "game/common/SignalHub.h"
#include "game/voxel/MaterialPalette.h"
#include "game/voxel/VoxelPool.h"

using namespace rb;

namespace {

class VoxelPoolTest : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld* world = engine.AddModule<PhysicsWorld>();
  VoxelPool* pool = nullptr;

  void TearDown() override {
    QualitySettings::Reset();
    CubeThrower::Install(nullptr);
  }
  // The authored pool template with `size` cubes.
  void MakePool(int size) {
    QualitySettings::VoxelPoolSize = size;
    GameObject* g = Instantiate("templates/voxel_pool.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    pool = g->GetComponent<VoxelPool>();
    ASSERT_NE(pool, nullptr);
    engine.RunFrames(1, 0.02f);
  }
  std::vector<VoxelPooledObject*> QueueNow() {
    std::vector<VoxelPooledObject*> q;
    for (auto& r : VoxelPool::Queue()) q.push_back(r.Get());
    return q;
  }
  void Settings(int size, bool shadows) {
    QualitySettings::VoxelPoolSize = size;
    QualitySettings::VoxelShadowEnable = shadows;
    SignalHub::OnSettingUpdate.Raise();
  }
};

TEST_F(VoxelPoolTest, StartFillsTheRingWithInactiveMinimumSolverCubes) {
  MakePool(5);
  ASSERT_EQ(VoxelPool::Count(), 5u);
  EXPECT_EQ(pool->poolSize, 5);
  for (VoxelPooledObject* c : QueueNow()) {
    EXPECT_FALSE(c->gameObject().activeSelf());
    ASSERT_NE(c->Body(), nullptr);
    EXPECT_EQ(c->Body()->solverIterations(), 1);
    EXPECT_EQ(c->Body()->solverVelocityIterations(), 1);
    EXPECT_EQ(c->gameObject().layer, LayerMask::NameToLayer("LooseVoxel")) << "loose cubes stay out of the shots at models";
  }
}

TEST_F(VoxelPoolTest, RequestsRotateThroughTheRing) {
  MakePool(3);
  auto q = QueueNow();
  VoxelPooledObject* got[4];
  for (auto*& g : got) g = VoxelPool::Get();
  EXPECT_EQ(got[0], q[0]);
  EXPECT_EQ(got[1], q[1]);
  EXPECT_EQ(got[2], q[2]);
  EXPECT_EQ(got[3], q[0]);  // the first thrown comes back, even mid-flight
  EXPECT_EQ(QueueNow(), (std::vector<VoxelPooledObject*>{q[1], q[2], q[0]}));
}

TEST_F(VoxelPoolTest, KnockedOutVoxelsTakeAtMostTheirShareOfTheRingPerFrame) {
  MakePool(8);
  struct Case {
    float share;
    int perFrame;
  };
  for (Case c : {Case{0.25f, 2}, Case{0.5f, 4}, Case{1.f, 8}, Case{0.01f, 1}}) {
    SCOPED_TRACE(c.share);
    pool->throwsPerFrameShare = c.share;
    engine.RunFrames(1, 0.02f);
    std::set<VoxelPooledObject*> given;
    for (int i = 0; i < c.perFrame; ++i) {
      VoxelPooledObject* got = VoxelPool::GetForThrow();
      ASSERT_NE(got, nullptr) << "request " << i;
      given.insert(got);
    }
    EXPECT_EQ(given.size(), std::size_t(c.perFrame)) << "distinct cubes within the share";
    EXPECT_EQ(VoxelPool::GetForThrow(), nullptr) << "the frame's share is spent";
    EXPECT_NE(VoxelPool::Get(), nullptr) << "plain requests still rotate the ring";
    engine.RunFrames(1, 0.02f);
    EXPECT_NE(VoxelPool::GetForThrow(), nullptr) << "the next frame has its share again";
  }
}

TEST_F(VoxelPoolTest, ShrinkingDestroysTheLeastRecentlyRequestedAndGrowingAppends) {
  MakePool(250);
  for (int i = 0; i < 30; ++i) VoxelPool::Get()->Throw({0, 5, 0}, 1.f, {}, nullptr);
  std::vector<Ref<VoxelPooledObject>> before(VoxelPool::Queue().begin(), VoxelPool::Queue().end());
  Settings(100, true);
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(pool->poolSize, 100);
  ASSERT_EQ(VoxelPool::Count(), 100u);
  for (int i = 0; i < 150; ++i) EXPECT_FALSE(before[std::size_t(i)]) << "front cube " << i << " should be gone";
  for (int i = 0; i < 100; ++i) EXPECT_EQ(VoxelPool::Queue()[std::size_t(i)], before[std::size_t(150 + i)]);

  Settings(103, true);
  ASSERT_EQ(VoxelPool::Count(), 103u);
  EXPECT_EQ(VoxelPool::Queue()[0], before[150]);
  EXPECT_FALSE(VoxelPool::Queue()[102]->gameObject().activeSelf());
}

TEST_F(VoxelPoolTest, PoolSizeBelowOneIsRaisedToOne) {
  MakePool(0);
  EXPECT_EQ(VoxelPool::Count(), 1u);
  EXPECT_NE(VoxelPool::Get(), nullptr);
  Settings(-4, true);
  EXPECT_EQ(VoxelPool::Count(), 1u);
}

TEST_F(VoxelPoolTest, NoPoolGivesNoCube) {
  MakePool(2);
  Destroy(&pool->gameObject());
  for (auto& r : VoxelPool::Queue()) Destroy(&r->gameObject());
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(VoxelPool::Get(), nullptr);
  EXPECT_EQ(CubeThrower::Current(), nullptr);
}

TEST_F(VoxelPoolTest, FallingCubesGetTheExtraPull) {
  MakePool(2);
  auto q = QueueNow();
  for (VoxelPooledObject* c : q) {
    c->Throw({0, 50, c == q[0] ? 0.f : 10.f}, 1.f, {}, nullptr);
    c->Body()->SetUseGravity(false);
    c->Body()->SetDrag(0.f);
  }
  q[0]->Body()->SetVelocity({0, -0.3f, 0});
  q[1]->Body()->SetVelocity({0, -0.5f, 0});
  VoxelPool::UpdateGravity();
  engine.RunFrames(1, 0.02f);  // one physics step
  EXPECT_NEAR(q[0]->Body()->velocity().y, -0.3f, 1e-4f);
  EXPECT_NEAR(q[1]->Body()->velocity().y, -0.5f - 105.f * 0.02f, 1e-3f);
  engine.RunFrames(1, 0.02f);  // the pull lasts one step only
  EXPECT_NEAR(q[1]->Body()->velocity().y, -0.5f - 105.f * 0.02f, 1e-3f);
}

// A cube that has fallen out of the room would fall, awake, for ever: below the pool's limit it
// is put away (inactive, still in the ring, not drawn); one just above stays in play.
TEST_F(VoxelPoolTest, CubesFallenOutOfTheRoomArePutAway) {
  MakePool(2);
  auto q = QueueNow();
  q[0]->Throw({0, pool->lostBelowY - 1.f, 0}, 1.f, {0, -30, 0}, nullptr);
  q[1]->Throw({5, pool->lostBelowY + 20.f, 0}, 1.f, {}, nullptr);
  engine.RunFrames(1, 0.02f);
  EXPECT_FALSE(q[0]->gameObject().activeSelf());
  EXPECT_TRUE(q[1]->gameObject().activeSelf());
  EXPECT_EQ(pool->lostCubes, 1);
  EXPECT_EQ(pool->drawnCubes, 1);
  EXPECT_EQ(VoxelPool::Count(), 2u);
  EXPECT_EQ(VoxelPool::Get(), q[0]);  // and comes back in its turn
}

TEST_F(VoxelPoolTest, CubesDrawInstancedWithTheirMaterialsAndFollowTheShadowSwitch) {
  MakePool(4);
  auto red = Material::Make({1, 0, 0, 1});
  auto glass = Material::Make({0.7f, 0.8f, 0.9f, 0.3f});
  VoxelPool::Get()->Throw({0, 1, 0}, 0.5f, {}, red);
  VoxelPool::Get()->Throw({2, 1, 0}, 0.5f, {}, glass);
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(pool->drawnCubes, 2);
  auto batches = pool->gameObject().GetComponents<CubeInstanceRenderer>();
  ASSERT_EQ(batches.size(), 4u);
  auto drawn = [&](bool transparent, bool shadows) {
    for (auto* b : batches)
      if (b->material->transparent == transparent && b->castShadows == shadows) return b;
    return static_cast<CubeInstanceRenderer*>(nullptr);
  };
  ASSERT_EQ(drawn(false, true)->colors.size(), 1u);
  EXPECT_EQ(drawn(false, true)->colors[0], red->color);
  EXPECT_FLOAT_EQ(drawn(false, true)->matrices[0][0][0], 0.5f);  // the cube's scale
  ASSERT_EQ(drawn(true, true)->colors.size(), 1u);

  Settings(4, false);  // cubes already lying in the room lose their shadows too
  engine.RunFrames(1, 0.02f);
  for (VoxelPooledObject* c : QueueNow()) EXPECT_FALSE(c->castShadows);
  EXPECT_TRUE(drawn(false, true)->colors.empty());
  EXPECT_EQ(drawn(false, false)->colors.size(), 1u);
  Settings(5, false);
  EXPECT_FALSE(VoxelPool::Queue().back()->castShadows);  // grown cubes follow the switch
}

TEST_F(VoxelPoolTest, AHitThrowsPoolCubesWithPaletteMaterials) {
  MakePool(200);
  auto palette = AssetDatabase::Load<MaterialPalette>("materials/palette.json");
  GameObject* g = CreateObject("model");
  auto* vo = g->AddComponent<VoxelObject>();
  vo->voxelBakedData.ptr = rbtest::BakedBox({10, 10, 10}, nullptr, {168, 116, 63, 255});  // oak
  vo->palette.ptr = palette;
  vo->destructible = true;
  engine.RunFrames(1, 0.02f);
  vo->OnGotShot(2.f, vo->CellToWorld({5, 5, 5}), {0, 0, 1}, 2);
  int active = 0;
  std::set<std::uint32_t> bursts;
  for (VoxelPooledObject* c : QueueNow())
    if (c->gameObject().activeSelf()) {
      ++active;
      EXPECT_EQ(c->material, palette->GetMaterial(Color32{168, 116, 63, 255}));
      bursts.insert(c->Body()->passThroughGroup());
      // It starts inside the model's old shape and passes through it until the rebuild lands.
      ASSERT_EQ(c->Body()->ignoredShapes().size(), 1u);
      EXPECT_EQ(c->Body()->ignoredShapes()[0].collider.Get(), static_cast<Collider*>(vo->mainCollider));
    }
  EXPECT_EQ(active, vo->cubesThrown);
  EXPECT_GT(active, 0);
  // One hit's cubes fly as one burst (they pass through each other); the next hit is another.
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_NE(*bursts.begin(), 0u);
  const int first = vo->cubesThrown;
  vo->OnGotShot(2.f, vo->CellToWorld({5, 5, 1}), {0, 0, -1}, 2);
  ASSERT_GT(vo->cubesThrown, first);
  EXPECT_NE(VoxelPool::Queue().back()->Body()->passThroughGroup(), *bursts.begin());
  VoxelPooledObject* single = VoxelPool::Get();
  single->Throw({0, 1, 0}, 1.f, {}, nullptr);  // thrown on its own: no burst
  EXPECT_EQ(single->Body()->passThroughGroup(), 0u);
  EXPECT_TRUE(single->Body()->ignoredShapes().empty());
}

TEST_F(VoxelPoolTest, GlassCubesThatVanishGoAfterTwoSecondsUnlessThrownAgain) {
  MakePool(2);
  auto q = QueueNow();
  for (VoxelPooledObject* c : q) {
    c->Throw({0, 1, 0}, 1.f, {}, nullptr);
    c->VanishAfter(2.f);
  }
  engine.RunFrames(50, 0.02f);  // 1 s
  q[1]->Throw({0, 1, 0}, 1.f, {}, nullptr);  // reused: its old timer no longer applies
  engine.RunFrames(55, 0.02f);
  EXPECT_FALSE(q[0]->gameObject().activeSelf());
  EXPECT_TRUE(q[1]->gameObject().activeSelf());
}

// Knocked-out cubes are thrown at up to 90 units/s, two cells or more per physics step, at floors,
// walls and ceilings that are voxel models one cell thick (surface meshes with no inside). Every
// cube stays in the room and ends at rest on the floor, where a player can shoot it again.
TEST_F(VoxelPoolTest, FastCubesStayInsideTheRoomAndComeToRestOnTheFloor) {
  MakePool(32);
  auto slab = [&](glm::ivec3 cells, glm::vec3 at) {
    GameObject* g = CreateObject("slab");
    g->transform().SetPosition(at);
    auto* vo = g->AddComponent<VoxelObject>();
    vo->voxelBakedData.ptr = rbtest::BakedBox(cells);
    return vo;
  };
  // Grid z is world up and grid y world -z; each slab is one cell thick. The inside of the room is
  // x in [0, 38], y in [1, 25], z in [-38, 0].
  slab({40, 40, 1}, {0, 0, 0});    // floor, top face at y = 1
  slab({40, 40, 1}, {0, 25, 0});   // ceiling, bottom face at y = 25
  slab({1, 40, 26}, {39, 0, 0});   // walls, inner faces at x = 38, x = 0, z = 0 and z = -38
  slab({1, 40, 26}, {1, 0, 0});
  slab({40, 1, 26}, {0, 0, 0});
  slab({40, 1, 26}, {0, 0, -38});
  engine.RunFrames(1, 0.02f);
  world->CompletePendingCooks();

  struct Case {
    glm::vec3 velocity;
    float size;
  };
  const Case cases[] = {
      {{0, -90, 0}, 1.f},  {{0, -90, 0}, 2.f},  {{90, 0, 0}, 1.f},   {{90, 0, 0}, 2.f},
      {{0, 90, 0}, 1.f},   {{0, 90, 0}, 2.f},   {{64, -64, 0}, 1.f}, {{64, 64, 0}, 1.f},
      {{30, -30, 10}, 1.f}, {{90, 30, -20}, 1.f},
  };
  std::vector<VoxelPooledObject*> thrown;
  float z = -4.f;
  for (const Case& c : cases) {
    VoxelPooledObject* cube = VoxelPool::Get();
    cube->Throw({30, 12, z}, c.size, c.velocity, nullptr);
    thrown.push_back(cube);
    z -= 3.f;
  }
  for (int frame = 0; frame < 250; ++frame) {  // 5 s
    if (frame % 5 == 4) VoxelPool::UpdateGravity();  // as the gameplay scene does
    engine.RunFrames(1, 0.02f);
    for (std::size_t i = 0; i < thrown.size(); ++i) {
      glm::vec3 p = thrown[i]->transform().position();
      if (i == 8 && frame < 40) { glm::vec3 v = thrown[i]->Body()->velocity(); printf("f%d %f %f %f v %f %f %f\n", frame, p.x, p.y, p.z, v.x,v.y,v.z); }
      ASSERT_TRUE(p.y > 1.f && p.y < 25.f && p.x > 0.f && p.x < 38.f && p.z < 0.f && p.z > -38.f)
          << "cube " << i << " left the room at frame " << frame << ": " << p.x << ", " << p.y << ", " << p.z;
    }
  }
  for (std::size_t i = 0; i < thrown.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "cube " << i);
    Rigidbody* b = thrown[i]->Body();
    EXPECT_LT(glm::length(b->velocity()), 0.5f);
    // On the floor, or on another cube lying there.
    EXPECT_LT(thrown[i]->transform().position().y, 1.f + 2.5f * cases[i].size);
  }
}

}  // namespace
