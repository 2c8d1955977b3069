// Ragdoll figures in the living room as a player meets them: the room's own figure and the
// egg's figures wear only the looks the player owns, and a look bought in the shop turns up.
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "game/voxel/RagdollFigure.h"
#include "game/voxel/VoxelObject.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;

std::multiset<std::string> Looks(rbtest::ScriptSession& s) {
  std::multiset<std::string> out;
  s.engine->activeScene().ForEach([&](GameObject& g) {
    if (g.GetComponent<RagdollFigure>()) out.insert(g.name);
  });
  return out;
}

TEST(RagdollSession, FiguresWearOnlyOwnedLooksAndABoughtLookTurnsUp) {
  rbtest::ScriptSession s("ragdoll-looks", true);
  s.Play({{"seed", 3},
          {"commands", {{{"own", {"Ragdoll Egg"}}}, {{"load", 1}}, {{"frames", 20}}, {{"weapon", "Ragdoll Egg"}}}}});
  const json floor = s.ScreenPoint({18.f, 0.f, 12.f});
  json eggs = json::array();
  for (int i = 0; i < 6; ++i) {
    eggs.push_back({{"tap", floor}});
    eggs.push_back({{"wait", 1.0}});
  }
  s.Play({{"seed", 3}, {"commands", eggs}});
  std::multiset<std::string> before = Looks(s);
  EXPECT_GE(before.size(), 4u) << "the room's figure and the eggs'";
  EXPECT_EQ(before.count("Ragdoll"), before.size()) << "only the free look is owned";

  s.Play({{"seed", 3}, {"commands", {{{"own", {"Ragdoll Suit", "Ragdoll Worker"}}}}}});
  s.Play({{"seed", 3}, {"commands", eggs}});
  std::multiset<std::string> after = Looks(s);
  EXPECT_GT(after.count("Ragdoll Suit") + after.count("Ragdoll Worker"), 0u) << "bought looks are drawn too";
}

// A rocket at the room's figure takes it apart, and the session counts one ragdoll destroyed.
TEST(RagdollSession, ARocketTakesTheRoomsFigureApartAndItCountsOnce) {
  rbtest::ScriptSession s("ragdoll-rocket", true);
  s.Play({{"seed", 4}, {"commands", {{{"load", 1}}, {{"frames", 20}}, {{"weapon", "Rocket"}}}}});
  RagdollFigure* figure = nullptr;
  s.engine->activeScene().ForEach([&](GameObject& g) {
    if (auto* f = g.GetComponent<RagdollFigure>()) figure = f;
  });
  ASSERT_NE(figure, nullptr) << "the living room has its figure";
  EXPECT_EQ(s.Dump()["ragdollsDestroyed"], 0);
  const json torso = s.ScreenPoint(figure->torso->transform().position());
  s.Play({{"seed", 4}, {"commands", {{{"tap", torso}}, {{"wait", 2.5}}}}});
  EXPECT_EQ(s.Dump()["ragdollsDestroyed"], 1);
  s.Play({{"seed", 4}, {"commands", {{{"tap", torso}}, {{"wait", 2.5}}}}});
  EXPECT_EQ(s.Dump()["ragdollsDestroyed"], 1) << "a figure counts once, however often it is hit";
}

}  // namespace
