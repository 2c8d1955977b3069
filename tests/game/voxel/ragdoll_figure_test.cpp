// The jointed figure of voxel parts as the game ships it (templates/ragdolls): it stands until
// struck, falls when shot, loses the parts that are shot off, tears at its joints only under
// blows above their break force, and counts as destroyed once.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "game/ExplosivesFixture.h"
#include "game/common/SignalHub.h"
#include "game/voxel/RagdollFigure.h"

using namespace rb;
using namespace rbtest;

namespace {

const char* const kLooks[] = {"templates/ragdolls/ragdoll.json", "templates/ragdolls/ragdoll_suit.json",
                              "templates/ragdolls/ragdoll_worker.json"};

class RagdollFigureTest : public ExplosivesTest {
 protected:
  int destroyedSignals = 0;
  Connection counter;

  void SetUp() override {
    ExplosivesTest::SetUp();
    Physics::gravity = {0.f, -157.f, 0.f};  // the rooms' gravity at one unit per cell
    StaticBox({0, -0.5f, 0}, {300, 1, 300}, "Ground");
    counter = SignalHub::OnRagdollDestroy.Connect([this] { ++destroyedSignals; });
  }

  RagdollFigure* Figure(const char* path = kLooks[0], glm::vec3 at = {0, 0, 0}) {
    GameObject* g = Instantiate(path, at, glm::quat(1, 0, 0, 0));
    for (int i = 0; i < 5; ++i) {  // meshes, then their collision shapes
      Frames(1);
      world->CompletePendingCooks();
    }
    auto* f = g->GetComponent<RagdollFigure>();
    if (f) {
      jointNames[f].clear();
      for (auto& j : f->joints) jointNames[f].push_back(j->gameObject().name);
    }
    return f;
  }
  std::map<RagdollFigure*, std::vector<std::string>> jointNames;
  // The parts whose joints have broken, for failure messages.
  std::string Broken(RagdollFigure* f) {
    std::string out;
    for (std::size_t k = 0; k < f->joints.size(); ++k)
      if (!f->joints[k] || f->joints[k]->broken()) out += " " + jointNames[f][k];
    return out;
  }
  static VoxelObject* Part(RagdollFigure* f, const std::string& name) {
    for (auto& p : f->parts)
      if (VoxelObject* vo = p.Get(); vo && vo->gameObject().name == name) return vo;
    return nullptr;
  }
  // A gun's hit on the front of a part, from a shooter standing in front of the figure (+z).
  static void ShootFront(VoxelObject* part, float strength = 10.f, int impactSize = 4) {
    const glm::vec3 c = part->transform().position();
    const float front = part->data.Size.y * 0.5f;  // grid y is the depth
    part->OnGotShot(strength, c + glm::vec3(0, 0, front), glm::vec3(0, 0, -1), impactSize);
  }
  float LowestPoint(RagdollFigure* f) {
    float y = 1e9f;
    for (auto& p : f->parts)
      if (VoxelObject* vo = p.Get()) y = std::min(y, vo->transform().position().y);
    return y;
  }
};

TEST_F(RagdollFigureTest, EveryLookStandsStillAndHeldUntilStruck) {
  float x = 0.f;
  for (const char* look : kLooks) {
    SCOPED_TRACE(look);
    RagdollFigure* f = Figure(look, {x, 0, 0});
    x += 30.f;
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->parts.size(), 10u);
    EXPECT_EQ(f->joints.size(), 9u);
    VoxelObject* head = Part(f, "Head");
    ASSERT_NE(head, nullptr);
    const glm::vec3 headAt = head->transform().position();
    EXPECT_GT(headAt.y, 24.f);  // a person's height: head at the top of some 29 units
    for (auto& p : f->parts) EXPECT_GT(p->GetVoxelCount(), 20) << p->gameObject().name;
    Frames(60);
    EXPECT_FALSE(f->released);
    EXPECT_LT(glm::distance(head->transform().position(), headAt), 1e-3f);
    for (auto& j : f->joints) EXPECT_FALSE(j->enabled());
  }
  EXPECT_EQ(destroyedSignals, 0);
}

TEST_F(RagdollFigureTest, FigureStandingOnABoxFallsWhenTheBoxGoes) {
  GameObject* box = StaticBox({0, 5, 40}, {12, 10, 12}, "Destruct");
  Frames(1);
  RagdollFigure* f = Figure(kLooks[0], {0, 10, 40});
  Frames(30);
  EXPECT_FALSE(f->released) << "it stands on the box";
  Destroy(box);
  Frames(20);
  EXPECT_TRUE(f->released);
  Frames(60);
  EXPECT_LT(Part(f, "Torso")->transform().position().y, 10.f + 18.f - 5.f) << "it fell off where the box was";
}

TEST_F(RagdollFigureTest, ShotTorsoKnocksTheFigureOverAwayFromTheShooterWithoutTearingIt) {
  RagdollFigure* f = Figure();
  VoxelObject* torso = Part(f, "Torso");
  const int before = torso->GetVoxelCount();
  ShootFront(torso);
  Frames(2);
  EXPECT_TRUE(f->released);
  EXPECT_LT(torso->GetVoxelCount(), before);  // a hole where it was hit
  for (auto& j : f->joints) EXPECT_TRUE(j->enabled());
  Frames(100);
  ASSERT_NE(Part(f, "Torso"), nullptr);
  EXPECT_LT(torso->transform().position().y, 10.f);  // down on the floor
  EXPECT_LT(torso->transform().position().z, -2.f);  // pushed away from the shot
  EXPECT_GT(LowestPoint(f), -1.f);                   // nothing through the floor
  EXPECT_EQ(f->BrokenJoints(), 0) << Broken(f);
  EXPECT_EQ(f->PartsLeft(), 10);
  EXPECT_FALSE(f->destroyed);
  EXPECT_EQ(destroyedSignals, 0);
}

TEST_F(RagdollFigureTest, ShotLimbBurstsIntoCubesAndTheRestFalls) {
  RagdollFigure* f = Figure();
  Ref<VoxelObject> arm(Part(f, "Upper Arm L"));
  Ref<VoxelObject> forearm(Part(f, "Lower Arm L"));
  ShootFront(arm.Get());
  Frames(3);
  EXPECT_EQ(arm.Get(), nullptr);
  EXPECT_GT(cubes.size(), 20u);  // its voxels knocked out as loose cubes
  Frames(80);
  // The forearm lost what it hung on: its elbow broke instead of holding it in the air.
  ASSERT_NE(forearm.Get(), nullptr);
  EXPECT_EQ(forearm->GetComponent<Joint>(), nullptr);
  EXPECT_LT(forearm->transform().position().y, 6.f);
  EXPECT_EQ(f->BrokenJoints(), 2) << Broken(f);
  EXPECT_EQ(f->PartsLeft(), 9);
  EXPECT_FALSE(f->destroyed);  // one arm off is not yet a destroyed figure
  EXPECT_LT(Part(f, "Torso")->transform().position().y, 12.f);
}

TEST_F(RagdollFigureTest, FigureCountsAsDestroyedOnceWhenItsHeadOrEnoughJointsAreGone) {
  RagdollFigure* headless = Figure(kLooks[0], {-30, 0, 0});
  Ref<VoxelObject> head(Part(headless, "Head"));
  ShootFront(head.Get(), 30.f, 6);  // a sniper's headshot
  Frames(5);
  EXPECT_EQ(head.Get(), nullptr);
  EXPECT_TRUE(headless->destroyed);
  EXPECT_EQ(destroyedSignals, 1);

  RagdollFigure* limbless = Figure(kLooks[1], {30, 0, 0});
  ShootFront(Part(limbless, "Upper Arm L"));
  Frames(5);
  EXPECT_FALSE(limbless->destroyed);
  ShootFront(Part(limbless, "Lower Leg R"));
  Frames(5);
  EXPECT_TRUE(limbless->destroyed);
  EXPECT_EQ(destroyedSignals, 2);
  ShootFront(Part(limbless, "Torso"));
  Frames(60);
  EXPECT_EQ(destroyedSignals, 2);  // told once per figure
}

TEST_F(RagdollFigureTest, JointsTearOnlyWhenTheFigureIsFlungHarderThanTheyHold) {
  // The torso of a fresh limp figure thrown backwards: a fall or a gun's knock (up to some 120
  // units/s) leaves it whole; flung as a blast or a machine would fling it, its limbs tear off.
  struct Case {
    float speed;
    int atLeast, atMost;
  } cases[] = {{0.f, 0, 0}, {50.f, 0, 0}, {100.f, 0, 0}, {300.f, 1, 4}, {500.f, 3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flung at " << c.speed);
    RagdollFigure* f = Figure();
    f->Release();
    Frames(1);
    Part(f, "Torso")->mainRb->AddForce({0, 0, -c.speed}, ForceMode::VelocityChange);
    Frames(100);
    EXPECT_EQ(f->PartsLeft(), 10);
    EXPECT_GE(f->BrokenJoints(), c.atLeast) << Broken(f);
    EXPECT_LE(f->BrokenJoints(), c.atMost) << Broken(f);
    Destroy(&f->gameObject());
    Frames(1);
  }
}

}  // namespace
