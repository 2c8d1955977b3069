// The generic blast: what it shows, who it pushes and how it spreads its damage over frames.
#include "game/ExplosivesFixture.h"
#include "game/weapons/bullets/Grenade.h"
#include "game/weapons/fx/ExplodeZone.h"

using namespace rb;
using namespace rbtest;

namespace {

// The root's name is what FindZone searches for, and the id "sphere" is what links target and
// meshRenderer to the child.
const char* kZone = R"({"name": "Zone", "components": [
    {"type": "ExplodeZone", "target": "sphere", "meshRenderer": "sphere", "size": 10, "destroyTime": 2}],
  "children": [{"name": "Sphere", "id": "sphere",
    "components": [{"type": "MeshRenderer", "primitive": "sphere", "color": "#ff8020cc"}]}]})";

class BlastTest : public ExplosivesTest {
 protected:
  // The radius of 5 is what the squared radius of 25 and the impulse values in the tests below are
  // based on.
  Grenade* MakeGrenade(const glm::vec3& at, float radius = 5.f) {
    GameObject* g = CreateObject("grenade");
    g->transform().SetPosition(at);
    auto* gr = g->AddComponent<Grenade>();
    gr->explosionRadius = radius;
    return gr;
  }
  GameObject* FindZone() { return engine.Find("Zone"); }
};

TEST_F(BlastTest, NothingInRangeShowsTheZoneHidesTheGrenadeAndRemovesItOneSecondLater) {
  Grenade* gr = MakeGrenade({0, 0, 0});
  gr->explodeZone = MakeTemplate(kZone);
  // The grenade is destroyed during the test, so it is watched through a Ref; gr must not be used
  // after that.
  Ref<GameObject> self(&gr->gameObject());
  gr->Explode();
  GameObject* zone = FindZone();
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->GetComponent<ExplodeZone>()->exploded());
  EXPECT_FALSE(self->activeSelf());
  // A frame lasts 0.02 s. The grenade must still exist after 48 of them, and 4 more bring the time
  // to 1.04 s, just past the limit.
  Frames(48);  // 0.96 s
  EXPECT_NE(self.Get(), nullptr);
  Frames(4);
  EXPECT_EQ(self.Get(), nullptr);
}

TEST_F(BlastTest, TenTargetsAreServedThreePerFrameAndAFailingTargetDoesNotStopTheWalk) {
  std::vector<BlastRecorder*> targets;
  // Two rows of five, x from -2 to 2 and z at 0 and 1. Seen from the grenade at z = 0.5 the
  // farthest is about 2.06 away, so all ten are in range.
  for (int i = 0; i < 10; ++i) targets.push_back(Target({float(i % 5) - 2.f, 0.f, float(i / 5)}));
  // The target that throws is still expected to count its one explosion, and the nine others must
  // be served as usual.
  targets[0]->throwOnBlast = true;
  Frames(1);
  Grenade* gr = MakeGrenade({0, 0, 0.5f});
  gr->baseStrength = 7;
  auto served = [&] {
    int n = 0;
    for (auto* t : targets) n += t->explosions;
    return n;
  };
  gr->Explode();
  EXPECT_EQ(served(), 3);  // in the frame of the blast
  std::vector<int> perFrame;
  for (int f = 0; f < 4; ++f) {
    Frames(1);
    perFrame.push_back(served());
  }
  // Running totals, not counts per frame: 3 at once, then 3, 3 and the last 1. The repeated 10
  // shows that nobody is served twice.
  EXPECT_EQ(perFrame, (std::vector<int>{6, 9, 10, 10}));
  for (auto* t : targets) {
    EXPECT_EQ(t->explosions, 1);
    EXPECT_EQ(t->lastStrength, 7);
    EXPECT_FLOAT_EQ(t->lastSqrRadius, 25.f);
  }
}

TEST_F(BlastTest, ImpulseFormula) {
  // The expected values are strength * (radius² - distance²) * (unit vector away + 2 up). For the
  // body at (3, 0, 0) that is 0.2 * (25 - 9) * (1, 2, 0). At the centre the away part is zero, and
  // beyond the radius the factor turns negative.
  struct Case {
    glm::vec3 body;
    glm::vec3 expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0.2f * 25.f * 2.f, 0}},           // at the centre: straight up
      {{3, 0, 0}, 0.2f * 16.f * glm::vec3(1, 2, 0)},   // inside: away and up
      {{0, -4, 0}, 0.2f * 9.f * glm::vec3(0, 1, 0)},   // below: the upward part wins
      {{6, 0, 0}, -0.2f * 11.f * glm::vec3(1, 2, 0)},  // centre outside the radius: pulled in and down
  };
  for (const auto& c : cases) {
    glm::vec3 got = Grenade::ExplosionImpulse(c.body, {0, 0, 0}, 5.f, 0.2f);
    EXPECT_NEAR(glm::distance(got, c.expected), 0.f, 1e-4f) << c.body.x << "," << c.body.y;
  }
}

TEST_F(BlastTest, PropAtTheCentreIsThrownStraightUpAndTheModelsAfterThePropsStillGetTheBlast) {
  Rigidbody* centre = Prop({0, 0, 0}, 2.f);
  Rigidbody* side = Prop({3, 0, 0}, 1.f);
  Rigidbody* far = Prop({20, 0, 0}, 1.f);
  BlastRecorder* model = Target({0, 0, 2});
  Frames(1);
  Grenade* gr = MakeGrenade({0, 0, 0});
  gr->Explode();
  // An impulse of 0.2 * 25 * (2 up) on a body of mass 2.
  EXPECT_NEAR(glm::distance(centre->velocity(), glm::vec3(0, 5, 0)), 0.f, 1e-3f);
  EXPECT_GT(side->velocity().x, 0.f);
  // The impulse has twice as much upward as sideways part, so the velocity must keep that ratio,
  // with a small tolerance.
  EXPECT_GT(side->velocity().y, 2.f * side->velocity().x - 1e-3f);
  EXPECT_EQ(far->velocity(), glm::vec3(0.f));
  // Checked without running a frame, so the model must be served in the same call that pushes the
  // props.
  EXPECT_EQ(model->explosions, 1);
}

TEST_F(BlastTest, HideOnDoneHidesThoseObjectsAndKeepsTheGrenade) {
  Grenade* gr = MakeGrenade({0, 0, 0});
  // A child of the grenade, so its own active flag shows whether it was hidden by itself or only
  // along with its parent.
  GameObject* body = CreateObject("body", &gr->transform());
  gr->hideOnDone.emplace_back(body);
  gr->Explode();
  EXPECT_TRUE(gr->gameObject().activeSelf());
  EXPECT_FALSE(body->activeSelf());
}

}  // namespace
