// Each ray-cast gun's own pattern, against recording targets in a headless room.
#include <gtest/gtest.h>

#include "game/common/Pool.h"
#include "game/weapons/bullets/RailBullet.h"
#include "game/weapons/bullets/RealWeapon.h"
#include "game/weapons/fx/BulletFx.h"
#include "game/weapons/fx/LazerFx.h"
#include "game/weapons/guns/Lazer.h"
#include "game/weapons/guns/Railgun.h"
#include "game/weapons/guns/RayGuns.h"
#include "game/weapons/guns/SimpleGun.h"
#include "tests/game/WeaponFixture.h"

namespace {

using rb::Time;

// Fires each gun along a known ray at boxes that record what hits them, then compares hit points,
// counts and tracers with values worked out from the geometry. A box reaches half its depth to
// either side of its centre, so the expected hit is at its near face. Most guns deal their damage
// when a tracer arrives, so those tests wait with WaitFor; the laser hits within the Shoot call.
// New targets get one Step before the shot. Tracers and beams live in the scene and in the room's
// effect pools, which is where the helpers look for them.
class Guns : public rbtest::WeaponFixture {
 protected:
  // Also returns tracers that have already landed and are still in the scene, so callers filter by
  // inFlight.
  std::vector<rb::BulletFx*> Tracers() {
    std::vector<rb::BulletFx*> out;
    engine().activeScene().ForEach([&](rb::GameObject& g) {
      if (auto* fx = g.GetComponent<rb::BulletFx>()) out.push_back(fx);
    });
    return out;
  }
  int TracersInFlight() {
    int n = 0;
    for (auto* fx : Tracers()) n += fx->inFlight();
    return n;
  }
  // Matches by the exact runtime type name. Components already marked for destruction are left
  // out, so a spent bullet stops counting before the sweep frees it.
  int Count(const char* typeName) {
    int n = 0;
    engine().activeScene().ForEach([&](rb::GameObject& g) {
      for (auto& c : g.components())
        if (!c->IsDestroying() && std::string(c->TypeName()) == typeName) ++n;
    });
    return n;
  }
  // Runs frames until the condition holds and gives false if the limit passes first; 90 frames are
  // 3 seconds. Wrap it in ASSERT_TRUE, or the checks after it run on a state that was never
  // reached.
  bool WaitFor(const std::function<bool()>& pred, int frames = 90) { return engine().RunUntil(pred, frames, kDt); }
};

TEST_F(Guns, ReferenceShotLandsWhenItsTracerArrives) {
  // Centred at 52 and 1 unit deep, so its near face is at 51.5, where the hit is expected.
  auto* target = Target({0, 0, 52}, {10, 10, 1});
  Step();
  rb::LooksLikeRealGun gun;
  float fired = Time::time;
  gun.Shoot(Forward());
  EXPECT_EQ(TracersInFlight(), 1);
  EXPECT_TRUE(target->shots.empty()) << "the damage waits for the tracer";
  ASSERT_TRUE(WaitFor([&] { return !target->shots.empty(); }));
  // One frame, then about 51.5 units from the muzzle at 100 units per second.
  EXPECT_NEAR(Time::time - fired, 1.f / 30.f + 0.515f, 0.05f);
  const auto& s = target->shots[0];
  EXPECT_FLOAT_EQ(s.strength, 10.f);
  EXPECT_EQ(s.impactSize, 3);
  EXPECT_EQ(s.normal, glm::vec3(0, 0, 1)) << "the ray direction goes in the normal argument";
  EXPECT_NEAR(s.point.z, 51.5f, 0.05f);
  // One more second shows that the same tracer does not deal its damage twice.
  Step(30);
  EXPECT_EQ(target->shots.size(), 1u);
}

TEST_F(Guns, TracersWhoseTargetWasDestroyedLandHarmlessly) {
  // A model blown apart whole while a burst is still on its way: the tracers aimed at it arrive
  // after the object is freed. They must land without touching it; a later shot at a live
  // target still counts. (Under the sanitizers a look at the freed target is an error.)
  auto* doomed = Target({0, 0, 40}, {10, 10, 1});
  Step();
  rb::GatlingGun gun;
  // Six gatling shots and the two pellets below make the 8 tracers counted.
  for (int i = 0; i < 6; ++i) gun.Shoot(Forward());
  rb::LooksLikeRealGun pellet;
  pellet.Shoot(Forward());
  pellet.Shoot(Forward({0.f, 0.2f, 0.f}));
  ASSERT_EQ(TracersInFlight(), 8);
  rb::Destroy(&doomed->gameObject());
  Step();  // the sweep frees it; the tracers are still flying
  ASSERT_GT(TracersInFlight(), 0);
  // Stands exactly where the destroyed target stood, so a tracer that looked again for something
  // to hit on arrival would leave a shot here.
  auto* survivor = Target({0, 0, 40}, {10, 10, 1});
  ASSERT_TRUE(WaitFor([&] { return TracersInFlight() == 0; }));
  EXPECT_TRUE(survivor->shots.empty()) << "the shots were aimed at the destroyed model, not at what came after";
  Step();
  pellet.Shoot(Forward());
  // A fresh shot does count, so the empty list above was not caused by a target that cannot be
  // hit.
  ASSERT_TRUE(WaitFor([&] { return survivor->shots.size() == 1; }));
}

TEST_F(Guns, MissDrawsA99UnitTracerFromTheMuzzle) {
  rb::LooksLikeRealGun gun;
  gun.Shoot(Forward());
  ASSERT_EQ(TracersInFlight(), 1);
  rb::BulletFx* flying = nullptr;
  for (auto* fx : Tracers())
    if (fx->inFlight()) flying = fx;
  EXPECT_NEAR(glm::distance(flying->transform().position(), rb::Weapon::shootLineOffset), 0.f, 1e-4f);
  ASSERT_TRUE(WaitFor([&] { return !flying->inFlight(); }));
  // The 99 units are measured along the ray from its own origin, not from the muzzle where the
  // tracer starts. The tracer stays at its end point after landing, so its position can still be
  // read.
  EXPECT_NEAR(glm::distance(flying->transform().position(), glm::vec3(0, 0, 99)), 0.f, 1e-3f);
}

TEST_F(Guns, NoOffsetGunDrawsFromTheRayOrigin) {
  rb::NoOffsetGun gun;
  gun.Shoot(Forward({1, 2, 3}));
  ASSERT_EQ(TracersInFlight(), 1);
  for (auto* fx : Tracers()) {
    if (fx->inFlight()) {
      EXPECT_EQ(fx->transform().position(), glm::vec3(1, 2, 3));
    }
  }
}

TEST_F(Guns, PropWithABodyIsPushedAndOneWithoutDrawsNothing) {
  rb::GameObject* crate = rb::CreateObject("Crate");
  crate->layer = propLayer;
  crate->transform().SetPosition({0, 0, 10});
  crate->AddComponent<rb::BoxCollider>();
  auto* body = crate->AddComponent<rb::Rigidbody>();
  // Without gravity the body's speed can only come from the shot, so waiting for a speed above
  // zero means waiting for the push.
  body->SetUseGravity(false);
  rb::GameObject* post = rb::CreateObject("Post");
  post->layer = propLayer;
  post->transform().SetPosition({20, 0, 10});
  post->AddComponent<rb::BoxCollider>();
  Step();

  rb::LooksLikeRealGun gun;
  // Starts at x 20, straight in front of the post and clear of the crate.
  gun.Shoot(Forward({20, 0, 0}));
  EXPECT_EQ(TracersInFlight(), 0) << "a prop without a body gets no tracer at all";

  gun.Shoot(Forward());
  EXPECT_EQ(TracersInFlight(), 1);
  ASSERT_TRUE(WaitFor([&] { return glm::length(body->velocity()) > 0.f; }));
  EXPECT_GT(body->velocity().z, 1.f);
}

TEST_F(Guns, ShotgunPelletsEachDamageAndDrawOnce) {
  auto* wall = Target({0, 0, 20}, {40, 40, 1});
  Step();
  rb::ShortGun gun;
  gun.bulletCount = 5;
  gun.bulletSpread = 0.1f;
  gun.Shoot(Forward());
  EXPECT_EQ(TracersInFlight(), 5);
  ASSERT_TRUE(WaitFor([&] { return wall->shots.size() == 5; }));
  // Pellets that shared one random direction would all hit the same point.
  for (std::size_t i = 1; i < wall->shots.size(); ++i) EXPECT_NE(wall->shots[i].point, wall->shots[0].point);
  // At about 20 units a spread of 0.1 reaches some 2 units from the axis; the factor 1.2 raises
  // the limit to 2.4.
  for (auto& s : wall->shots) EXPECT_LT(glm::length(glm::vec2(s.point)), 20.f * 0.1f * 1.2f);
}

TEST_F(Guns, GatlingBarrelTurnsAndRepeatsTheZeroPoint) {
  auto* wall = Target({0, 0, 20}, {40, 40, 1});
  Step();
  rb::GatlingGun gun;  // 8 barrel points, radius 2
  std::vector<int> used;
  for (int i = 0; i < 10; ++i) {
    // Read before the shot, because Shoot moves the index on.
    used.push_back(gun.circleIndexCount);
    gun.Shoot(Forward());
  }
  // The index runs through 8 before it wraps, so there are nine values for eight points. Index 8
  // is a full turn and lands on the same point as index 0, which is why shots 8 and 9 both hit at
  // x 2.
  EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
  ASSERT_TRUE(WaitFor([&] { return wall->shots.size() == 10; }));
  for (int i = 0; i < 10; ++i) {
    // The shots run parallel to the aim, so the offset at the barrel is found unchanged on the
    // wall.
    glm::vec3 barrel = gun.BarrelOffset(used[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(wall->shots[static_cast<std::size_t>(i)].point.x, barrel.x, 0.05f) << i;
    EXPECT_NEAR(wall->shots[static_cast<std::size_t>(i)].point.y, barrel.y, 0.05f) << i;
  }
  EXPECT_NEAR(wall->shots[8].point.x, 2.f, 0.05f);
  EXPECT_NEAR(wall->shots[9].point.x, 2.f, 0.05f);
}

TEST_F(Guns, PenetrationHitsEveryModelTwentyTimesAlongTheLine) {
  auto* front = Target({0, 0, 10}, {4, 4, 1});
  auto* plain = Target({0, 0, 20}, {4, 4, 1}, /*voxel=*/false);
  auto* back = Target({0, 0, 30}, {4, 4, 1});
  Step();
  rb::PenetrateGun gun;
  gun.Shoot(Forward());
  EXPECT_EQ(TracersInFlight(), 3) << "one tracer per collider passed";
  // The back target is the farthest, so once it has all its hits the front one has its hits too.
  ASSERT_TRUE(WaitFor([&] { return back->shots.size() == 20; }));
  EXPECT_EQ(front->shots.size(), 20u);
  EXPECT_TRUE(plain->shots.empty()) << "only voxel models take penetration hits";
  // The hits start at the near face, 9.5, and move on by 0.5 each. The last, k = 19, is at 19, far
  // behind a target only 1 unit deep: the points follow the line and are not kept inside the
  // model.
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(front->shots[static_cast<std::size_t>(k)].point.z, 9.5f + 0.5f * k, 1e-3f);
}

TEST_F(Guns, PenetrationThatMissesDrawsNothing) {
  rb::PenetrateGun gun;
  gun.Shoot(Forward());
  EXPECT_EQ(TracersInFlight(), 0);
}

TEST_F(Guns, LaserDamagesEveryThirdHitAndAtOnceAfterARelease) {
  auto* wall = Target({0, 0, 20}, {60, 60, 1});
  Step();
  rb::Lazer laser;
  // Gives the numbers, counted from 1, of the calls that added damage. No frame passes between the
  // calls, so the rhythm depends on the number of hits and not on time.
  auto damagingHits = [&](int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) {
      std::size_t before = wall->shots.size();
      laser.Shoot(Forward());
      if (wall->shots.size() > before) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(damagingHits(9), (std::vector<int>{3, 6, 9}));
  laser.Release();
  EXPECT_EQ(room->stopSfxCount, 1);
  // After a release the next hit damages at once and the count of three starts from there: 1, 4,
  // 7.
  EXPECT_EQ(damagingHits(7), (std::vector<int>{1, 4, 7}));

  // The beam runs from the muzzle to the point aimed at, and the damage lands there.
  rb::LazerFx* beam = room->EffectPool(rb::effect_pools::Lazer)->Get()->GetComponent<rb::LazerFx>();
  EXPECT_TRUE(beam->shown());
  EXPECT_EQ(beam->start(), rb::Weapon::shootLineOffset);
  EXPECT_NEAR(glm::distance(beam->end(), glm::vec3(0, 0, 19.5f)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::distance(wall->shots.back().point, glm::vec3(0, 0, 19.5f)), 0.f, 1e-3f);
  laser.Release();
  EXPECT_FALSE(beam->shown());
}

// Aimed off the centre of the view, from a muzzle beside and below the eye, the beam still ends
// on the aim line.
TEST_F(Guns, LaserBeamEndsWhereTheViewRayLands) {
  auto* wall = Target({0, 0, 40}, {200, 200, 1});
  Step();
  rb::Lazer laser;
  laser.counter = laser.damageThreshold;  // the first hit damages
  for (glm::vec3 aim : {glm::vec3(0, 0, 1), glm::vec3(0.3f, -0.2f, 1), glm::vec3(-0.5f, 0.4f, 1)}) {
    SCOPED_TRACE(testing::Message() << aim.x << ", " << aim.y);
    rb::Ray ray{{0, 5, 0}, glm::normalize(aim)};
    laser.Shoot(ray);
    // Dividing by the z part gives the distance along the ray to the wall's face at 39.5. For the
    // aim (0.3, -0.2, 1) from height 5, that point is (11.85, -2.9, 39.5).
    glm::vec3 expected = ray.origin + ray.direction * (39.5f / ray.direction.z);
    rb::LazerFx* beam = room->EffectPool(rb::effect_pools::Lazer)->Get()->GetComponent<rb::LazerFx>();
    EXPECT_NEAR(glm::distance(beam->end(), expected), 0.f, 1e-3f);
    ASSERT_FALSE(wall->shots.empty());
    EXPECT_NEAR(glm::distance(wall->shots.back().point, expected), 0.f, 1e-3f);
    // Sets the counter back to the threshold, so that the first hit of the next aim does damage as
    // well.
    laser.counter = laser.damageThreshold;
  }
}

TEST_F(Guns, LaserMissShowsA120UnitBeamTowardTheAimLine) {
  rb::Lazer laser;
  laser.Shoot(Forward());
  rb::LazerFx* beam = room->EffectPool(rb::effect_pools::Lazer)->Get()->GetComponent<rb::LazerFx>();
  // The 120 units are the length of the beam itself, measured from the muzzle.
  EXPECT_NEAR(glm::distance(beam->start(), beam->end()), 120.f, 1e-3f);
  glm::vec3 onAimLine{0, 0, 120};
  // A cross product of zero means the beam points from the muzzle towards the spot 120 units out
  // on the aim line. Both vectors are about 120 long, which magnifies small errors, so the
  // tolerance is wider here.
  EXPECT_NEAR(glm::length(glm::cross(beam->end() - beam->start(), onAimLine - beam->start())), 0.f, 1e-2f);
  // A miss does not count towards the third hit that does damage.
  EXPECT_EQ(laser.counter, 0);
}

class Rail : public Guns {
 protected:
  // Loading the bullet template comes after the base setup. The gun makes its bullets from this
  // template, so it has to be set before the first shot.
  void SetUp() override {
    Guns::SetUp();
    gun.bullet.ptr = rb::AssetDatabase::Load<rb::Template>("templates/weapons/rail_bullet.json");
  }
  rb::Railgun gun;
};

TEST_F(Rail, TapThatMeetsNothingMakesNoBullet) {
  gun.Shoot(Forward());
  // There is no current bullet at this point, so Hold and Release have to accept an empty
  // reference.
  gun.Hold();
  gun.Release();
  Step(30);
  EXPECT_EQ(Count("RailBullet"), 0);
  EXPECT_TRUE(room->playedSfx.empty());
}

// Released at once the blasts have radius 5 and strength 5; a full charge gives 23 and 23.
TEST_F(Rail, ChargeRaisesTheImpactBlastButNotTheLineBlast) {
  struct Case {
    int holdFrames;
    int strength;
    float radius;
  };
  // 150 frames are 5 seconds of holding, after which the charge reads 4.5.
  for (Case c : {Case{0, 5, 5.f}, Case{150, 23, 23.f}}) {
    auto* target = Target({0, 0, 30}, {4, 4, 4});
    Step();
    gun.Shoot(Forward());
    gun.Shoot(Forward());
    EXPECT_EQ(Count("RailBullet"), 1) << "taps while charging are ignored";
    for (int i = 0; i < c.holdFrames; ++i) {
      // Each Hold gets a frame of its own, so the charge builds up over time and not from repeated
      // calls within one frame.
      Step();
      gun.Hold();
    }
    // Fetched before Release, which clears the gun's reference while the bullet itself flies on.
    rb::RailBullet* bullet = gun.currentBullet.Get();
    ASSERT_NE(bullet, nullptr);
    EXPECT_NEAR(bullet->chargePower, c.holdFrames ? 4.5f : 0.f, 1e-4f);
    gun.Release();
    EXPECT_FALSE(gun.currentBullet);
    ASSERT_TRUE(WaitFor([&] { return target->blasts.size() == 2; }));
    // The line blast comes first and keeps the base values.
    EXPECT_EQ(target->blasts[0].strength, 5);
    // Targets receive the radius squared: 5 becomes 25, and the charged 23 becomes 529.
    EXPECT_FLOAT_EQ(target->blasts[0].sqrRadius, 25.f);
    EXPECT_EQ(target->blasts[1].strength, c.strength);
    EXPECT_FLOAT_EQ(target->blasts[1].sqrRadius, c.radius * c.radius);
    // The target is 4 deep around 30, so its near face is at 28.
    EXPECT_NEAR(target->blasts[1].from.z, 28.f, 0.01f) << "the impact blast centres where the ray met the target";
    ASSERT_TRUE(WaitFor([&] { return Count("RailBullet") == 0; }, 10)) << "the spent bullet goes";
    // The next case puts its own target in the same place, so this one has to be gone first.
    rb::Destroy(&target->gameObject());
    Step();
  }
}

TEST_F(Guns, PunctureBulletDamagesEachModelOnce) {
  auto* target = Target({0, 0, 12}, {6, 6, 2});
  Step();
  rb::SimpleGun gun;
  gun.bulletPrefab.ptr = rb::AssetDatabase::Load<rb::Template>("templates/weapons/puncture_bullet.json");
  gun.Shoot(Forward());
  EXPECT_EQ(Count("PunctureBullet"), 1);
  Step(45);
  // After 45 frames, 1.5 seconds, the count must still be 1, although the bullet has a body 2
  // units deep to pass through.
  EXPECT_EQ(target->collisions, 1);
}

TEST_F(Guns, ThrownProjectileLobsDamagesWhatItTouchesAndCleansUpAfterItsTimers) {
  auto* target = Target({0, 0.5f, 5}, {4, 4, 1});
  rb::GameObject* g = rb::CreateObject("Thrown");
  g->layer = rb::LayerMask::NameToLayer("Bullet");
  // The first child is the part that tumbles; the rotation check below reads it and not the root.
  rb::CreateObject("Model", &g->transform());
  g->AddComponent<rb::SphereCollider>()->SetRadius(0.2f);
  auto* body = g->AddComponent<rb::Rigidbody>();
  body->SetUseGravity(false);
  auto* thrown = g->AddComponent<rb::RealWeapon>();
  thrown->rb = body;
  thrown->rotation = {0, 0, 30};
  Step();
  thrown->Init({0, 0, 0}, {0, 0, 10}, 10.f);
  // One second of flight lifts the aim point by half a unit.
  glm::vec3 v = body->velocity();
  // The lift changes the direction but not the speed: half a unit over 10 gives the slope 0.05,
  // and the length stays 10.
  EXPECT_NEAR(glm::length(v), 10.f, 1e-3f);
  EXPECT_NEAR(v.y / v.z, 0.05f, 1e-4f);
  Step(3);
  EXPECT_NE(g->transform().GetChild(0)->localRotation(), glm::quat(1, 0, 0, 0)) << "it tumbles while flying";
  ASSERT_TRUE(WaitFor([&] { return target->collisions > 0; }, 30));
  EXPECT_FALSE(thrown->isRotating);
  EXPECT_TRUE(thrown->isFirstHit);
  // A reference turns false once its object is destroyed, so it can be tested at the end, when the
  // plain pointer g may no longer be used.
  rb::Ref<rb::GameObject> obj(g);
  Step(66);  // 2.2 s: the contact timer has fired
  EXPECT_EQ(g->GetComponent<rb::RealWeapon>(), nullptr) << "the projectile's behaviour goes, the body flies on";
  EXPECT_TRUE(obj);
  // 605 frames are just over 20 seconds, counted from a point where the contact timer has already
  // fired.
  Step(20 * 30 + 5);
  EXPECT_FALSE(obj) << "and the object 20 s after that";
}

}  // namespace
