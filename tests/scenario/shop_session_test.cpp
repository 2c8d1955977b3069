// The shop's locks as a player meets them in a room: a new player owns the free weapons and room,
// the strip offers only those and the ones sold for ads, a script cannot pick a weapon it does
// not own, and an ad price is paid ad by ad across two sessions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/services/ServiceManager.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponPickStrip.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;
using Session = rbtest::ScriptSession;

WeaponPickStrip* StripOf(Session& s) {
  WeaponPickStrip* strip = nullptr;
  s.engine->activeScene().ForEach([&](GameObject& g) {
    if (auto* c = g.GetComponent<WeaponPickStrip>()) strip = c;
  });
  return strip;
}

int IndexOn(WeaponPickStrip& strip, const std::string& name) {
  for (std::size_t i = 0; i < strip.weapons().size(); ++i)
    if (strip.weapons()[i]->name == name) return static_cast<int>(i);
  return -1;
}

std::string LabelOf(Session& s, const std::string& name) {
  GameObject* b = s.engine->Find("Pick " + name);
  if (!b) return "";
  Transform* label = b->transform().Find("Label");
  return label ? label->gameObject().GetComponent<ui::Text>()->text : "";
}

TEST(ShopSession, NewPlayerOwnsTheStarterSetAndScriptsMustOwnTheRest) {
  Session s("shop-new-player", /*gameBuildList=*/true);
  s.Play({{"seed", 1}, {"commands", {{{"load", 1}}, {{"frames", 2}}}}});
  json d = s.Dump();
  std::set<std::string> owned(d["shop"]["owned"].begin(), d["shop"]["owned"].end());
  for (const char* free : {"Pistol", "SMG", "Shotgun", "Laser", "Grenade", "Rocket", "Living Room"})
    EXPECT_TRUE(owned.count(free)) << free;
  EXPECT_FALSE(owned.count("Sniper"));
  EXPECT_EQ(d["shop"]["paidStates"]["Nuke"], 0);
  EXPECT_TRUE(s.store.KeysWithPrefix("PaidState_").empty()) << "a new player has nothing stored";

  // The strip: owned weapons and the ones sold for ads, nothing sold for coins or gems.
  WeaponPickStrip* strip = StripOf(s);
  ASSERT_NE(strip, nullptr);
  EXPECT_GE(IndexOn(*strip, "Pistol"), 0);
  EXPECT_EQ(IndexOn(*strip, "Sniper"), -1);
  EXPECT_EQ(IndexOn(*strip, "Nuke"), -1);
  EXPECT_GE(IndexOn(*strip, "Nail Gun"), 0);
  EXPECT_NE(LabelOf(s, "Nail Gun").find("Nail Gun (ad 0/2)"), std::string::npos) << LabelOf(s, "Nail Gun");

  // A locked weapon is an error naming the command; owning it first makes the same pick work.
  try {
    s.Play({{"seed", 1}, {"commands", {{{"weapon", "Pistol"}}, {{"weapon", "Nuke"}}}}}, "locked.json");
    ADD_FAILURE() << "a locked weapon was picked";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("locked.json: /commands/1/weapon: weapon \"Nuke\" is locked"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Pistol");
  s.Play({{"seed", 1}, {"commands", {{{"own", {"Nuke"}}}, {{"weapon", "Nuke"}}}}});
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Nuke");
  EXPECT_EQ(s.store.GetInt("PaidState_Nuke", 0), -1);

  try {
    s.Play({{"seed", 1}, {"commands", {{{"own", {"Sniper", "Golden Spoon"}}}}}}, "own.json");
    ADD_FAILURE() << "an unknown name was owned";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("own.json: /commands/0/own/1: no shop entry named \"Golden Spoon\""),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(s.store.HasKey("PaidState_Sniper")) << "a bad list owns nothing";

  s.Play({{"seed", 1}, {"commands", {{{"ownAll", true}}}}});
  d = s.Dump();
  EXPECT_EQ(d["shop"]["owned"].size(), d["shop"]["paidStates"].size());
}

// Two ads on the strip, one per session: the first is remembered across the restart and the
// second owns and equips the weapon.
TEST(ShopSession, AnAdPriceIsPaidAcrossTwoSessions) {
  MemoryKeyValueStore saved;
  {
    Session s("shop-ads-1", /*gameBuildList=*/true);
    s.Play({{"seed", 1}, {"commands", {{{"load", 1}}, {{"frames", 2}}, {{"weapon", "Pistol"}}}}});
    WeaponPickStrip* strip = StripOf(s);
    ASSERT_NE(strip, nullptr);
    ServiceManager::SetRewardedAnswer(false);  // closed early: nothing counts
    strip->Pick(IndexOn(*strip, "Nail Gun"));
    s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
    EXPECT_EQ(s.store.GetInt("PaidState_Nail Gun", 0), 0);
    ServiceManager::SetRewardedAnswer(true);
    strip->Pick(IndexOn(*strip, "Nail Gun"));
    s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
    EXPECT_EQ(s.store.GetInt("PaidState_Nail Gun", 0), 1);
    EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Pistol") << "one ad of two does not equip it";
    EXPECT_NE(LabelOf(s, "Nail Gun").find("(ad 1/2)"), std::string::npos) << LabelOf(s, "Nail Gun");
    EXPECT_NE(strip->notice().find("1 of 2 ads"), std::string::npos) << strip->notice();
    saved = s.store;
  }
  Session s("shop-ads-2", /*gameBuildList=*/true);
  s.store = saved;
  s.Play({{"seed", 1}, {"commands", {{{"load", 1}}, {{"frames", 2}}}}});
  EXPECT_EQ(s.Dump()["shop"]["paidStates"]["Nail Gun"], 1);
  try {
    s.Play({{"seed", 1}, {"commands", {{{"weapon", "Nail Gun"}}}}});
    ADD_FAILURE() << "still locked after one ad";
  } catch (const AssetError&) {
  }
  WeaponPickStrip* strip = StripOf(s);
  ASSERT_NE(strip, nullptr);
  ServiceManager::SetRewardedAnswer(true);
  strip->Pick(IndexOn(*strip, "Nail Gun"));
  s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
  EXPECT_EQ(s.store.GetInt("PaidState_Nail Gun", 0), -1);
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Nail Gun");
  EXPECT_EQ(LabelOf(s, "Nail Gun").find("(ad"), std::string::npos) << LabelOf(s, "Nail Gun");
}

}  // namespace
