// Scripted sessions in a real room: shots remove voxels and advance the progress, a locked
// weapon asks for an ad, the same script and seed give the same dumps, and bad scripts are
// named by file and JSON pointer (also through the game's command line).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/common/TimeSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/common/SignalHub.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/script/ScriptRunner.h"
#include "game/services/ServiceManager.h"
#include "game/settings/GlobalData.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponBox.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponDefine.h"
#include "tests/TestData.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;

using Session = rbtest::ScriptSession;

TEST(WeaponSession, TapOnAModelRemovesVoxelsAndAdvancesTheProgress) {
  Session s("session-tap");
  s.Play({{"seed", 3}, {"commands", {{{"load", 1}}, {{"frames", 20}}, {{"weapon", "Pistol"}}}}});
  json before = s.Dump();
  ASSERT_EQ(before["scene"], 1);
  ASSERT_EQ(before["currentWeapon"], "Pistol");
  const json* crate = Session::Model(before, "Crate");
  ASSERT_NE(crate, nullptr);
  int initial = (*crate)["initialVoxelCount"];
  ASSERT_GT(initial, 0);
  EXPECT_EQ((*crate)["activeVoxels"], initial);
  int total = 0;
  for (auto& o : before["voxelObjects"])
    if (o["destructible"].get<bool>()) total += o["initialVoxelCount"].get<int>();
  EXPECT_EQ(before["destructProgress"]["total"], total);
  EXPECT_EQ(before["destructProgress"]["destroyed"], 0);

  json aim = s.ScreenPointOf("Crate");
  s.Play({{"seed", 3}, {"commands", {{{"tap", aim}}, {{"wait", 1.5}}}}});
  json after = s.Dump();
  crate = Session::Model(after, "Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_LT((*crate)["activeVoxels"].get<int>(), initial) << "the shot knocked voxels out";
  int destroyed = after["destructProgress"]["destroyed"];
  EXPECT_GT(destroyed, 0);
  EXPECT_EQ(destroyed, initial - (*crate)["activeVoxels"].get<int>());
  EXPECT_GE(after["time"].get<double>(), before["time"].get<double>() + 1.5 - 1e-4);
}

// The game's own start: the menu (with the global configuration and its layer masks), then the
// living room, where the furniture stands on the layers the voxel models put themselves on.
TEST(WeaponSession, LivingRoomFurnitureTakesShots) {
  Session s("session-living-room", /*gameBuildList=*/true);
  s.Play(
      {{"seed", 4},
       {"commands", {{{"load", 0}}, {{"load", 1}}, {{"frames", 10}}, {{"own", {"Sniper"}}}, {{"weapon", "Sniper"}}}}});
  json before = s.Dump();
  const json* sofa = Session::Model(before, "Sofa");
  ASSERT_NE(sofa, nullptr);
  int initial = (*sofa)["activeVoxels"];
  GameObject* g = s.engine->Find("Sofa");
  ASSERT_NE(g, nullptr);
  glm::vec3 centre = g->transform().position();
  if (auto* c = g->GetComponentInChildren<Collider>()) centre = c->bounds().center;
  glm::vec3 p = Camera::main()->WorldToScreenPoint(centre);
  s.Play({{"seed", 4}, {"commands", {{{"tap", {p.x / Screen::width, p.y / Screen::height}}}, {{"wait", 1.0}}}}});
  json after = s.Dump();
  sofa = Session::Model(after, "Sofa");
  ASSERT_NE(sofa, nullptr);
  EXPECT_LT((*sofa)["activeVoxels"].get<int>(), initial);
  EXPECT_GT(after["destructProgress"]["destroyed"].get<int>(), 0);
}

TEST(WeaponSession, LockedWeaponAsksForARewardedAd) {
  Session s("session-locked");
  int failed = 0;
  auto h = SignalHub::OnAdsFailedToShown.Add([&] { ++failed; });
  s.Play({{"seed", 1},
          {"commands", {{{"load", 1}}, {{"own", {"Piercer"}}}, {{"weapon", "Pistol"}}, {{"weapon", "Piercer"}}}}});
  EXPECT_EQ(failed, 1) << "no ad was ready";
  EXPECT_EQ(s.Dump()["currentWeapon"], "Pistol");
  ServiceManager::SetRewardedAnswer(true);
  s.Play({{"seed", 1}, {"commands", {{{"weapon", "Piercer"}}}}});
  EXPECT_EQ(s.Dump()["currentWeapon"], "Piercer");
  SignalHub::OnAdsFailedToShown.Remove(h);
}

// Picked in the weapon box with no ad to show, a weapon that needs one says so on screen for a
// few seconds and the current weapon stays. The ragdoll egg, which stands a figure up, is offered.
TEST(WeaponSession, TheBoxSaysWhenAWeaponNeedsAnAdAndOffersTheEgg) {
  Session s("session-box");
  s.Play({{"seed", 1}, {"commands", {{{"own", {"Piercer", "Ragdoll Egg"}}}, {{"load", 1}}, {{"frames", 2}}}}});
  WeaponBox* box = WeaponBox::Instance();
  ASSERT_NE(box, nullptr);
  // Every group's strip, as the player opens them in turn.
  DataButton *pistol = nullptr, *piercer = nullptr, *egg = nullptr;
  for (std::size_t g = 0; g < box->GetInitializedGroup().size(); ++g) {
    DataButton* group = box->GetInitializedGroup()[g].Get();
    if (box->selectedGroup.Get() != group) box->OnSelectGroup(group);
    for (auto& b : box->initializedWeapon) {
      Weapon* w = box->GetWeapon(static_cast<int>(g), b->index);
      if (w->name == "Ragdoll Egg") egg = b.Get();
      if (w->name == "Pistol") pistol = b.Get();
      if (w->name == "Piercer") piercer = b.Get();
    }
    if (pistol && piercer && egg) break;
  }
  ASSERT_NE(pistol, nullptr);
  EXPECT_NE(egg, nullptr);
  box->EquipWeapon(0, pistol->index);
  EXPECT_TRUE(box->NoticeText().empty());
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Pistol");
  ASSERT_NE(piercer, nullptr);
  ASSERT_TRUE(piercer->adsIcon->activeSelf()) << "the ad it needs shows on its button";
  int g = -1, i = -1;
  GlobalData::Instance()->weaponDefine->Find("Piercer", &g, &i);
  box->EquipWeapon(g, i);
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Pistol");
  EXPECT_NE(box->NoticeText().find("Piercer"), std::string::npos);
  ASSERT_NE(box->notice.Get(), nullptr);
  EXPECT_TRUE(box->notice->gameObject().activeInHierarchy());
  EXPECT_EQ(box->notice->text, box->NoticeText());
  s.Play({{"seed", 1}, {"commands", {{{"wait", 3.5}}}}});
  EXPECT_TRUE(box->NoticeText().empty());
  EXPECT_FALSE(box->notice->gameObject().activeSelf());

  ServiceManager::SetRewardedAnswer(true);  // an ad is watched: the weapon is equipped, no notice
  box->EquipWeapon(g, i);
  s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Piercer");
  EXPECT_TRUE(box->NoticeText().empty());
  DataButton* selected = box->selectedWeapon.Get();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(box->GetWeapon(g, selected->index)->name, "Piercer");
  EXPECT_FALSE(selected->adsIcon->activeSelf());
  EXPECT_FALSE(selected->button->interactable) << "the equipped weapon's button is not tapped again";
}

TEST(WeaponSession, DumpListsTheCatalogueWithClassNames) {
  Session s("session-catalogue");
  s.Play({{"seed", 1}, {"commands", {{{"load", 1}}}}});
  json d = s.Dump();
  // Several weapons may share a class, and the set folds them together. The loop asks only that
  // each listed class occurs, so further classes do not fail the test.
  std::set<std::string> types;
  for (auto& w : d["weapons"]) types.insert(w["type"]);
  for (const char* t : {"LooksLikeRealGun", "NoOffsetGun", "ShortGun", "GatlingGun", "PenetrateGun", "Lazer",
                        "Railgun", "SimpleGun"})
    EXPECT_TRUE(types.count(t)) << t;
  // The whole entry is compared, so a missing, renamed or additional field fails as well as a
  // wrong value.
  EXPECT_EQ(d["weapons"][0], json({{"group", 0}, {"index", 0}, {"name", "Pistol"}, {"type", "LooksLikeRealGun"}}));
  EXPECT_TRUE(d["currentWeapon"].is_null());
}

TEST(WeaponSession, SweepMovesTheHeldFingerAcrossTheScreen) {
  // A held SMG swept from the crate to the television hits both; held at the crate alone for
  // as long, it leaves the television whole.
  auto play = [](const char* name, bool sweep) {
    Session s(name);
    s.Play({{"seed", 5}, {"commands", {{{"load", 1}}, {{"frames", 10}}, {{"weapon", "SMG"}}}}});
    json crate = s.ScreenPointOf("Crate"), tv = s.ScreenPointOf("Television");
    json press = sweep ? json{{"sweep", {crate, tv}}, {"seconds", 2.0}} : json{{"hold", crate}, {"seconds", 2.0}};
    s.Play({{"seed", 5}, {"commands", {press, {{"release", true}}, {{"wait", 0.5}}}}});
    json d = s.Dump();
    const json *c = Session::Model(d, "Crate"), *t = Session::Model(d, "Television");
    return std::pair{(*c)["initialVoxelCount"].get<int>() - (*c)["activeVoxels"].get<int>(),
                     (*t)["initialVoxelCount"].get<int>() - (*t)["activeVoxels"].get<int>()};
  };
  auto [crateSwept, tvSwept] = play("session-sweep", true);
  auto [crateHeld, tvHeld] = play("session-sweep-hold", false);
  EXPECT_GT(crateSwept, 0);
  EXPECT_GT(tvSwept, 0);
  EXPECT_GT(crateHeld, 0);
  EXPECT_EQ(tvHeld, 0);
}

// Several guns at several models, then a dump: twice, in fresh games, with the same seed.
TEST(WeaponSession, SameScriptAndSeedGiveIdenticalDumps) {
  // Collision meshes cooked on workers, twice, then at the request: the workers' speed must not
  // show in the result.
  const bool saved = rb::Physics::cookOnCallingThread;
  auto play = [](const std::string& name, bool cookAtRequest = false) {
    rb::Physics::cookOnCallingThread = cookAtRequest;
    Session s(name);
    s.Play({{"seed", 11}, {"commands", {{{"load", 1}}, {{"frames", 10}}, {{"own", {"Minigun", "Railgun"}}}}}});
    json sofa = s.ScreenPointOf("Sofa"), tv = s.ScreenPointOf("Television"), crate = s.ScreenPointOf("Crate");
    s.Play({{"seed", 11},
            {"commands",
             {{{"weapon", "Shotgun"}}, {{"tap", sofa}}, {{"wait", 1.0}},
              {{"weapon", "Minigun"}}, {{"hold", tv}, {"seconds", 1.0}}, {{"release", true}},
              {{"weapon", "Railgun"}}, {{"hold", crate}, {"seconds", 0.5}}, {{"release", true}}, {{"wait", 1.5}},
              {{"weapon", [] { return json::array({1, 0}); }()}}, {{"hold", sofa}, {"seconds", 0.5}},
              {{"release", true}}, {{"wait", 0.5}}, {{"dump", "end.json"}}}}});
    std::ifstream in(s.out + "/end.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::string a = play("session-same-a"), b = play("session-same-b"), c = play("session-same-c", true);
  rb::Physics::cookOnCallingThread = saved;
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  json d = json::parse(a);
  EXPECT_EQ(d["currentWeapon"], "Laser");
  EXPECT_GT(d["destructProgress"]["destroyed"].get<int>(), 0);
  EXPECT_EQ(d["analyticsEvents"].get<int>(), 5)
      << "the start-up reports the last session's two coin counters, then each change of weapon reports the outgoing one";
}

TEST(WeaponSession, BadScriptsNameTheFileAndThePointer) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"{\"commands\": [", "test-script.json: "},
      {"[1, 2]", "test-script.json: "},
      {"{\"commands\": 3}", "test-script.json: /commands: "},
      {"{\"seed\": -1, \"commands\": []}", "test-script.json: /seed: "},
      {"{\"commands\": [{\"load\": 1}, {\"tap\": [2, 0]}]}", "test-script.json: /commands/1/tap: "},
      {"{\"commands\": [{\"jump\": 1}]}", "test-script.json: /commands/0/jump: "},
      {"{\"commands\": [{\"hold\": [0.5, 0.5]}]}", "test-script.json: /commands/0/seconds: "},
      {"{\"commands\": [{\"sweep\": [[0.5, 0.5]], \"seconds\": 1}]}", "test-script.json: /commands/0/sweep: "},
      {"{\"commands\": [{\"sweep\": [[0.5, 0.5], [0.5, 3]], \"seconds\": 1}]}", "test-script.json: /commands/0/sweep/1: "},
      {"{\"commands\": [{\"sweep\": [[0.1, 0.5], [0.9, 0.5]]}]}", "test-script.json: /commands/0/seconds: "},
      {"{\"commands\": [{\"tap\": [0.5, 0.5], \"wait\": 1}]}", "test-script.json: /commands/0/wait: "},
      {"{\"commands\": [{\"dump\": \"../escape.json\"}]}", "test-script.json: /commands/0/dump: "},
      {"{\"commands\": [{\"screenshot\": \"shot.txt\"}]}", "test-script.json: /commands/0/screenshot: "},
      // Numbers the JSON library cannot hold, and whole numbers past what a field takes.
      {"{\"seed\": 1e400, \"commands\": []}", "test-script.json: /seed: number out of range"},
      {"{\"commands\": [{\"wait\": -1e999}]}", "test-script.json: /commands/0/wait: number out of range"},
      {"{\"commands\": [{\"load\": 4294967297}]}", "test-script.json: /commands/0/load: "},
      {"{\"commands\": [{\"weapon\": [0, 3000000000]}]}", "test-script.json: /commands/0/weapon/1: "},
      {"{\"commands\": [{\"tap\": [1e300, 0]}]}", "test-script.json: /commands/0/tap: "},
      {"{\"commands\": [{\"date\": \"2027-02-29T10:00:00\"}]}", "test-script.json: /commands/0/date: "},
      {"{\"commands\": [{\"date\": 20270228}]}", "test-script.json: /commands/0/date: "},
  };
  for (const Case& c : cases) {
    try {
      Script::Parse(c.text, "test-script.json");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << c.text << " -> " << e.what();
    }
  }
  // Errors only the running game can see carry the pointer too.
  Session s("session-bad");
  for (auto [script, where] : {std::pair{json{{"commands", {{{"load", 1}}, {{"weapon", "Banana"}}}}}, "/commands/1/weapon"},
                               std::pair{json{{"commands", {{{"load", 9}}}}}, "/commands/0/load"},
                               std::pair{json{{"commands", {{{"load", 1}}, {{"weapon", json::array({5, 0})}}}}},
                                         "/commands/1/weapon"}}) {
    try {
      s.Play(script);
      ADD_FAILURE() << "ran: " << script.dump();
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("test-script.json: ") + where), std::string::npos) << e.what();
    }
  }
}

// A date command sets the local clock, which then runs on with the session's frames.
TEST(WeaponSession, DateCommandSetsTheClockThatRunsWithTheFrames) {
  Session s("session-date");
  s.Play(json{{"commands", {{{"date", "2027-02-28T23:59:00"}}, {{"wait", 61.5}}}}});
  EXPECT_EQ(s.Dump()["date"], "2027-03-01T00:00:01");
  EXPECT_EQ(TimeSystem::Today().month, 3);
}

// The game's command line: a bad script exits non-zero with the place named, a good one exits 0.
TEST(WeaponSession, CommandLineReportsBadScriptsAndRunsGoodOnes) {
  std::string dir = rbtest::ScratchDir("session-cli");
  std::string rubble = std::string(RUBBLE_BINARY_DIR) + "/app/rubble";
  ASSERT_TRUE(std::filesystem::exists(rubble));
  auto run = [&](const std::string& script, std::string& output) {
    std::string file = dir + "/script.json";
    std::ofstream(file) << script;
    std::string cmd = rubble + " --headless --width 320 --height 180 --data-dir " + dir + "/data --script " + file +
                      " --out " + dir + "/out 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    output.clear();
    while (p && fgets(buf, sizeof buf, p)) output += buf;
    return p ? pclose(p) : -1;
  };
  std::string output;
  EXPECT_NE(run(R"({"commands": [{"frames": 2}, {"tap": [0.5]}]})", output), 0);
  EXPECT_NE(output.find("script.json: /commands/1/tap: "), std::string::npos) << output;
  // A number that overflows a double is the documented exit 1 with the place, not an abort.
  EXPECT_EQ(run(R"({"seed": 1e400, "commands": []})", output), 1 << 8) << output;
  EXPECT_NE(output.find("script.json: /seed: number out of range"), std::string::npos) << output;
  EXPECT_EQ(run(R"({"seed": 2, "commands": [{"frames": 3}, {"dump": "state.json"}]})", output), 0) << output;
  std::ifstream in(dir + "/out/state.json");
  json d = json::parse(in);
  EXPECT_EQ(d["scene"], 0);
  EXPECT_TRUE(d.contains("weapons"));
}

}  // namespace
