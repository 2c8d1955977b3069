// Daily quests played as a player plays them: the day's list follows the date, real play in the
// living room moves it, claims on the menu's quest screen pay and survive a restart, and the
// next day (also one reached while the game runs) starts the quests and chests over.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "game/common/TimeSystem.h"
#include "tests/scenario/ScriptSession.h"

using json = nlohmann::json;

namespace {

// Keeps the list's order, so comparing two results checks the order of the quests as well as which
// ones were drawn.
std::vector<std::string> Assets(const json& dump) {
  std::vector<std::string> out;
  for (const auto& q : dump["quests"]["list"]) out.push_back(q["asset"]);
  return out;
}

// Returns the first match as a pointer into the dump passed in, or null when no quest has that
// kind. The dump must outlive the pointer, so callers keep it in a named variable and never pass
// s.Dump() directly.
const json* QuestOfKind(const json& dump, const std::string& kind) {
  for (const auto& q : dump["quests"]["list"])
    if (q["kind"] == kind) return &q;
  return nullptr;
}

// A restart of the game on the same stored settings.
void Restart(rbtest::ScriptSession& s) {
  // The runner is built on a reference to the engine, so it goes first. The old engine is then
  // destroyed before the new one is made; assigning straight over it would have both alive for a
  // moment.
  s.runner.reset();
  s.engine.reset();
  s.engine = std::make_unique<rb::Engine>();
  s.game.Compose(*s.engine);
  // The new engine starts without a build list, and the load commands played after the restart
  // pick scenes from it by index.
  s.engine->scenes().LoadBuildList(rb::AssetDatabase::Resolve("scenes/build.json"));
  s.runner = std::make_unique<rb::ScriptRunner>(*s.engine, s.out);
}

class QuestSession : public ::testing::Test {
 protected:
  // The clocks are static state that would otherwise outlast the test. TearDown also runs after a
  // failed ASSERT has left the body early.
  void TearDown() override { rb::TimeSystem::SetClocks({}, {}); }
};

TEST_F(QuestSession, PlayInARoomMovesTheQuestsAndAClaimPaysAndSurvivesARestart) {
  rbtest::ScriptSession s("quests-play", true);
  // In these scripts a doubly braced pair is a JSON object with one key, and the list around such
  // objects is the command array. The date comes before the load, so the room comes up on that
  // day.
  s.Play({{"seed", 3}, {"commands", {{{"date", "2027-03-03T10:00:00"}}, {{"own", {"Shotgun", "Minigun", "SMG"}}}, {{"load", 1}}, {{"frames", 20}}}}});
  // Points are looked up by object name, so the room must already be loaded. The one called tv is
  // the Coffee Table's.
  const json sofa = s.ScreenPointOf("Sofa"), tv = s.ScreenPointOf("Coffee Table");
  s.Play({{"seed", 3},
          {"commands",
           {{{"weapon", "Shotgun"}}, {{"tap", sofa}}, {{"wait", 1.0}},
            {{"weapon", "Minigun"}}, {{"hold", tv}, {"seconds", 1.0}}, {{"release", true}},
            {{"weapon", "SMG"}}, {{"tap", sofa}}, {{"wait", 1.0}}}}});
  json room = s.Dump();
  ASSERT_EQ(room["quests"]["list"].size(), 5u);
  EXPECT_EQ(room["quests"]["day"], 3);
  const json* use = QuestOfKind(room, "UseWeaponsQuest");
  ASSERT_NE(use, nullptr) << "3 March's list holds the weapons quest";
  EXPECT_EQ((*use)["progress"], 3) << "shotgun, minigun and SMG each broke something";
  EXPECT_TRUE(room["quests"]["notify"]["quest"]) << "a quest is done: the menu's dot shows";
  const int index = (*use)["index"];
  const int reward = (*use)["reward"];
  // The balance before any claim. Later sums build on it, so they hold whatever the session
  // started with.
  const int coins = room["wallet"]["Coin"];

  // The second claim of the same quest must pay nothing, and chest 3 must stay shut. With a reward
  // of 100 the wallet gains 150, not 250.
  s.Play({{"seed", 3},
          {"commands",
           {{{"load", 0}}, {{"frames", 5}}, {{"open", "quests"}}, {{"claim", index}}, {{"claimChest", 1}},
            {{"claim", index}}, {{"claimChest", 3}}}}});
  json menu = s.Dump();
  EXPECT_EQ(menu["wallet"]["Coin"], coins + reward + 50) << "the quest once and the one-quest chest";
  EXPECT_EQ(menu["quests"]["coinsFromQuest"], reward + 50);
  EXPECT_EQ(menu["quests"]["list"][index]["claimed"], true);
  EXPECT_EQ(menu["quests"]["chestsClaimed"], json::array({1}));

  // The starter achievement's first milestone (100 blocks) pays at once on the screen.
  const json* starter = nullptr;
  for (const auto& a : menu["quests"]["achievements"])
    if (a["name"] == "DestroyBlockStarter") starter = &a;
  ASSERT_NE(starter, nullptr);
  // Compared with the dump taken in the room, so the count must come through the change to scene 0
  // intact.
  EXPECT_EQ((*starter)["progress"], room["destructProgress"]["destroyed"]) << "every block broken counts";
  EXPECT_TRUE((*starter)["canClaim"]);
  EXPECT_TRUE(menu["quests"]["notify"]["achievement"]);
  s.Play({{"seed", 3}, {"commands", {{{"open", "achievements"}}, {{"claimAchievement", "DestroyBlockStarter"}}}}});
  json claimed = s.Dump();
  // The first 50 is the chest's, the second the achievement's.
  EXPECT_EQ(claimed["wallet"]["Coin"], coins + reward + 50 + 50);
  for (const auto& a : claimed["quests"]["achievements"]) {
    if (a["name"] == "DestroyBlockStarter") {
      EXPECT_EQ(a["milestone"], 1);
    }
  }

  Restart(s);
  // Later on the same day: another date would start the quests and chests over and hide whether
  // the claims were stored.
  s.Play({{"seed", 3}, {"commands", {{{"date", "2027-03-03T18:00:00"}}, {{"load", 0}}}}});
  json again = s.Dump();
  EXPECT_EQ(again["wallet"]["Coin"], coins + reward + 50 + 50);
  EXPECT_EQ(again["quests"]["achievements"], claimed["quests"]["achievements"]);
  EXPECT_EQ(again["quests"]["list"][index]["claimed"], true);
  EXPECT_EQ(again["quests"]["chestsClaimed"], json::array({1}));
  EXPECT_EQ(Assets(again), Assets(menu));
}

TEST_F(QuestSession, TheSameDateGivesTheSameQuestsAndTheNextDayStartsOver) {
  std::vector<std::string> march3;
  {
    rbtest::ScriptSession s("quests-date-a", true);
    s.Play({{"seed", 1}, {"commands", {{{"date", "2027-03-03T09:00:00"}}, {{"load", 0}}}}});
    march3 = Assets(s.Dump());
  }
  ASSERT_EQ(march3.size(), 5u);
  // In each of these dates month plus day is 6, as on 3 March: 3 + 3, 5 + 1, 4 + 2. Year, hour and
  // script seed (9 against 1) differ and must not change the list.
  for (const char* date : {"2031-03-03T20:00:00", "2027-05-01T09:00:00", "2027-04-02T09:00:00"}) {
    rbtest::ScriptSession s(std::string("quests-date-") + date, true);
    s.Play({{"seed", 9}, {"commands", {{{"date", date}}, {{"load", 0}}}}});
    EXPECT_EQ(Assets(s.Dump()), march3) << date << " has the seed of 3 March";
  }

  // Progress and a chest on the evening of the 3rd; the app stays open past midnight.
  rbtest::ScriptSession s("quests-midnight", true);
  // One minute before midnight: the waits below add up to about three seconds, so the evening's
  // claims still fall on the 3rd.
  s.Play({{"seed", 2}, {"commands", {{{"date", "2027-03-03T23:59:00"}}, {{"own", {"Shotgun", "Minigun", "SMG"}}}, {{"load", 1}}, {{"frames", 20}}}}});
  const json sofa = s.ScreenPointOf("Sofa"), tv = s.ScreenPointOf("Coffee Table");
  s.Play({{"seed", 2},
          {"commands",
           {{{"weapon", "Shotgun"}}, {{"tap", sofa}}, {{"wait", 1.0}}, {{"weapon", "Minigun"}},
            {{"hold", tv}, {"seconds", 1.0}}, {{"release", true}}, {{"weapon", "SMG"}}, {{"tap", sofa}},
            {{"wait", 1.0}}, {{"load", 0}},
            {{"frames", 5}}, {{"open", "quests"}}}}});
  const json late = s.Dump();
  const json* use = QuestOfKind(late, "UseWeaponsQuest");
  ASSERT_NE(use, nullptr);
  s.Play({{"seed", 2}, {"commands", {{{"claim", (*use)["index"]}}, {{"claimChest", 1}}, {{"close", "quests"}}}}});
  json evening = s.Dump();
  EXPECT_EQ(evening["quests"]["chestsClaimed"], json::array({1}));

  // Sixty more seconds from some moments after 23:59 cross midnight with the quest screen closed;
  // opening it then must show the new day.
  s.Play({{"seed", 2}, {"commands", {{{"wait", 60.0}}, {{"open", "quests"}}}}});
  json morning = s.Dump();
  EXPECT_EQ(morning["date"].get<std::string>().substr(0, 10), "2027-03-04");
  EXPECT_EQ(morning["quests"]["day"], 4);
  for (const auto& q : morning["quests"]["list"]) EXPECT_EQ(q["progress"], 0) << q["asset"];
  EXPECT_EQ(morning["quests"]["chestsClaimed"], json::array());
  // Compares the whole wallet, so the new day may neither take back the evening's coins nor pay
  // them again.
  EXPECT_EQ(morning["wallet"], evening["wallet"]) << "what was paid stays paid";
  EXPECT_EQ(morning["quests"]["achievements"], evening["quests"]["achievements"]) << "achievements are for life";
}

}  // namespace
