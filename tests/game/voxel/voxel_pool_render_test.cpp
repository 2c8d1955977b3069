// Loose cubes reach the screen through the instanced path, each in its material's colour, in a
// few draw calls however many cubes fly.
#include "engine/RenderFixture.h"

#include "engine/assets/SceneLoader.h"
#include "engine/render/Material.h"
#include "game/common/QualitySettings.h"
#include "game/voxel/VoxelPool.h"

using namespace rb;

namespace {

class VoxelPoolRenderTest : public rbtest::RenderTest {
 protected:
  void TearDown() override {
    QualitySettings::Reset();
    rbtest::RenderTest::TearDown();
  }
};

TEST_F(VoxelPoolRenderTest, ThrownCubesDrawInTheirColoursInFewCalls) {
  QualitySettings::VoxelPoolSize = 300;
  Instantiate("templates/voxel_pool.json", glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  rb::Camera* cam = MakeCamera({0, 0, -6}, {0, 0, 0});
  MakeLight({0.3f, -1.f, 0.5f});
  engine_->RunFrames(1);  // the pool starts
  auto red = Material::Make({1.f, 0.f, 0.f, 1.f});
  auto green = Material::Make({0.f, 1.f, 0.f, 1.f});
  VoxelPool::Get()->Throw({-1.f, 0.f, 0.f}, 1.f, {}, red);
  VoxelPool::Get()->Throw({1.f, 0.f, 0.f}, 1.f, {}, green);
  // The rest of the ring far behind, off to the side: many cubes, same few calls.
  for (int i = 0; i < 298; ++i) VoxelPool::Get()->Throw({20.f + float(i % 20), float(i / 20), 30.f}, 0.5f, {}, red);
  Frame();
  glm::ivec4 left = PxAt(*cam, {-1.f, 0.f, -0.5f}), right = PxAt(*cam, {1.f, 0.f, -0.5f});
  EXPECT_GT(left.r, 3 * left.g) << left.r << "," << left.g << "," << left.b;
  EXPECT_GT(right.g, 3 * right.r) << right.r << "," << right.g << "," << right.b;
  EXPECT_GE(renderer_->stats().drawCalls, 1);
  EXPECT_LE(renderer_->stats().drawCalls, 4);
  EXPECT_GE(renderer_->stats().triangles, 300 * 12);  // every cube went through those calls
}

}  // namespace
