// The menu's room buttons load their scene at the end of the frame; a missing index is refused.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "game/ui/SceneButton.h"

using namespace rb;

TEST(SceneButtonTest, ClickLoadsTheSceneAndBadIndexIsRefused) {
  Engine e;
  e.scenes().SetBuildList({"menu", "room"});
  int built = 0;
  e.scenes().RegisterBuilder("room", [&](Scene&) { ++built; });
  GameObject* g = CreateObject("Button");
  auto* button = g->AddComponent<ui::Button>();
  auto* sb = g->AddComponent<SceneButton>();
  sb->buildIndex = 1;
  button->onClick.Raise();
  EXPECT_EQ(built, 0);  // loads take effect at the end of the frame
  e.RunFrames(1);
  EXPECT_EQ(built, 1);

  GameObject* g2 = CreateObject("Broken");
  g2->AddComponent<ui::Button>();
  auto* bad = g2->AddComponent<SceneButton>();
  bad->buildIndex = 7;
  int errors = Log::Count(LogLevel::Error);
  bad->OnClick();
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  EXPECT_FALSE(e.scenes().HasPendingLoad());
}
