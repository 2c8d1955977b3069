// A nuke in the living room: its blast asks the loose-cube ring for many times its size, flings
// cubes out through the walls it breaks, and the floor under the room takes those away. A pile of
// rubble must still lie on the room's floor afterwards.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/VoxelPool.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;

TEST(LivingRoomNuke, RubbleStaysOnTheFloorWhileCubesBlownOutAreTakenAway) {
  rbtest::ScriptSession s("living-room-nuke", /*gameBuildList=*/true);
  s.Play({{"seed", 1},
          {"commands",
           {{{"load", 1}}, {{"frames", 20}}, {{"ownAll", true}}, {{"weapon", "Nuke"}}, {{"tap", {0.5, 0.5}}}, {{"wait", 3}}}}});
  json mid = s.Dump();
  ASSERT_GT(mid["destructProgress"]["destroyed"].get<int>(), 20000) << "the nuke went off";
  s.Play({{"seed", 1}, {"commands", {{{"wait", 5}}}}});
  json after = s.Dump();

  // Resting on the floor inside the walls (the room is 96 x 96, its floor's top at height 0).
  int resting = 0, active = 0;
  for (const Ref<VoxelPooledObject>& ref : VoxelPool::Queue()) {
    VoxelPooledObject* c = ref.Get();
    if (!c || !c->gameObject().activeInHierarchy()) continue;
    ++active;
    glm::vec3 p = c->transform().position();
    Rigidbody* b = c->Body();
    if (std::abs(p.x) < 48.f && std::abs(p.z) < 48.f && p.y > 0.f && p.y < 6.f && b && glm::length(b->velocity()) < 1.f)
      ++resting;
  }
  EXPECT_GE(resting, 100) << "of " << active << " active loose cubes; " << after["fallenOut"].dump();
  EXPECT_GT(after["fallenOut"]["objects"].get<int>(), 0) << "cubes blown out of the room are still taken away";
}

}  // namespace
