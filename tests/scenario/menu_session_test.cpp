// The game from its first scene, played by pressing its buttons: the room menu, play, the room
// behind the loading panel, and back to the menu from the room. Presses name buttons by id, and
// a press that cannot land is an error naming the command.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "engine/assets/AssetError.h"
#include "engine/ui/Widgets.h"
#include "game/ui/UiId.h"
#include "tests/scenario/ScriptSession.h"

using nlohmann::json;

namespace {

class MenuSession : public ::testing::Test {
 protected:
  rbtest::ScriptSession s{"menu-session", /*gameBuildList=*/true};

  std::string FailureOf(const json& commands) {
    try {
      s.Play({{"commands", commands}});
    } catch (const rb::AssetError& e) {
      return e.what();
    }
    return "";
  }
  std::size_t Events(const std::string& name) const { return s.analytics.Named(name).size(); }
};

TEST_F(MenuSession, ThePlayerPicksTheRoomPlaysItAndComesBackToTheMenu) {
  s.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});
  json d = s.Dump();
  EXPECT_EQ(d["scene"], 0);
  ASSERT_EQ(d["menu"]["rooms"].size(), 1u);  // the build list has one room today
  EXPECT_EQ(d["menu"]["rooms"][0]["scene"], 1);
  EXPECT_EQ(d["menu"]["rooms"][0]["locked"], false);
  EXPECT_EQ(d["menu"]["selected"], 1);
  EXPECT_EQ(d["loadingPanel"]["shown"], false);

  s.Play({{"commands", {{{"press", "menu/play"}}}}});
  EXPECT_EQ(Events("scene_select_1"), 1u);
  d = s.Dump();
  EXPECT_EQ(d["scene"], 0) << "the room loads once the panel covers the menu";
  EXPECT_EQ(d["loadingPanel"]["shown"], true);

  s.Play({{"commands", {{{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["scene"], 1);
  EXPECT_EQ(d["menu"], nullptr);
  EXPECT_GT(d["destructProgress"]["total"].get<int>(), 0);  // the room's models count from zero
  s.Play({{"commands", {{{"wait", 0.6}}}}});
  EXPECT_EQ(s.Dump()["loadingPanel"]["shown"], false) << "the room takes the panel away when it starts";

  s.Play({{"commands", {{{"press", "room/menu"}}, {{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["scene"], 0);
  EXPECT_EQ(Events("out_event"), 1u);
  s.Play({{"commands", {{{"wait", 0.6}}}}});
  d = s.Dump();
  EXPECT_EQ(d["menu"]["selected"], 1);
  EXPECT_EQ(d["loadingPanel"]["shown"], false);
}

TEST_F(MenuSession, APressThatCannotLandIsAnErrorNamingTheCommand) {
  s.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});
  // Not on screen: the room's buttons are not in the menu.
  std::string e = FailureOf({{{"wait", 0.1}}, {{"press", "room/menu"}}});
  EXPECT_NE(e.find("/commands/1/press"), std::string::npos) << e;
  EXPECT_NE(e.find("press \"room/menu\": nothing on screen has this id"), std::string::npos) << e;
  EXPECT_NE(e.find("menu/play"), std::string::npos) << "the error lists what could be pressed: " << e;

  // Switched off.
  auto ids = rb::UiId::FindAll("menu/right");
  ASSERT_EQ(ids.size(), 1u);
  auto* right = ids[0]->gameObject().GetComponent<rb::ui::Button>();
  right->interactable = false;
  e = FailureOf({{{"press", "menu/right"}}});
  EXPECT_NE(e.find("/commands/0/press"), std::string::npos) << e;
  EXPECT_NE(e.find("is not interactable"), std::string::npos) << e;
  right->interactable = true;

  // Covered: once play brings the loading panel up, the arrows under it take no tap.
  e = FailureOf({{{"press", "menu/play"}}, {{"press", "menu/left"}}});
  EXPECT_NE(e.find("/commands/1/press"), std::string::npos) << e;
  EXPECT_NE(e.find("did not take the tap"), std::string::npos) << e;

  EXPECT_NE(FailureOf({{{"press", 3}}}).find("expected the id of a button"), std::string::npos);
}

}  // namespace
