// The projectiles and launchers: flights, fuses, the gas tank ripple, the bounce wall, and every
// explosive weapon asset shot at a model until its projectile removes voxels.
#include <algorithm>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Time.h"
#include "engine/physics/Joint.h"
#include "game/ExplosivesFixture.h"
#include "game/voxel/RagdollFigure.h"
#include "game/weapons/WeaponDefine.h"
#include "game/weapons/bullets/BouncingBomb.h"
#include "game/weapons/bullets/FlyingBombs.h"
#include "game/weapons/bullets/Grenades.h"
#include "game/weapons/bullets/RagdollEgg.h"
#include "game/weapons/launchers/Launchers.h"

namespace rb {
// Records the launches it is given.
struct ProbeBullet : Bullet {
  static inline std::vector<std::pair<glm::vec3, glm::vec3>> inits;
  void Init(const glm::vec3& from, const glm::vec3& to, float) override { inits.emplace_back(from, to); }
};
RB_COMPONENT(ProbeBullet);
}  // namespace rb

using namespace rb;
using namespace rbtest;

namespace {

class ProjectileTest : public ExplosivesTest {
 protected:
  RagdollFigure* FindFigure() {
    for (const char* name : {"Ragdoll", "Ragdoll Suit", "Ragdoll Worker"})
      if (GameObject* g = engine.Find(name))
        if (auto* f = g->GetComponent<RagdollFigure>()) return f;
    return nullptr;
  }
  GasTank* Tank(const glm::vec3& at) {
    GameObject* g = StaticBox(at, glm::vec3(0.8f), "Destruct");
    auto* t = g->AddComponent<GasTank>();
    t->explosionRadius = 5.f;
    return t;
  }
};

TEST_F(ProjectileTest, ShotGasTankExplodesAtOnceAndItsNeighbourFollowsInARipple) {
  GasTank* a = Tank({0, 0, 0});
  GasTank* b = Tank({1.5f, 0, 0});
  Frames(1);
  a->OnGotShot(10.f, {0, 0, 0}, {0, 0, 1}, 3);
  EXPECT_TRUE(a->hasExploded());
  EXPECT_FALSE(a->gameObject().activeSelf());
  EXPECT_FALSE(b->hasExploded());
  float shotTime = Time::time;
  int frames = FramesUntil([&] { return b->hasExploded(); }, 100);
  ASSERT_GT(frames, 0);
  float delay = Time::time - shotTime;
  EXPECT_GE(delay, 0.2f - 1e-4f);
  EXPECT_LE(delay, 0.4f + 0.021f);
  EXPECT_FALSE(b->gameObject().activeSelf());
}

TEST_F(ProjectileTest, GasTankIgnoresTheFuseOfItsGrenadeAndBlowsOnContactDamage) {
  GasTank* t = Tank({0, 0, 0});
  t->Init({0, 0, 0}, {0, 0, 1}, 10.f);  // a thrown tank has no fuse
  Frames(100);
  EXPECT_FALSE(t->hasExploded());
  t->OnMelting({0, 0, 0}, 1.f, 1.f);
  EXPECT_TRUE(t->hasExploded());
}

TEST_F(ProjectileTest, ThrowGrenadeFlightIsClampedBetweenPointSevenAndOneSecond) {
  struct Case {
    glm::vec3 to;
    float expected;
  } cases[] = {{{0, 0, 1}, 0.7f}, {{0, 0, 500}, 1.f}, {{0, 0, 85}, 0.85f}};
  for (const auto& c : cases) {
    GameObject* g = CreateObject("throw");
    auto* gr = g->AddComponent<ThrowGrenade>();
    CreateObject("body", &g->transform());
    gr->Init({0, 4, 0}, c.to, 100.f);
    EXPECT_NEAR(g->transform().position().y, 0.f, 1e-5f);  // starts 4 units lower
    float start = Time::time;
    ASSERT_GT(FramesUntil([&] { return !g->activeSelf(); }, 100), 0);
    EXPECT_NEAR(Time::time - start, c.expected, 0.021f) << c.to.z;
  }
}

TEST_F(ProjectileTest, TripleLauncherDropsRaysThatHitNothing) {
  StaticBox({0, 0, 20}, {4, 4, 1}, "Destruct");  // a small wall in front
  StaticBox({0, 0, -60}, {0.2f, 0.2f, 0.2f}, "Destruct");  // a tiny target behind
  Frames(1);
  auto launcher = std::make_shared<SepratedGrenadeLauncher>();
  launcher->bullet = MakeTemplate(R"({"name": "probe", "components": [{"type": "ProbeBullet"}]})");
  struct Case {
    int rayCount;
    float spread;
    glm::vec3 direction;
    std::size_t launched;
  } cases[] = {
      {1, 10.f, {0, 0, 1}, 1},  // one ray fires one grenade
      {3, 0.f, {0, 0, 1}, 3},
      {3, 10.f, {0, 0, -1}, 1},  // the spread rays miss the tiny target
      {3, 0.f, {0, 1, 0}, 0},    // nothing above: nothing launched
  };
  for (const auto& c : cases) {
    ProbeBullet::inits.clear();
    launcher->rayCount = c.rayCount;
    launcher->spread = c.spread;
    launcher->Shoot(Ray{{0, 0, 0}, c.direction});
    EXPECT_EQ(ProbeBullet::inits.size(), c.launched) << c.rayCount << " " << c.spread;
  }
  ProbeBullet::inits.clear();
  launcher->rayCount = 1;
  launcher->Shoot(Ray{{0, 0, 0}, {0, 0, 1}});
  ASSERT_EQ(ProbeBullet::inits.size(), 1u);
  EXPECT_EQ(ProbeBullet::inits[0].first, Weapon::shootLineOffset);  // from the muzzle
  EXPECT_NEAR(ProbeBullet::inits[0].second.z, 19.5f, 1e-3f);      // to the hit point
}

TEST_F(ProjectileTest, DropLaunchersStartSeventyUpOverTheHitPoint) {
  StaticBox({5, -0.5f, 5}, {40, 1, 40}, "Ground");
  Frames(1);
  auto nuke = std::make_shared<NukeLauncher>();
  nuke->bullet = MakeTemplate(R"({"name": "probe", "components": [{"type": "ProbeBullet"}]})");
  auto meteor = std::make_shared<Meteorite>();
  meteor->bullet = nuke->bullet;
  Ray down{{5, 10, 5}, {0, -1, 0}};
  ProbeBullet::inits.clear();
  nuke->Shoot(down);
  meteor->Shoot(down);
  ASSERT_EQ(ProbeBullet::inits.size(), 2u);
  EXPECT_NEAR(glm::distance(ProbeBullet::inits[0].first, glm::vec3(5, 70, 5)), 0.f, 1e-4f);
  EXPECT_NEAR(ProbeBullet::inits[0].second.y, 0.f, 1e-4f);
  glm::vec3 m = ProbeBullet::inits[1].first;
  EXPECT_FLOAT_EQ(m.y, 70.f);
  EXPECT_LE(glm::length(glm::vec2(m.x - 5.f, m.z - 5.f)), 30.f + 1e-3f);
}

TEST_F(ProjectileTest, BouncingBombTurnsBackAtTheWallAndGoesOffAtItsFailSafe) {
  struct Case {
    glm::vec3 v, p;
    glm::vec3 expected;
  } wall[] = {
      {{0, 0, -10}, {0, 0, 15}, {0, 0, 10}},    // heading back inside the wall: reflected
      {{0, 0, -10}, {0, 0, 25}, {0, 0, -10}},   // still beyond the wall
      {{0, 0, 10}, {0, 0, 15}, {0, 0, 10}},     // already moving away
      {{3, 1, -4}, {0, 0, 5}, {3, 1, 4}},       // only the forward part turns
  };
  for (const auto& c : wall)
    EXPECT_EQ(BouncingBomb::WallBounce(c.v, c.p, {0, 0, 0}, {0, 0, 1}, 20.f), c.expected) << c.p.z;

  GameObject* g = CreateObject("bomb");
  g->transform().SetPosition({0, 0, 30});
  g->AddComponent<SphereCollider>()->SetRadius(0.3f);
  auto* body = g->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  auto* bomb = g->AddComponent<BouncingBomb>();
  bomb->rb = Ref<Rigidbody>(body);
  bomb->grenade = MakeTemplate(R"({"name": "blast", "components": [{"type": "Grenade"}]})");
  BlastRecorder* stop = Target({0, 0, 60});  // where the bomb ends up
  Frames(1);
  body->SetVelocity({0, 0, -10});
  Ref<GameObject> ref(g);
  float minZ = 1e9f;
  for (int i = 0; i < 150; ++i) {
    Frames(1);
    minZ = std::min(minZ, g->transform().position().z);
  }
  EXPECT_GT(minZ, 19.5f);
  EXPECT_LT(minZ, 20.5f);
  EXPECT_GT(body->velocity().z, 9.f);
  // Fail-safe: minLifeTime + 2 * delay = 8 s after it became active.
  while (Time::time < 7.9f) Frames(1);
  EXPECT_NE(ref.Get(), nullptr);
  Frames(10);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(stop->explosions, 1);  // the blast went off where the bomb rested
}

TEST_F(ProjectileTest, DuckySplitsIntoSmallDucksThatGoOffPointTwoSecondsApart) {
  GameObject* g = CreateObject("duck");
  auto* duck = g->AddComponent<DuckyBomb>();
  duck->smolDucky.push_back(MakeTemplate(R"({"name": "smol", "components": [{"type": "RealGrenade"}]})"));
  duck->smolDuckyCount = 4;
  duck->Init({0, 0, 0}, {0, 0, 10}, 10.f);
  Frames(74);
  EXPECT_TRUE(g->activeSelf());
  Frames(2);  // 1.5 s: the duck blows and splits
  EXPECT_FALSE(g->activeSelf());
  std::vector<RealGrenade*> smol;
  for (GameObject* r : engine.activeScene().rootObjects())
    if (r->name == "smol") smol.push_back(r->GetComponent<RealGrenade>());
  ASSERT_EQ(smol.size(), 4u);
  for (std::size_t j = 0; j < smol.size(); ++j) EXPECT_FLOAT_EQ(smol[j]->delay, 1.f + 0.2f * float(j));
}

TEST_F(ProjectileTest, NeutronStarFieldPullsCloseBodiesAndPushesFarOnes) {
  EXPECT_EQ(NeutronStar::FieldAcceleration({0, 0, 0}, {0, 0, 0}, 500.f), glm::vec3(0.f));
  glm::vec3 close = NeutronStar::FieldAcceleration({0, 0, 0}, {0.5f, 0, 0}, 500.f);
  glm::vec3 far = NeutronStar::FieldAcceleration({0, 0, 0}, {3, 0, 0}, 500.f);
  EXPECT_NEAR(close.x, 500.f * (-1.f + 0.5f), 1e-3f);  // toward the star
  EXPECT_NEAR(far.x, 500.f * (-1.f + 3.f), 1e-3f);     // away from it
}

TEST_F(ProjectileTest, NukeGrowsFallsInTheFlightTimeAndShakesTheCamera) {
  GameObject* g = CreateObject("nuke");
  auto* nuke = g->AddComponent<Nuke>();
  glm::vec3 cam0 = camera->transform().position();
  nuke->Init({0, 70, 0}, {0, 0, 0}, 100.f);  // 0.7 s
  EXPECT_EQ(g->transform().localScale(), glm::vec3(0.f));
  Frames(13);  // 0.26 s
  EXPECT_GT(g->transform().localScale().x, 0.3f);
  EXPECT_LT(g->transform().localScale().x, 0.8f);
  EXPECT_GT(g->transform().position().y, 70.f * 0.8f);  // in-sine: slow at first
  EXPECT_GT(glm::distance(camera->transform().position(), cam0), 0.f);
  Frames(23);  // 0.7 s: arrived
  EXPECT_FALSE(g->activeSelf());
  EXPECT_NEAR(g->transform().position().y, 0.f, 1e-3f);
  Frames(30);  // the hard shake of 0.5 s is over
  EXPECT_NEAR(glm::distance(camera->transform().position(), cam0), 0.f, 1e-4f);
}

// Meteorites tapped in quick succession shake the camera while another shake is still running;
// when the last is over the camera stands where it stood, not where a shake happened to leave it.
TEST_F(ProjectileTest, OverlappingShakesLeaveTheCameraWhereItStood) {
  glm::vec3 cam0 = camera->transform().position();
  for (int i = 0; i < 3; ++i) {
    GameObject* g = CreateObject("meteorite");
    g->AddComponent<MeteoriteBullet>()->Init({float(i), 70, 0}, {float(i), 0, 0}, 100.f);  // 0.7 s each
    Frames(7);  // the next one starts mid-fall
  }
  Frames(10);  // the last is still falling: the camera shakes
  EXPECT_GT(glm::distance(camera->transform().position(), cam0), 0.f);
  Frames(60);  // every fall and every hard shake is over
  EXPECT_NEAR(glm::distance(camera->transform().position(), cam0), 0.f, 1e-4f);
}

TEST_F(ProjectileTest, TimerBombSticksToItsTargetAndGoesOffAfterTwoSeconds) {
  Rigidbody* target = Prop({0, 0, 0}, 1.f);
  BlastRecorder* model = Target({0, 0, 3});
  GameObject* g = CreateObject("timer");
  g->transform().SetPosition({0, 1, 0});
  g->AddComponent<SphereCollider>()->SetRadius(0.2f);
  auto* body = g->AddComponent<Rigidbody>();
  body->SetKinematic(true);
  body->SetUseGravity(false);  // the pair stays where the model can be reached
  auto* joint = g->AddComponent<FixedJoint>();
  auto* bomb = g->AddComponent<TimerBomb>();
  bomb->rb = Ref<Rigidbody>(body);
  bomb->fixedJoint = Ref<FixedJoint>(joint);
  Frames(1);
  bomb->Init(target);
  EXPECT_EQ(joint->connectedBody.Get(), target);
  EXPECT_FALSE(body->isKinematic());
  Frames(98);
  EXPECT_EQ(model->explosions, 0);
  Frames(3);
  EXPECT_FALSE(g->activeSelf());
  EXPECT_EQ(model->explosions, 1);
}

TEST_F(ProjectileTest, NeutronStarFieldActsOnBodiesInsideItsVolume) {
  GameObject* g = CreateObject("star");
  auto* trigger = g->AddComponent<SphereCollider>();
  trigger->SetRadius(3.f);
  trigger->SetTrigger(true);
  g->AddComponent<Rigidbody>()->SetKinematic(true);
  auto* star = g->AddComponent<NeutronStar>();
  star->force = 10.f;
  Rigidbody* inside = Prop({2, 0, 0});
  Rigidbody* outside = Prop({8, 0, 0});
  Frames(3);
  EXPECT_GT(inside->velocity().x, 0.f);  // farther than 1 unit: pushed away
  EXPECT_EQ(outside->velocity(), glm::vec3(0.f));
}

// ---- Every explosive weapon of the catalogue, shot at a model.

class LauncherSessionTest : public ProjectileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LauncherSessionTest, ProjectileReachesTheModelAndRemovesVoxels) {
  // Room scale (one cell one unit): a 10-cell cube of voxels 37 units in front of a camera at a
  // player's eye height, 17 units up, under the rooms' gravity (lobs are authored for it).
  Physics::gravity = {0.f, -157.f, 0.f};
  StaticBox({0, -0.5f, 0}, {200, 1, 200}, "Ground");
  VoxelObject* model = Make(BakedBox({10, 10, 10}), [](VoxelObject& v) {
    v.destructible = true;
    v.isConcave = true;  // a room model: its sub collider sits on the destructible layer
    v.gameObject().layer = LayerMask::NameToLayer("Destruct");
    v.gameObject().transform().SetPosition({-4.f, 0, 45});  // x -5..5, y 0..10, z 36..46
  });
  ASSERT_GT(model->initialVoxelCount, 0);
  auto weapon = AssetDatabase::Load<Weapon>(GetParam());
  ASSERT_NE(weapon, nullptr);
  Ray aim{{0, 17.f, -1}, glm::normalize(glm::vec3(0, -12.f, 38.f))};
  weapon->Shoot(aim);
  // A big blast can shatter the whole model, which then leaves the scene: read it through a Ref.
  Ref<VoxelObject> target(model);
  int frames = FramesUntil([&] { return !target || target->destroyCount > 0 || target->isDestroyed; }, 600);
  EXPECT_GT(frames, 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Explosives, LauncherSessionTest,
                         ::testing::Values("weapons/grenade.json", "weapons/frag_launcher.json",
                                           "weapons/triple_grenade.json", "weapons/rocket.json",
                                           "weapons/bouncing_bomb.json", "weapons/ducky_bomb.json",
                                           "weapons/meteorite.json", "weapons/neutron_star.json",
                                           "weapons/nuke.json"));

TEST_F(ProjectileTest, EggLandsOnTheFloorAndStandsAFigureThere) {
  StaticBox({0, -0.5f, 10}, {100, 1, 100}, "Ground");
  Frames(1);
  auto weapon = AssetDatabase::Load<Weapon>("weapons/ragdoll_egg.json");
  weapon->Shoot(Ray{{0, 6, 0}, glm::normalize(glm::vec3(0, -0.5f, 1))});
  ASSERT_NE(engine.Find("RagdollEgg"), nullptr);
  RagdollFigure* figure = nullptr;
  ASSERT_GT(FramesUntil([&] { return (figure = FindFigure()) != nullptr; }, 300), 0);
  Frames(30);
  EXPECT_EQ(engine.Find("RagdollEgg"), nullptr);
  EXPECT_EQ(engine.Find("RagdollSpawner"), nullptr);  // it leaves the figure and goes
  // Upright on the floor where the egg broke, facing the camera at the origin.
  const glm::vec3 at = figure->transform().position();
  EXPECT_NEAR(at.y, 0.f, 0.05f);
  EXPECT_GT(at.z, 3.f);
  EXPECT_GT(glm::dot(figure->transform().forward(), -glm::normalize(glm::vec3(at.x, 0, at.z))), 0.8f);
  EXPECT_FALSE(figure->released);
  ASSERT_EQ(figure->parts.size(), 10u);
  for (auto& p : figure->parts) EXPECT_GT(p->transform().position().y, 1.f) << p->gameObject().name;
}

TEST_F(ProjectileTest, CatalogueListsTheExplosivesGroup) {
  auto define = AssetDatabase::Load<WeaponDefine>("weapons/weapon_define.json");
  int group = -1, index = -1;
  ASSERT_NE(define->Find("Nuke", &group, &index), nullptr);
  auto weapons = define->Group(group);
  EXPECT_EQ(weapons.size(), 10u);
  for (Weapon* w : weapons) EXPECT_FALSE(w->icon.empty()) << w->name;
}

}  // namespace
