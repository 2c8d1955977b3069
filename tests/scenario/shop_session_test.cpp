// The shop's locks as a player meets them in a room: a new player owns the free weapons and room,
// the weapon box offers only those and the ones sold for ads, a script cannot pick a weapon it does
// not own, and an ad price is paid ad by ad across two sessions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/services/ServiceManager.h"
#include "game/settings/GlobalData.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponBox.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponDefine.h"
#include "tests/scenario/ScriptSession.h"

namespace {

using nlohmann::json;
using namespace rb;
using Session = rbtest::ScriptSession;

// The weapon's button in the box, its group opened as a tap on the group would; null when the
// box does not list it.
DataButton* ButtonOf(const std::string& name) {
  WeaponBox* box = WeaponBox::Instance();
  int g = -1, i = -1;
  if (!box || !GlobalData::Instance()->weaponDefine->Find(name, &g, &i)) return nullptr;
  DataButton* group = box->GetInitializedGroup()[static_cast<std::size_t>(g)].Get();
  if (box->selectedGroup.Get() != group) box->OnSelectGroup(group);
  for (auto& b : box->initializedWeapon)
    if (b && b->index == i) return b.Get();
  return nullptr;
}

std::string LabelOf(const std::string& name) {
  DataButton* b = ButtonOf(name);
  return b && b->text ? b->text->text : "";
}

// A tap on the weapon's button.
void Tap(const std::string& name) {
  DataButton* b = ButtonOf(name);
  ASSERT_NE(b, nullptr) << name;
  WeaponBox::Instance()->OnSelectWeapon(b, GlobalData::Instance()->weaponDefine->Find(name));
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

  // The box: owned weapons and, locked, the ones sold for ads; nothing sold for coins or gems.
  ASSERT_NE(WeaponBox::Instance(), nullptr);
  EXPECT_NE(ButtonOf("Pistol"), nullptr);
  EXPECT_EQ(ButtonOf("Sniper"), nullptr);
  EXPECT_EQ(ButtonOf("Nuke"), nullptr);
  ASSERT_NE(ButtonOf("Nail Gun"), nullptr);
  EXPECT_EQ(LabelOf("Nail Gun"), "Nail Gun 0/2");
  EXPECT_TRUE(ButtonOf("Nail Gun")->LockImage->activeSelf());
  EXPECT_FALSE(ButtonOf("Pistol")->LockImage->activeSelf());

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

// Two ads in the box, one per session: the first is remembered across the restart and the
// second owns and equips the weapon.
TEST(ShopSession, AnAdPriceIsPaidAcrossTwoSessions) {
  MemoryKeyValueStore saved;
  {
    Session s("shop-ads-1", /*gameBuildList=*/true);
    s.Play({{"seed", 1}, {"commands", {{{"load", 1}}, {{"frames", 2}}, {{"weapon", "Pistol"}}}}});
    Tap("Nail Gun");  // no ad is ready: the box says so
    EXPECT_NE(WeaponBox::Instance()->NoticeText().find("no ad is available"), std::string::npos)
        << WeaponBox::Instance()->NoticeText();
    ServiceManager::SetRewardedAnswer(false);  // closed early: nothing counts
    Tap("Nail Gun");
    s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
    EXPECT_EQ(s.store.GetInt("PaidState_Nail Gun", 0), 0);
    ServiceManager::SetRewardedAnswer(true);
    Tap("Nail Gun");
    s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
    EXPECT_EQ(s.store.GetInt("PaidState_Nail Gun", 0), 1);
    EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Pistol") << "one ad of two does not equip it";
    EXPECT_EQ(LabelOf("Nail Gun"), "Nail Gun 1/2");
    EXPECT_NE(WeaponBox::Instance()->NoticeText().find("1 of 2 ads"), std::string::npos)
        << WeaponBox::Instance()->NoticeText();
    saved = s.store;
  }
  Session s("shop-ads-2", /*gameBuildList=*/true);
  s.store = saved;
  s.Play({{"seed", 1}, {"commands", {{{"load", 1}}, {{"frames", 2}}}}});
  EXPECT_EQ(s.Dump()["shop"]["paidStates"]["Nail Gun"], 1);
  try {
    s.Play({{"seed", 1}, {"commands", {{{"weapon", "Nail Gun"}}}}});
    ADD_FAILURE() << "still locked after one ad";
  } catch (const AssetError&) {}
  ServiceManager::SetRewardedAnswer(true);
  Tap("Nail Gun");
  s.Play({{"seed", 1}, {"commands", {{{"frames", 2}}}}});
  EXPECT_EQ(s.store.GetInt("PaidState_Nail Gun", 0), -1);
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Nail Gun");
  EXPECT_EQ(LabelOf("Nail Gun"), "Nail Gun");
  EXPECT_FALSE(ButtonOf("Nail Gun")->LockImage->activeSelf());
  EXPECT_EQ(WeaponBox::Instance()->selectedWeapon.Get(), ButtonOf("Nail Gun"));
}

}  // namespace
