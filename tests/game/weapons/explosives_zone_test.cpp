// The visible blast: the growing, fading sphere and its lifetime.
#include <gtest/gtest.h>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "game/weapons/fx/ExplodeZone.h"

using namespace rb;

namespace {

// Both target and meshRenderer name the child by its id, so growth and fade act on one sphere. The
// colour starts at alpha cc, so an alpha of 0 later has to come from the fade.
const char* kZone = R"({"name": "Zone", "components": [
    {"type": "ExplodeZone", "target": "sphere", "meshRenderer": "sphere", "size": 10, "destroyTime": 2}],
  "children": [{"name": "Sphere", "id": "sphere",
    "components": [{"type": "MeshRenderer", "primitive": "sphere", "color": "#ff8020cc"}]}]})";

class ZoneTest : public ::testing::Test {
 protected:
  Engine engine;
  void SetUp() override { engine.AddModule<Tweens>(); }
  // A fixed step of 0.02 s makes 50 frames one second, which is how the frame counts in the tests
  // are derived.
  void Frames(int n) { engine.RunFrames(n, 0.02f); }
  GameObject* MakeZone() {
    Template t;
    t.objectJson = kZone;
    t.assetPath = "zone";
    return Instantiate(t, {1, 2, 3}, glm::quat(1, 0, 0, 0));
  }
};

TEST_F(ZoneTest, ZoneGrowsToItsSizeFadesOutAndGoes) {
  GameObject* zoneObj = MakeZone();
  auto* zone = zoneObj->GetComponent<ExplodeZone>();
  // The Ref reads null once its object is gone, whereas zoneObj itself would dangle after the zone
  // removes itself.
  Ref<GameObject> ref(zoneObj);
  zone->Explode(123.f);  // the argument is ignored
  Transform* sphere = zone->target.Get();
  EXPECT_EQ(sphere->localScale(), glm::vec3(0.f));
  Frames(8);  // past the 0.12 s animation
  EXPECT_NEAR(sphere->localScale().x, 10.f, 1e-4f);
  EXPECT_NEAR(zone->meshRenderer->material->color.a, 0.f, 1e-5f);
  EXPECT_TRUE(zone->meshRenderer->material->transparent);
  // By now 103 frames, or 2.06 s, have run since Explode. The zone outlives its destroyTime of 2
  // because that time counts from the end of the 0.12 s animation; five more frames reach 2.16 s,
  // past 2.12.
  Frames(95);  // 2 s after the fade
  EXPECT_NE(ref.Get(), nullptr);
  Frames(5);
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(ZoneTest, ZoneWithoutTargetRemovesItselfAfterSixSeconds) {
  GameObject* g = CreateObject("Zone");
  auto* zone = g->AddComponent<ExplodeZone>();
  Ref<GameObject> ref(g);
  zone->Explode(1.f);
  // 298 frames are 5.96 s and the next four bring it to 6.04 s, so the two checks bracket the six
  // seconds.
  Frames(298);
  EXPECT_NE(ref.Get(), nullptr);
  Frames(4);
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(ZoneTest, EggZoneLeavesItsSpawnerBehind) {
  GameObject* g = CreateObject("EggZone");
  auto* zone = g->AddComponent<RagdollEggExplodeZone>();
  GameObject* target = CreateObject("sphere", &g->transform());
  GameObject* spawner = CreateObject("RagdollSpawner", &g->transform());
  spawner->transform().SetPosition({4, 0, 0});
  zone->target = Ref<Transform>(&target->transform());
  zone->RagdollSpawner = Ref<GameObject>(spawner);
  Ref<GameObject> sp(spawner);
  zone->Explode(1.f);
  // The spawner is detached within Explode itself, and keeps its world position although its
  // parent changes.
  EXPECT_EQ(spawner->transform().parent(), nullptr);
  EXPECT_EQ(spawner->transform().position(), glm::vec3(4, 0, 0));
  Frames(150);
  EXPECT_NE(sp.Get(), nullptr);
}

}  // namespace
