// Each new room played from its scripted session (assets/scripts/<room>.json), as a player would
// from where the camera stands: the first shots go at a piece built to break away (a table's legs,
// the lamps' stems, a wall shelf's boards, a desk's legs), which comes off and falls; then guns and
// rockets destroy a visible share of the room, and the debris stays inside its walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/gameflow/DestructProgress.h"
#include "game/script/ScriptRunner.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"
#include "tests/scenario/ScriptSession.h"

using namespace rb;

namespace {

struct RoomSession {
  const char* script;  // under assets/scripts
  const char* group;   // the break-away piece: its group under Furniture and its name
  const char* piece;
  float drop;  // how far it falls at least (world units)
};

void PrintTo(const RoomSession& r, std::ostream* os) { *os << r.script; }

// The script's commands up to and including its first dump, and the rest.
std::pair<Script, Script> SplitAtFirstDump(const Script& s) {
  Script head = s, tail = s;
  head.commands.clear();
  tail.commands.clear();
  bool dumped = false;
  for (const ScriptCommand& c : s.commands) {
    (dumped ? tail : head).commands.push_back(c);
    if (c.kind == ScriptCommand::Kind::Dump) dumped = true;
  }
  return {head, tail};
}

class RoomSessions : public ::testing::TestWithParam<RoomSession> {};

}  // namespace

TEST_P(RoomSessions, ABreakAwayPieceFallsAndTheWeaponsDestroyTheRoom) {
  const RoomSession& c = GetParam();
  rbtest::ScriptSession s(std::string("room-") + c.script, /*gameBuildList=*/true);
  Script script = Script::Load(AssetDatabase::Resolve(std::string("scripts/") + c.script));
  auto [head, tail] = SplitAtFirstDump(script);
  ASSERT_FALSE(tail.commands.empty()) << "the script dumps after its break-away shots";

  // Where the piece stands before the first shot: play up to the room's load and the frames
  // that settle it (the script may own weapons first).
  Script load = head;
  auto settled = std::find_if(head.commands.begin(), head.commands.end(),
                              [](const ScriptCommand& k) { return k.kind == ScriptCommand::Kind::Load; });
  ASSERT_NE(settled, head.commands.end()) << "the script loads its room";
  if (std::next(settled) != head.commands.end() && std::next(settled)->kind == ScriptCommand::Kind::Frames) ++settled;
  const auto upTo = std::distance(head.commands.begin(), settled) + 1;
  load.commands.resize(static_cast<std::size_t>(upTo));
  s.runner->Run(load);
  head.commands.erase(head.commands.begin(), head.commands.begin() + upTo);
  GameObject* group = s.engine->Find(c.group);
  ASSERT_NE(group, nullptr) << c.group;
  Ref<VoxelObject> piece;
  for (Transform* t : group->transform().children())
    if (t->gameObject().name == c.piece) piece = t->gameObject().GetComponent<VoxelObject>();
  ASSERT_TRUE(piece) << c.piece;
  const float startY = piece->transform().position().y;

  s.runner->Run(head);
  nlohmann::json mid = s.Dump();
  const int cut = mid["piecesCut"]["breakPoints"].get<int>() + mid["piecesCut"]["supportsGivenWay"].get<int>();
  EXPECT_GE(cut, 2) << mid["piecesCut"].dump();
  ASSERT_TRUE(piece) << "the piece fell whole";
  EXPECT_LT(piece->transform().position().y, startY - c.drop) << "it came off and fell";
  EXPECT_GT(piece->transform().position().y, -1.f) << "through the floor";

  s.runner->Run(tail);
  nlohmann::json end = s.Dump();
  const int total = end["destructProgress"]["total"], destroyed = end["destructProgress"]["destroyed"];
  EXPECT_GT(destroyed, total / 50) << "guns and rockets leave a mark a player sees";
  long gone = 0;
  for (auto& o : end["voxelObjects"])
    if (o["destructible"] || o["destroyed"]) gone += o["initialVoxelCount"].get<long>() - o["activeVoxels"].get<long>();
  EXPECT_EQ(gone, destroyed) << "the bar counts what went";
  EXPECT_GT(end["looseCubesActive"].get<int>(), 100);

  // Every loose cube still in play lies inside the room: on the floor, under the ceiling, within
  // the walls (or in the opening of a wall it went through).
  int outside = 0, inPlay = 0;
  for (const Ref<VoxelPooledObject>& cube : VoxelPool::Queue()) {
    if (!cube || !cube->gameObject().activeInHierarchy()) continue;
    ++inPlay;
    glm::vec3 p = cube->transform().position();
    outside += p.y < -1.f || p.y > 42.f || std::abs(p.x) > 52.f || std::abs(p.z) > 52.f;
  }
  EXPECT_GT(inPlay, 0);
  EXPECT_EQ(outside, 0) << "of " << inPlay << " cubes";
}

INSTANTIATE_TEST_SUITE_P(NewRooms, RoomSessions,
                         ::testing::Values(RoomSession{"kitchen.json", "Dining Table", "Top", 3.f},
                                           RoomSession{"bedroom.json", "Nightstand Left", "Shade", 2.f},
                                           RoomSession{"bathroom.json", "Wall Shelf", "Board 1", 5.f},
                                           RoomSession{"office.json", "Desk", "Top", 3.f}),
                         [](const ::testing::TestParamInfo<RoomSession>& i) {
                           std::string n = i.param.script;
                           return n.substr(0, n.find('.'));
                         });
