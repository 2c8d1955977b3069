// Scripted sessions with the explosives: every launcher of the catalogue picked and fired at a
// model of the weapon range through the touch path, until its projectile has removed voxels.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/script/ScriptRunner.h"
#include "game/services/ServiceManager.h"
#include "game/voxel/RagdollFigure.h"
#include "game/voxel/VoxelObject.h"
#include "tests/TestData.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;

using ExplosivesSession = rbtest::ScriptSession;

struct LauncherCase {
  const char* weapon;
  const char* target;
  double seconds;  // long enough for the slowest fuse
  glm::vec3 aimOffset{0.f};  // from the target's position: lobbed grenades are aimed at its foot
};

class ExplosivesSessionTest : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(ExplosivesSessionTest, LauncherRemovesVoxelsFromItsTarget) {
  const LauncherCase& c = GetParam();
  ExplosivesSession s(std::string("explosives-") + c.weapon);
  s.Play({{"seed", 5}, {"commands", {{{"load", 1}}, {{"frames", 20}}, {{"own", {c.weapon}}}, {{"weapon", c.weapon}}}}});
  ASSERT_EQ(s.Dump()["currentWeapon"], c.weapon);
  GameObject* target = s.engine->Find(c.target);
  ASSERT_NE(target, nullptr) << c.target;
  json aim = s.ScreenPoint(target->transform().position() + c.aimOffset);
  s.Play({{"seed", 5}, {"commands", {{{"tap", aim}}, {{"wait", c.seconds}}}}});
  json after = s.Dump();
  int removed = after["destructProgress"]["destroyed"];
  EXPECT_GT(removed, 0) << c.weapon;
  for (auto& o : after["voxelObjects"]) {
    if (o["name"] != c.target) continue;
    EXPECT_LT(o["activeVoxels"].get<int>(), o["initialVoxelCount"].get<int>()) << c.weapon << " at " << c.target;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ExplosivesSessionTest,
    // Frag and Ducky Bomb lob a physical body that lands by the model and lies there until its
    // fuse (1.5 s) blows it. The duck bounces back off the small crate and its blast finds the
    // crate's bounds by a corner, which the crater then misses: it is thrown at the sofa.
    ::testing::Values(LauncherCase{"Grenade", "Crate", 1.5}, LauncherCase{"Frag", "Crate", 2.0},
                      LauncherCase{"Ducky Bomb", "Sofa", 2.0},
                      LauncherCase{"Triple Grenade", "Crate", 1.5}, LauncherCase{"Rocket", "Crate", 2.0},
                      LauncherCase{"Bouncing Bomb", "Crate", 9.0},
                      LauncherCase{"Meteorite", "Crate", 2.0}, LauncherCase{"Neutron Star", "Crate", 3.0},
                      LauncherCase{"Nuke", "Crate", 2.0}),
    [](const ::testing::TestParamInfo<LauncherCase>& p) {
      std::string n = p.param.weapon;
      n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
      return n;
    });

// The range's models stand on its floor. Authored hovering over it, a lob that lands at a model's
// foot rolls on underneath to the back wall and its fuse blows there.
TEST(ExplosivesSession, RangeModelsRestOnTheFloor) {
  ExplosivesSession s("explosives-floor");
  s.Play({{"seed", 5}, {"commands", {{{"load", 1}}, {{"frames", 20}}}}});
  for (const char* name : {"Sofa", "Television", "Crate", "Barrel"}) {
    GameObject* g = s.engine->Find(name);
    ASSERT_NE(g, nullptr) << name;
    auto* collider = g->GetComponentInChildren<MeshCollider>();
    ASSERT_NE(collider, nullptr) << name;
    ASSERT_FALSE(collider->indices().empty()) << name << ": collision mesh not in place after 20 frames";
    Bounds b = collider->bounds();
    EXPECT_NEAR(b.min().y, 0.f, 0.05f) << name;
    // The shot aims at the model's position, which lies inside what the player sees.
    EXPECT_TRUE(b.Contains(g->transform().position())) << name;
  }
}

// A Frag lobbed at a model that stands flush on the floor lands short, rolls into it and stays in
// front of it until the fuse blows it there. (The range's sofa stands on legs high enough for a
// grenade to roll underneath, so it is not one of them.)
TEST(ExplosivesSession, LobbedFragStopsAtTheModelItHits) {
  for (const char* name : {"Crate", "Barrel"}) {
    SCOPED_TRACE(name);
    ExplosivesSession s(std::string("explosives-frag-stop-") + name);
    s.Play({{"seed", 5}, {"commands", {{{"load", 1}}, {{"frames", 20}}, {{"own", {"Frag"}}}, {{"weapon", "Frag"}}}}});
    GameObject* target = s.engine->Find(name);
    ASSERT_NE(target, nullptr);
    Bounds b = target->GetComponentInChildren<MeshCollider>()->bounds();
    s.Play({{"seed", 5}, {"commands", {{{"tap", s.ScreenPoint({b.center.x, 0.4f, b.min().z})}}}}});
    float farthest = -100.f;
    int alive = 0;
    for (int i = 0; i < 60; ++i) {
      if (GameObject* g = s.engine->Find("RealGrenade")) {
        farthest = std::max(farthest, g->transform().position().z);
        ++alive;
      }
      s.engine->RunFrames(1, ScriptRunner::kFrameDelta);
    }
    ASSERT_GT(alive, 30) << "the grenade was thrown and lived until its fuse";
    EXPECT_EQ(s.engine->Find("RealGrenade"), nullptr) << "the fuse blew it";
    EXPECT_LT(farthest, b.center.z) << "the grenade got past the model's middle: it passed through or under";
    EXPECT_GT(farthest, b.min().z - 0.5f) << "the grenade stopped short of the model";
    // The dump is held for the loop: iterating a member of a temporary reads freed memory.
    const nlohmann::json dump = s.Dump();
    int seen = 0;
    for (const auto& o : dump["voxelObjects"]) {
      if (o["name"] != name) continue;
      ++seen;
      EXPECT_LT(o["activeVoxels"].get<int>(), o["initialVoxelCount"].get<int>());
    }
    EXPECT_EQ(seen, 1) << "the dump lists the model the grenade hit";
  }
}

// The egg stands a figure on the floor of the room where it breaks; a shot knocks it down and
// what is left of it stays in the room.
TEST(ExplosivesSession, RagdollEggStandsAFigureThatAShotKnocksDownInsideTheRoom) {
  ExplosivesSession s("explosives-egg", true);  // the living room, which has a figure of its own
  s.Play({{"seed", 5},
          {"commands",
           {{{"load", 1}}, {{"frames", 20}}, {{"own", {"Ragdoll Egg", "Pistol"}}}, {{"weapon", "Ragdoll Egg"}}}}});
  json floor = s.ScreenPoint({18.f, 0.f, 12.f});  // open floor between the table and the sofa
  s.Play({{"seed", 5}, {"commands", {{{"tap", floor}}, {{"wait", 2.0}}}}});
  EXPECT_EQ(s.engine->Find("RagdollEgg"), nullptr);
  EXPECT_EQ(s.engine->Find("RagdollSpawner"), nullptr);
  RagdollFigure* figure = nullptr;  // the one that is not the room's own, by its spawner
  s.engine->activeScene().ForEach([&](GameObject& g) {
    if (auto* f = g.GetComponent<RagdollFigure>(); f && glm::distance(g.transform().position(), {-16, 0, 14}) > 1.f)
      figure = f;
  });
  ASSERT_NE(figure, nullptr) << "the egg reached the floor and stood a figure up";
  // Upright on the floor, between the camera and the back wall (the egg falls short of far aims).
  const glm::vec3 at = figure->transform().position();
  EXPECT_NEAR(at.y, 0.f, 0.1f);
  EXPECT_LT(std::abs(at.x), 40.f);
  EXPECT_GT(at.z, -30.f);
  EXPECT_LT(at.z, 40.f);
  EXPECT_FALSE(figure->released);
  Ref<GameObject> torso(&figure->torso->gameObject());
  const glm::vec3 standing = torso->transform().position();

  s.Play({{"seed", 5}, {"commands", {{{"weapon", "Pistol"}}, {{"tap", s.ScreenPoint(standing)}}, {{"wait", 3.0}}}}});
  EXPECT_TRUE(figure->released);
  ASSERT_NE(torso.Get(), nullptr);
  EXPECT_LT(torso->transform().position().y, standing.y - 6.f) << "it fell; stood at " << at.x << ", " << at.z;
  for (auto& p : figure->parts) {
    VoxelObject* vo = p.Get();
    if (!vo) continue;
    const glm::vec3 q = vo->transform().position();
    SCOPED_TRACE(vo->gameObject().name);
    EXPECT_GT(q.y, -0.5f);
    EXPECT_LT(std::abs(q.x), 48.f);
    EXPECT_GT(q.z, -48.f);
    EXPECT_LT(q.z, 49.5f);
  }
}

}  // namespace
