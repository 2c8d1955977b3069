// The loose-cube pool under a blast: cubes taken and thrown again many times within one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "game/common/QualitySettings.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"

using namespace rb;

// A blast throws far more cubes than the ring holds, so within one frame a cube is taken and
// thrown again many times. Only its last throw may count: the room must end up exactly as if
// only the last request of every cube had been made.
namespace {
namespace rethrow {

struct CubeState {
  bool active = false;
  glm::vec3 position{0.f}, scale{0.f}, velocity{0.f}, angularVelocity{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  int material = -1;  // index into the run's materials
};

struct Request {
  glm::vec3 position, velocity;
  float size;
  int material;
  bool vanish;
};

// Request i of the burst: sizes, materials and the vanish flag change from one request to the next.
Request Burst(int i) {
  const float a = float(i) * 0.37f;
  return {{std::sin(a) * 2.f, 1.5f + float(i % 5) * 0.3f, std::cos(a) * 2.f},
          {std::cos(a) * 3.f, 2.f + float(i % 3), -std::sin(a) * 3.f},
          0.1f + 0.05f * float(i % 4),
          i % 3,
          i % 4 == 1};
}

constexpr int kCubes = 6;
constexpr int kBurst = 20 * kCubes;  // every cube taken 20 times in one frame

// Runs a room with a pool of kCubes: a first volley that lands, then one frame in which requests
// [from, kBurst) of the burst are made, then `after` physics frames. Returns the ring front to back.
std::vector<CubeState> RunRoom(int from, int after) {
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  GameObject* floor = CreateObject("floor");
  floor->transform().SetPosition({0.f, -0.5f, 0.f});
  floor->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 40.f});
  QualitySettings::VoxelPoolSize = kCubes;
  Instantiate("templates/voxel_pool.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  engine.RunFrames(1, 0.02f);
  std::vector<std::shared_ptr<Material>> mats = {Material::Make({1, 0, 0, 1}), Material::Make({0, 1, 0, 1}),
                                                 Material::Make({0.7f, 0.8f, 0.9f, 0.3f})};
  for (int i = 0; i < kCubes; ++i) VoxelPool::Get()->Throw({float(i), 3.f, 0.f}, 0.2f, {0.f, 1.f, 0.f}, mats[0]);
  engine.RunFrames(15, 0.02f);  // mid-flight and landing when the burst comes

  // The burst takes every cube a whole number of times, so the ring ends in the same order
  // whichever requests are made.
  for (int i = from; i < kBurst; ++i) {
    const Request r = Burst(i);
    VoxelPooledObject* c = VoxelPool::Get();
    c->Throw(r.position, r.size, r.velocity, mats[std::size_t(r.material)]);
    if (r.vanish) c->VanishAfter(2.f);
  }
  engine.RunFrames(after, 0.02f);

  std::vector<CubeState> out;
  for (auto& ref : VoxelPool::Queue()) {
    VoxelPooledObject* c = ref.Get();
    CubeState s;
    s.active = c->gameObject().activeSelf();
    s.position = c->transform().position();
    s.rotation = c->transform().rotation();
    s.scale = c->transform().localScale();
    s.velocity = c->Body()->velocity();
    s.angularVelocity = c->Body()->angularVelocity();
    for (std::size_t m = 0; m < mats.size(); ++m)
      if (c->material == mats[m]) s.material = int(m);
    out.push_back(s);
  }
  return out;
}

void ExpectSame(const std::vector<CubeState>& all, const std::vector<CubeState>& last, const char* when) {
  ASSERT_EQ(all.size(), last.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(testing::Message() << when << ", cube " << i);
    EXPECT_EQ(all[i].active, last[i].active);
    EXPECT_EQ(all[i].material, last[i].material);
    EXPECT_EQ(all[i].scale, last[i].scale);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(all[i].position[k], last[i].position[k], 1e-4f);
      EXPECT_NEAR(all[i].velocity[k], last[i].velocity[k], 1e-3f);
      EXPECT_NEAR(all[i].angularVelocity[k], last[i].angularVelocity[k], 1e-3f);
    }
    EXPECT_NEAR(std::abs(glm::dot(all[i].rotation, last[i].rotation)), 1.f, 1e-4f);
  }
}

}  // namespace rethrow
}  // namespace

TEST(VoxelPoolRethrow, ManyThrowsOfACubeInOneFrameEndAsItsLastThrow) {
  using namespace rethrow;
  const int lastOnly = kBurst - kCubes;
  // Right after the frame, while the cubes fly and land, and past the 2 s vanish timers (a cube
  // marked to vanish by an earlier throw stays; one whose last throw vanishes goes).
  for (int after : {1, 30, 110}) {
    auto all = RunRoom(0, after);
    auto last = RunRoom(lastOnly, after);
    ExpectSame(all, last, after == 110 ? "after the vanish timers" : "in flight");
    if (after == 1) {
      for (int k = 0; k < kCubes; ++k) {
        const Request r = Burst(lastOnly + k);
        EXPECT_EQ(last[std::size_t(k)].scale, glm::vec3(r.size)) << "cube " << k;
        EXPECT_EQ(last[std::size_t(k)].material, r.material) << "cube " << k;
      }
    }
    if (after == 110) {
      int gone = 0;
      for (int k = 0; k < kCubes; ++k) {
        EXPECT_EQ(all[std::size_t(k)].active, !Burst(lastOnly + k).vanish) << "cube " << k;
        gone += !all[std::size_t(k)].active;
      }
      EXPECT_GT(gone, 0);
    }
  }
  QualitySettings::Reset();
  CubeThrower::Install(nullptr);
}
