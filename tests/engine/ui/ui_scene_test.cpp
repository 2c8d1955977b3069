/*
 * Runs the UI from authored data to result: a JSON scene is loaded, stepped, clicked and drawn, a
 * faulty one must be refused with a useful message, and layout groups built in code must place
 * their children. Layout results are read only after a Step or an explicit UpdateLayout, since
 * those calls write the computed sizes and positions into the rectangles. Expected numbers are
 * written as sums of padding, cells and gaps, so a change to the scene's list needs the matching
 * sum changed.
 */
#include "engine/UiTestUtil.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;  // not rb::Image, the CPU pixel buffer

class UiSceneTest : public rbtest::UiFixture {};

TEST_F(UiSceneTest, DemoSceneLoadsLaysOutAndResponds) {
  Screen::width = 1280;
  Screen::height = 720;
  LoadSceneFile("scenes/ui-demo.json", engine().activeScene());
  Step();

  GameObject* play = engine().Find("PlayButton");
  ASSERT_NE(play, nullptr);
  auto* button = play->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  // Taken from the laid-out rectangle, so the press follows the button if the scene moves it.
  glm::vec2 centre = play->GetComponent<RectTransform>()->ScreenRect().center();
  GameObject* hit = ui->Raycast(centre);  // the label on top; the press climbs to the button
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->transform().IsChildOf(&play->transform()));
  Press(centre);
  Release(centre);
  Step(2);
  EXPECT_EQ(clicks, 1);

  // The fitter sized the list to its eight rows; the scroll view can move it.
  GameObject* content = engine().Find("Content");
  ASSERT_NE(content, nullptr);
  // Eight rows of 64, seven gaps of 6 and 16 more: 512 + 42 + 16 = 570.
  EXPECT_NEAR(content->GetComponent<RectTransform>()->size().y, 8 * 64 + 7 * 6 + 16, 1e-3f);
  auto* scroll = engine().Find("ScrollView")->GetComponent<ScrollRect>();
  ASSERT_EQ(scroll->content.Get(), content->GetComponent<RectTransform>());
  scroll->SetVerticalNormalizedPosition(0.f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.f, 1e-4f);

  // The draw list has the emoji sprites, glyph pages and clipped rows.
  UiDrawList list;
  ui->BuildDrawList(list, 1280, 720);
  auto* badge = engine().Find("Badge")->GetComponent<Image>();
  // Asserted first because a null sprite would match any command with a null texture and make
  // badgeDrawn true for the wrong reason.
  ASSERT_NE(badge->sprite, nullptr);
  bool badgeDrawn = false, clipped = false;
  // One matching command is enough for each flag, so the order and number of commands may change
  // freely.
  for (auto& c : list.commands) {
    badgeDrawn |= c.texture == badge->sprite;
    clipped |= c.clip.z > 0;
  }
  EXPECT_TRUE(badgeDrawn);
  EXPECT_TRUE(clipped);
}

// The message must hold the file name passed in and the path to the bad field. Indexes in that
// path count from zero: the first child, then its second component, the Image whose fillMethod is
// not accepted.
TEST_F(UiSceneTest, AuthoringErrorsNameTheFileAndField) {
  const char* bad = R"({"name": "c", "components": [{"type": "Canvas"}],
    "children": [{"name": "i", "components": [{"type": "RectTransform"},
                                              {"type": "Image", "fillMethod": "Diagonal"}]}]})";
  try {
    BuildObjectFromJson(bad, "scenes/broken-ui.json", nullptr);
    // Reached only when nothing was thrown. An exception of another type passes the catch below
    // and also fails the test.
    FAIL() << "expected an error";
  } catch (const AssetError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("scenes/broken-ui.json"), std::string::npos) << m;
    EXPECT_NE(m.find("/children/0/components/1/fillMethod"), std::string::npos) << m;
  }
}

TEST_F(UiSceneTest, LayoutGroupsPlaceChildren) {
  GameObject* canvas = MakeCanvas();
  // Created with zero height, so the height checked later can come only from the fitter.
  RectTransform* column = MakeRect("column", canvas, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 0});
  auto* v = column->gameObject().AddComponent<VerticalLayoutGroup>();
  // As the sums below show, the third value is the space above the first row and the fourth the
  // space under the last; the first is the left inset.
  v->padding = {10, 10, 20, 10};
  v->spacing = 5;
  column->gameObject().AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  float heights[] = {50, 30, 20};
  std::vector<RectTransform*> rows;
  for (float h : heights) rows.push_back(MakeRect("row", &column->gameObject(), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {}, {100, h}));
  ui->UpdateLayout();
  // The sum is 140: padding of 20 and 10, rows of 50, 30 and 20, and two gaps of 5.
  EXPECT_NEAR(column->size().y, 20 + 50 + 5 + 30 + 5 + 20 + 10, 1e-3f);
  // Each top is the previous top plus that row's height and the gap: 20 + 50 + 5 = 75, then 75 +
  // 30 + 5 = 110. The rows' own centre anchors have no say in it.
  float tops[] = {20, 75, 110};  // screen y of each row's top edge (column pinned to the top)
  for (int i = 0; i < 3; ++i) {
    Rect r = rows[static_cast<std::size_t>(i)]->ScreenRect();
    EXPECT_NEAR(r.min.y, tops[i], 1e-3f) << i;
    EXPECT_NEAR(r.min.x, 10, 1e-3f) << i;
  }

  RectTransform* grid = MakeRect("grid", canvas, {0, 1}, {0, 1}, {0, 1}, {500, 0}, {400, 400});
  auto* g = grid->gameObject().AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 10};
  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 3;
  g->childAlignment = TextAnchor::UpperCenter;
  std::vector<RectTransform*> cells;
  // The cells start at 1x1, so the 100x50 checked at the end shows that the group overwrites their
  // size.
  for (int i = 0; i < 5; ++i) cells.push_back(MakeRect("cell", &grid->gameObject(), {}, {}, {}, {}, {1, 1}));
  ui->UpdateLayout();
  // Three columns of 100 with 10 between are 320 wide, centred in 400: the first column at x 540.
  EXPECT_NEAR(cells[0]->ScreenRect().min.x, 540, 1e-3f);
  // Cell 4 is the second cell of the second row: x is 540 + 100 + 10 and y is 50 + 10. The short
  // last row keeps the columns of the full one; centred by itself, it would put this cell at 705.
  EXPECT_NEAR(cells[4]->ScreenRect().min.x, 650, 1e-3f);
  EXPECT_NEAR(cells[4]->ScreenRect().min.y, 60, 1e-3f);
  EXPECT_EQ(cells[4]->size(), glm::vec2(100, 50));

  // A horizontal row with forced expansion shares the spare width.
  RectTransform* bar = MakeRect("bar", canvas, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {310, 40});
  auto* h = bar->gameObject().AddComponent<HorizontalLayoutGroup>();
  h->spacing = 10;
  // Control lets the group write the widths, and expansion hands out what is left: 310 - 10 - 50 -
  // 150 = 100, half to each child.
  h->childControlWidth = h->childForceExpandWidth = true;
  RectTransform* a = MakeRect("a", &bar->gameObject(), {}, {}, {}, {}, {50, 40});
  RectTransform* b = MakeRect("b", &bar->gameObject(), {}, {}, {}, {}, {150, 40});
  ui->UpdateLayout();
  EXPECT_NEAR(a->size().x, 100, 1e-3f);  // 50 + half of the 100 spare
  EXPECT_NEAR(b->size().x, 200, 1e-3f);
  // The first child's new width of 100 plus the gap of 10.
  EXPECT_NEAR(b->ScreenRect().min.x, 110, 1e-3f);
}

}  // namespace
