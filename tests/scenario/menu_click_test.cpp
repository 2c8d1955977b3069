// A press on the menu's play button clicks once, and the click player is still there in the
// room the press loaded.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/gameflow/LevelSelectScene.h"
#include "game/mechanics/ClickSounds.h"
#include "tests/scenario/ScriptSession.h"

using namespace rb;

TEST(MenuClick, ThePlayButtonClicksOnceAndTheClickPlayerSurvivesTheLoad) {
  rbtest::ScriptSession session("menu-click", true);
  session.Play({{"commands", {{{"load", 0}}, {{"wait", 0.6}}}}});  // a room is chosen after 0.5 s
  LevelSelectScene::Instance()->SelectLevel(LevelSelectScene::Instance()->levelItems.at(0).Get());  // the free one
  GameObject* button = session.engine->Find("Play Button");
  ASSERT_NE(button, nullptr);
  const glm::vec2 c = button->GetComponent<ui::RectTransform>()->ScreenRect().center();
  ASSERT_NE(FXCentral::Instance(), nullptr) << "the menu has no click player";
  EXPECT_EQ(FXCentral::Instance()->playCount, 0);
  session.Play({{"commands",
                 {{{"tap", {c.x / float(Screen::width), c.y / float(Screen::height)}}}, {{"wait", 10.0}}}}});
  EXPECT_EQ(session.engine->activeScene().name, "Living Room");
  ASSERT_NE(FXCentral::Instance(), nullptr) << "the click player went with the menu";
  EXPECT_EQ(FXCentral::Instance()->playCount, 1);
  EXPECT_EQ(FXCentral::Instance()->lastPlayed, "sounds/button_click.wav");
}
