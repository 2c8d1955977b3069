// The weapon box in the living room: what it lists, how its strip pages, and the suggestion that
// comes 120 s after the last choice and never sooner.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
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

struct BoxSession : Session {
  explicit BoxSession(const std::string& name, const json& first = json::array()) : Session(name, true) {
    json cmds = first;
    cmds.push_back({{"load", 1}});
    cmds.push_back({{"frames", 2}});
    Play({{"seed", 3}, {"commands", cmds}});
    box = WeaponBox::Instance();
    EXPECT_NE(box, nullptr);
  }
  WeaponDefine& Def() { return *GlobalData::Instance()->weaponDefine; }
  void Open(int g) {
    DataButton* group = box->GetInitializedGroup()[static_cast<std::size_t>(g)].Get();
    if (box->selectedGroup.Get() != group) box->OnSelectGroup(group);
  }
  std::vector<std::string> Listed(int g) {
    Open(g);
    std::vector<std::string> names;
    for (auto& b : box->initializedWeapon) names.push_back(box->GetWeapon(g, b->index)->name);
    return names;
  }
  void Wait(double seconds) { Play({{"seed", 3}, {"commands", {{{"wait", seconds}}}}}); }
  bool PanelShown() const { return box->changeWeaponPanel && box->changeWeaponPanel->gameObject().activeSelf(); }
  WeaponBox* box = nullptr;
};

TEST(WeaponBox, ListsOwnedWeaponsOfThisRoomOnly) {
  BoxSession s("box-listing");
  int g = -1, i = -1;
  ASSERT_TRUE(s.Def().Find("Shotgun", &g, &i));
  auto has = [&](const char* name) {
    auto l = s.Listed(g);
    return std::find(l.begin(), l.end(), name) != l.end();
  };
  EXPECT_TRUE(has("Shotgun"));
  EXPECT_FALSE(has("Sniper")) << "sold for coins, not owned";
  Weapon* shotgun = s.Def().Find("Shotgun");
  const int was = shotgun->appearSpecificSceneIndex;
  shotgun->appearSpecificSceneIndex = 3;             // another room's weapon
  s.box->OnSelectGroup(s.box->selectedGroup.Get());  // close and reopen: the strip is rebuilt
  EXPECT_FALSE(has("Shotgun"));
  shotgun->appearSpecificSceneIndex = 1;  // this room's
  s.box->OnSelectGroup(s.box->selectedGroup.Get());
  EXPECT_TRUE(has("Shotgun"));
  shotgun->appearSpecificSceneIndex = was;

  // Tapping the open group closes its tab.
  EXPECT_TRUE(s.box->weaponContainerTab->activeSelf());
  s.box->OnSelectGroup(s.box->selectedGroup.Get());
  EXPECT_FALSE(s.box->weaponContainerTab->activeSelf());
  EXPECT_EQ(s.box->selectedGroup.Get(), nullptr);

  // The number keys pick from the open strip.
  std::vector<std::string> guns = s.Listed(0);
  ASSERT_GE(guns.size(), 2u);
  InputEvent key;
  key.type = InputEvent::Type::KeyDown;
  key.key = Key::Num2;
  Input::QueueEvent(key);
  s.Wait(0.1);
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, guns[1]);
}

// In the weapon range the box comes before the global data that locks the shop's products: the
// strip still lists only what is owned.
TEST(WeaponBox, ListsOnlyOwnedWhereverTheGlobalDataSits) {
  Session s("box-range");
  s.Play({{"seed", 3}, {"commands", {{{"load", 1}}, {{"frames", 2}}}}});
  WeaponBox* box = WeaponBox::Instance();
  ASSERT_NE(box, nullptr);
  DataButton* guns = box->GetInitializedGroup()[0].Get();
  if (box->selectedGroup.Get() != guns) box->OnSelectGroup(guns);
  std::vector<std::string> names;
  for (auto& b : box->initializedWeapon) names.push_back(box->GetWeapon(0, b->index)->name);
  EXPECT_NE(std::find(names.begin(), names.end(), "Pistol"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "Sniper"), names.end());
}

TEST(WeaponBox, PagesNeverScrollPastTheStrip) {
  BoxSession s("box-pages", json::array({{{"ownAll", true}}}));
  ui::RectTransform* strip = s.box->weaponContainer.Get();
  const float window = s.box->weaponScrollRect->rect().size().x;
  int widest = 0;
  for (int g = 0; g < s.Def().GroupCount(); ++g)
    if (s.Def().Group(g).size() > s.Def().Group(widest).size()) widest = g;
  int narrowest = widest == 0 ? 1 : 0;
  for (int g = 0; g < s.Def().GroupCount(); ++g)
    if (s.Def().Group(g).size() < s.Def().Group(narrowest).size()) narrowest = g;

  s.Open(widest);
  ASSERT_GT(strip->sizeDelta.x, window) << "the widest group fills more than a page";
  for (int k = 0; k < 4; ++k) {
    s.box->MovePage(1);
    s.Wait(0.3);
  }
  EXPECT_NEAR(strip->anchoredPosition.x, window - strip->sizeDelta.x, 0.5f) << "stops at the strip's end";
  s.box->MovePage(-1);
  s.Wait(0.3);
  s.box->MovePage(-1);
  s.Wait(0.3);
  EXPECT_NEAR(strip->anchoredPosition.x, 0.f, 0.5f);

  s.Open(narrowest);
  ASSERT_LT(strip->sizeDelta.x, window);
  s.box->MovePage(1);
  s.Wait(0.3);
  EXPECT_NEAR(strip->anchoredPosition.x, 0.f, 0.5f) << "a strip narrower than its window never scrolls";
}

TEST(WeaponBox, SuggestionComesOnly120SecondsAfterTheLastChoice) {
  BoxSession s("box-suggestion");
  EXPECT_FALSE(s.box->SuggestionPending()) << "no countdown before the first choice";
  s.box->EquipWeapon(0, 0);
  EXPECT_EQ(WeaponControl::CurrentWeapon()->name, "Pistol");
  s.Wait(100.0);
  int g = -1, i = -1;
  ASSERT_TRUE(s.Def().Find("Shotgun", &g, &i));
  s.box->EquipWeapon(g, i);  // a new choice restarts the countdown
  s.Wait(100.0);
  EXPECT_FALSE(s.PanelShown()) << "200 s after the first choice, 100 s after the last";
  s.Wait(25.0);
  ASSERT_TRUE(s.PanelShown());
  // Every group holds an owned weapon for a new player, so there is always one to offer.
  Weapon* offered = s.box->changeWeaponPanel->Suggested();
  ASSERT_NE(offered, nullptr);
  EXPECT_TRUE(offered->IsShopUnlocked()) << offered->name;
  EXPECT_TRUE(offered->IsUnlocked()) << offered->name;
  // Yes equips the suggestion and closes the panel.
  s.box->changeWeaponPanel->OnYes();
  s.Wait(0.1);
  EXPECT_FALSE(s.PanelShown());
  EXPECT_EQ(WeaponControl::CurrentWeapon(), offered);
}

}  // namespace
