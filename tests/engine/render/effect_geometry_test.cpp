// The effects pass's triangles, built without GL: soft round particle quads, solid cube chips and
// ribbons, and only what the camera shows.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/EffectGeometry.h"
#include "engine/render/Effects.h"

using namespace rb;

namespace {

TEST(EffectGeometry, ParticleQuadsFadeToARoundEdgeAndCubesAndRibbonsStaySolid) {
  Engine engine;
  GameObject* smokeObj = CreateObject("smoke");
  auto* smoke = smokeObj->AddComponent<ParticleSystem>();
  smoke->playOnAwake = false;
  smoke->shape = ParticleSystem::Shape::Quad;
  GameObject* chipsObj = CreateObject("chips");
  chipsObj->layer = 3;
  auto* chips = chipsObj->AddComponent<ParticleSystem>();
  chips->playOnAwake = false;
  chips->shape = ParticleSystem::Shape::Cube;
  GameObject* lineObj = CreateObject("line");
  auto* line = lineObj->AddComponent<LineRenderer>();
  line->SetPositions({{0, 0, 5}, {1, 0, 5}, {2, 0, 5}});
  engine.RunFrames(1, 0.02f);
  smoke->Emit(2);
  chips->Emit(1);

  EffectView view;
  view.position = {0, 0, -10};
  std::vector<FxVertex> all;
  BuildEffectGeometry(view, all);
  // Two quads of smoke, one cube of six faces, a line of two segments: six vertices a quad.
  ASSERT_EQ(all.size(), std::size_t(6 * (2 + 6 + 2)));
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(std::abs(all[i].disc.x), 1.f) << i;
    EXPECT_EQ(std::abs(all[i].disc.y), 1.f) << i;
  }
  // The quad spans the disc's square: its corners, each once per triangle, cover all four signs.
  EXPECT_EQ(all[0].disc, -all[2].disc);
  for (std::size_t i = 12; i < all.size(); ++i) EXPECT_EQ(all[i].disc, glm::vec2(0.f)) << i;

  // A camera that does not see layer 3 draws no chips.
  view.visible = [](const Component& c) { return c.gameObject().layer != 3; };
  std::vector<FxVertex> seen;
  BuildEffectGeometry(view, seen);
  EXPECT_EQ(seen.size(), std::size_t(6 * (2 + 2)));
}

}  // namespace
