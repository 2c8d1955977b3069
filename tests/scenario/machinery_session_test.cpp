// Scripted sessions with the machine weapons in the living room, played through the touch path as
// a player would: each weapon picked from the catalogue and used once on the furniture, then what
// it broke, what came off, and whether the debris stayed in the room.
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"
#include "game/voxel/VoxelSeparation.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;

struct MachineCase {
  const char* weapon;
  const char* target;        // the object aimed at
  const char* model;         // its model whose share is counted
  glm::vec3 aimOffset;       // from the middle of its bounds
  double seconds;            // played after the tap
  int minDestroyed;          // voxels of the room
  double minTargetShare;     // of the target's own voxels
  int minPieces;             // cut off or given way
  const char* goneAfter;     // the machine's object, gone by the end
  bool pressedDown = false;  // the target ends lower than it stood
};

class MachinerySession : public ::testing::TestWithParam<MachineCase> {};

Bounds BoundsOf(GameObject& g) {
  Bounds b;
  bool any = false;
  for (Collider* c : g.GetComponentsInChildren<Collider>()) {
    Bounds cb = c->bounds();
    if (!any) {
      b = cb;
      any = true;
      continue;
    }
    glm::vec3 lo = glm::min(b.min(), cb.min()), hi = glm::max(b.max(), cb.max());
    b.center = 0.5f * (lo + hi);
    b.extents = 0.5f * (hi - lo);
  }
  EXPECT_TRUE(any) << g.name << " has no collider";
  return b;
}

TEST_P(MachinerySession, BreaksTheFurnitureItIsUsedOnAndKeepsTheDebrisInTheRoom) {
  const MachineCase& c = GetParam();
  rbtest::ScriptSession s(std::string("machinery-") + c.weapon, /*gameBuildList=*/true);
  s.Play(
      {{"seed", 11}, {"commands", {{{"load", 1}}, {{"frames", 20}}, {{"own", {c.weapon}}}, {{"weapon", c.weapon}}}}});
  ASSERT_EQ(s.Dump()["currentWeapon"], c.weapon);
  GameObject* target = s.engine->Find(c.target);
  ASSERT_NE(target, nullptr) << c.target;

  long pieces = 0;
  Connection cuts = VoxelSeparation::OnPiecesCut.Connect([&](VoxelObject&, int) { ++pieces; });
  std::vector<HybridRigidBody*> supports;
  for (GameObject* root : s.engine->activeScene().rootObjects()) root->GetComponentsInChildren(supports);
  for (HybridRigidBody* h : supports) h->onDestroy.Add([&] { ++pieces; });

  const json before = s.Dump();
  const json* model = rbtest::ScriptSession::Model(before, c.model);
  ASSERT_NE(model, nullptr);
  const int targetBefore = (*model)["activeVoxels"];
  const glm::vec3 targetStart = target->transform().position();

  json aim = s.ScreenPoint(BoundsOf(*target).center + c.aimOffset);
  s.Play({{"seed", 11}, {"commands", {{{"tap", aim}}, {{"wait", c.seconds}}}}});
  const json after = s.Dump();
  cuts.Disconnect();

  const int destroyed = after["destructProgress"]["destroyed"];
  const json* hit = rbtest::ScriptSession::Model(after, c.model);
  const int targetAfter = hit ? (*hit)["activeVoxels"].get<int>() : 0;
  const double share = 1.0 - double(targetAfter) / targetBefore;
  std::printf("%s: %d voxels, %.0f%% of %s, %ld pieces, %d loose cubes\n", c.weapon, destroyed, share * 100.0, c.model,
              pieces, after["looseCubesActive"].get<int>());
  EXPECT_GE(destroyed, c.minDestroyed);
  EXPECT_GE(share, c.minTargetShare) << c.model;
  EXPECT_GE(pieces, c.minPieces);
  if (c.goneAfter) {
    EXPECT_EQ(s.engine->Find(c.goneAfter), nullptr) << c.goneAfter << " outlived its work";
  }

  // The debris lies in the room (walls at |x|, |z| = 51, floor 0, ceiling 42), none lost below it.
  int outside = 0, active = 0;
  for (const Ref<VoxelPooledObject>& r : VoxelPool::Queue()) {
    VoxelPooledObject* cube = r.Get();
    if (!cube || !cube->gameObject().activeInHierarchy()) continue;
    ++active;
    glm::vec3 p = cube->transform().position();
    if (std::abs(p.x) > 52.f || std::abs(p.z) > 52.f || p.y < -1.f || p.y > 44.f) {
      ++outside;
      std::printf("  outside at %.1f %.1f %.1f\n", p.x, p.y, p.z);
    }
  }
  EXPECT_GT(active, 0) << "the machine knocked cubes loose";
  EXPECT_EQ(outside, 0) << "of " << active << " loose cubes";
  if (c.pressedDown) {
    GameObject* t = s.engine->Find(c.target);
    ASSERT_NE(t, nullptr);
    EXPECT_LT(t->transform().position().y, targetStart.y - 3.f) << c.target << " was pressed into the floor";
  }
}

INSTANTIATE_TEST_SUITE_P(
    LivingRoom, MachinerySession,
    ::testing::Values(
        // The plates close on the sofa from the side walls and draw in what stands in between.
        MachineCase{"Side Press", "Sofa", "Sofa", {0.f, 2.f, -3.f}, 1.5, 2000, 0.2, 0, "PressPlateLeft"},
        MachineCase{"Ceiling Press", "Sofa", "Sofa", {0.f, 2.f, 0.f}, 1.5, 800, 0.15, 0, "PressHead", true},
        MachineCase{"Wrecking Ball", "Sofa", "Sofa", {0.f, 2.f, 0.f}, 10.5, 700, 0.12, 0, "WreckingBallRig"},
        // Along the floor from both ends: through the television's stand and the coffee table's legs.
        MachineCase{"Saw Blades", "Coffee Table", "Television", {0.f, -1.f, 0.f}, 3.5, 400, 0.1, 1, "SawBlade"},
        // Rolled from under the player over the rug into the coffee table and on.
        MachineCase{"Wood Log", "Coffee Table", "Top", {0.f, 0.f, 0.f}, 15.5, 1200, 0.3, 1, "WoodLog"}),
    [](const ::testing::TestParamInfo<MachineCase>& p) {
      std::string n = p.param.weapon;
      n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
      return n;
    });

}  // namespace

namespace {

// A frame that goes whole takes its boards down with it: they fall instead of standing in the air
// where the shelf was (a blast that shatters the frame, not only a press that carries it off).
TEST(LivingRoomSupports, BookshelfBoardsFallWhenTheFrameIsDestroyedWhole) {
  rbtest::ScriptSession s("machinery-bookshelf", /*gameBuildList=*/true);
  s.Play({{"seed", 11}, {"commands", {{{"load", 1}}, {{"frames", 20}}}}});
  GameObject* shelf = s.engine->Find("Bookshelf");
  ASSERT_NE(shelf, nullptr);
  VoxelObject* frame = nullptr;
  std::vector<std::pair<Ref<GameObject>, float>> boards;
  for (Transform* c : shelf->transform().children()) {
    if (c->gameObject().name == "Frame") frame = c->gameObject().GetComponent<VoxelObject>();
    if (c->gameObject().name.rfind("Board", 0) == 0)
      boards.emplace_back(Ref<GameObject>(&c->gameObject()), c->position().y);
  }
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(boards.size(), 3u);
  frame->FullDestroy();
  s.Play({{"seed", 11}, {"commands", {{{"wait", 1.5}}}}});
  for (auto& [board, startY] : boards) {
    if (!board) continue;  // shattered on landing
    EXPECT_LT(board->transform().position().y, startY - 1.f) << board->name << " stayed where the frame held it";
  }
}

}  // namespace
