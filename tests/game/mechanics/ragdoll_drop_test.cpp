// The egg's drop: it stands a figure the shop has not locked upright on what lies under it,
// turned toward the camera, and removes its spawner; with every look locked it places nothing.
#include <set>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "game/ExplosivesFixture.h"
#include "game/mechanics/ObjectLocks.h"
#include "game/mechanics/RagdollDrop.h"
#include "game/voxel/RagdollFigure.h"

using namespace rb;
using namespace rbtest;

namespace {

struct SetLocks : ObjectLocks {
  std::set<const Template*> locked;
  bool IsLocked(const Template& t) const override { return locked.count(&t) > 0; }
};

class RagdollDropTest : public ExplosivesTest {
 protected:
  SetLocks locks;
  void SetUp() override {
    ExplosivesTest::SetUp();
    ObjectLocks::Install(&locks);
    camera->transform().SetPosition({0, 20, -40});
    StaticBox({0, -0.5f, 0}, {200, 1, 200}, "Ground");
    StaticBox({20, 4, 0}, {10, 8, 10}, "Destruct");      // a crate to stand on
    StaticBox({-60.5f, 20, 0}, {1, 40, 200}, "Ground");  // a wall
    Frames(1);
  }
  void TearDown() override {
    ObjectLocks::Install(nullptr);
    ExplosivesTest::TearDown();
  }
  RagdollDrop* Spawner(const glm::vec3& at) {
    GameObject* g = CreateObject("RagdollSpawner");
    g->transform().SetPosition(at);
    auto* d = g->AddComponent<RagdollDrop>();
    for (const char* look : {"templates/ragdolls/ragdoll.json", "templates/ragdolls/ragdoll_suit.json",
                             "templates/ragdolls/ragdoll_worker.json"}) {
      AssetRef<Template> t;
      t.path = look;
      t.ptr = AssetDatabase::Load<Template>(look);
      d->ragdolls.push_back(t);
    }
    return d;
  }
};

TEST_F(RagdollDropTest, StandsAnUnlockedLookOnWhatLiesBelowFacingTheCamera) {
  locks.locked = {AssetDatabase::Load<Template>("templates/ragdolls/ragdoll.json").get(),  // only the suit is owned
                  AssetDatabase::Load<Template>("templates/ragdolls/ragdoll_worker.json").get()};
  struct Case {
    glm::vec3 at;
    float floorY;
  } cases[] = {{{-20, 3, 10}, 0.f}, {{0, 0.4f, 20}, 0.f}, {{20, 9, 0}, 8.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
    Ref<GameObject> spawner(&Spawner(c.at)->gameObject());
    Frames(1);  // it drops as it starts
    EXPECT_EQ(spawner.Get(), nullptr);
    GameObject* figure = engine.Find("Ragdoll Suit");
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(engine.Find("Ragdoll"), nullptr);
    EXPECT_EQ(engine.Find("Ragdoll Worker"), nullptr);
    EXPECT_NEAR(figure->transform().position().y, c.floorY, 0.05f);
    glm::vec3 toCamera = camera->transform().position() - figure->transform().position();
    toCamera.y = 0;
    EXPECT_GT(glm::dot(figure->transform().forward(), glm::normalize(toCamera)), 0.8f);  // within the random yaw
    Destroy(figure);
    Frames(1);
  }
}

TEST_F(RagdollDropTest, AnEggBrokenAgainstAWallStandsItsFigureClearOfTheWall) {
  Spawner({-59.5f, 6, 0});
  Frames(1);
  GameObject* figure = nullptr;
  for (const char* name : {"Ragdoll", "Ragdoll Suit", "Ragdoll Worker"})
    if (GameObject* g = engine.Find(name)) figure = g;
  ASSERT_NE(figure, nullptr);
  const glm::vec3 at = figure->transform().position();
  EXPECT_NEAR(at.y, 0.f, 0.05f);
  EXPECT_GT(at.x, -60.f + 7.5f);  // arms out of the wall
  EXPECT_LT(at.x, -60.f + 20.f);  // and not far from where the egg broke
}

TEST_F(RagdollDropTest, PlacesNothingWhenEveryLookIsLockedAndStillGoes) {
  Ref<GameObject> spawner(&Spawner({0, 0, 0})->gameObject());
  for (auto& r : spawner->GetComponent<RagdollDrop>()->ragdolls) locks.locked.insert(r.get());
  Frames(2);
  EXPECT_EQ(spawner.Get(), nullptr);
  for (const char* name : {"Ragdoll", "Ragdoll Suit", "Ragdoll Worker"}) EXPECT_EQ(engine.Find(name), nullptr);
}

}  // namespace
