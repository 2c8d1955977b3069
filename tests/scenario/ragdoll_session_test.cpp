// Ragdoll figures as a player meets them: the room's own figure and the egg's figures wear only
// the looks the player owns, and a look bought in the shop turns up; every room stands a figure
// of its own on the first visit, which waits untouched and falls apart under a rocket.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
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

struct Room {
  int index;
  const char* name;
};
void PrintTo(const Room& r, std::ostream* os) { *os << r.name; }
const Room kRooms[] = {{1, "Living Room"}, {2, "Kitchen"}, {3, "Bedroom"}, {4, "Bathroom"}, {5, "Office"}};

class RoomFigure : public ::testing::TestWithParam<Room> {};

// On the first visit the room stands one figure on its floor, facing the camera and in its view;
// untouched for three seconds it keeps standing; a rocket at it takes it apart and counts one.
TEST_P(RoomFigure, StandsOnTheFirstVisitAndARocketCountsOne) {
  rbtest::ScriptSession s(std::string("room-figure-") + std::to_string(GetParam().index), true);
  s.Play({{"seed", 5}, {"commands", {{{"load", GetParam().index}}, {{"frames", 20}}, {{"weapon", "Rocket"}}}}});
  ASSERT_EQ(s.engine->activeScene().name, GetParam().name);
  std::vector<RagdollFigure*> figures;
  s.engine->activeScene().ForEach([&](GameObject& g) {
    if (auto* f = g.GetComponent<RagdollFigure>()) figures.push_back(f);
  });
  ASSERT_EQ(figures.size(), 1u) << "one figure of the room's own";
  RagdollFigure& figure = *figures[0];
  EXPECT_EQ(figure.gameObject().name, "Ragdoll") << "a new player owns only the free look";
  ASSERT_TRUE(figure.torso && figure.head);

  const glm::vec3 at = figure.transform().position();
  EXPECT_NEAR(at.y, 0.f, 0.01f) << "on the floor";
  EXPECT_LT(std::max(std::abs(at.x), std::abs(at.z)), 40.f) << "well inside the walls";
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  glm::vec3 toCamera = cam->transform().position() - at;
  toCamera.y = 0.f;
  glm::vec3 facing = figure.transform().forward();
  facing.y = 0.f;
  EXPECT_GT(glm::dot(glm::normalize(facing), glm::normalize(toCamera)), std::cos(glm::radians(40.f)))
      << "faces the camera";
  for (const Ref<VoxelObject>& part : {figure.head, figure.torso}) {
    glm::vec3 p = cam->WorldToScreenPoint(part->transform().position());
    EXPECT_TRUE(p.z > 0 && p.x > 0 && p.x < Screen::width && p.y > 0 && p.y < Screen::height)
        << part->gameObject().name << " off screen";
  }

  const glm::vec3 head = figure.head->transform().position();
  s.Play({{"seed", 5}, {"commands", {{{"wait", 3.0}}}}});
  EXPECT_FALSE(figure.released) << "it went limp untouched";
  EXPECT_LT(glm::distance(figure.head->transform().position(), head), 0.05f) << "the head moved";
  EXPECT_GT(figure.head->transform().position().y, figure.torso->transform().position().y + 4.f);
  EXPECT_EQ(s.Dump()["ragdollsDestroyed"], 0);

  s.Play({{"seed", 5}, {"commands", {{{"tap", s.ScreenPoint(figure.torso->transform().position())}}, {{"wait", 2.5}}}}});
  EXPECT_EQ(s.Dump()["ragdollsDestroyed"], 1);
}

INSTANTIATE_TEST_SUITE_P(BuildList, RoomFigure, ::testing::ValuesIn(kRooms),
                         [](const ::testing::TestParamInfo<Room>& i) {
                           std::string n = i.param.name;
                           n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                           return n;
                         });

}  // namespace
