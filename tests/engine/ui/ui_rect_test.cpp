/*
 * Checks where anchored rectangles land on the canvas and on the screen, and which object a
 * pointer position hits. Expected values are worked out in canvas units with y up, then multiplied
 * by the canvas scale and flipped into screen pixels with y down. Screen::width and Screen::height
 * are shared static state, so a test that needs another size sets it before it measures. The
 * raycast checks reuse one scene and switch flags on and off, which makes their order matter.
 */
#include <cmath>

#include "engine/UiTestUtil.h"
#include "engine/core/GameObject.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;  // not rb::Image, the CPU pixel buffer

class UiRectTest : public rbtest::UiFixture {};

// The label is appended to each failure, so a table-driven loop shows which row went wrong.
void ExpectRect(const Rect& r, glm::vec2 min, glm::vec2 max, const char* what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

TEST_F(UiRectTest, AnchorsPivotsAndSizesPlaceRectangles) {
  GameObject* canvas = MakeCanvas();
  struct Case {
    const char* what;
    glm::vec2 aMin, aMax, pivot, pos, size;
    glm::vec2 expectMin, expectMax;  // canvas units on the 1920x1080 reference, y up
  } cases[] = {
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {300, 150}, {100, 50}, {400, 200}},
      {"centre, pivot top-right", {.5f, .5f}, {.5f, .5f}, {1, 1}, {0, 0}, {200, 100}, {760, 440}, {960, 540}},
      {"top-right quarter, inset", {.5f, .5f}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {970, 550}, {1910, 1070}},
      {"top stretch bar", {0, 1}, {1, 1}, {.5f, 1}, {0, -10}, {0, 80}, {0, 990}, {1920, 1070}},
  };
  for (const Case& c : cases) {
    RectTransform* rt = MakeRect(c.what, canvas, c.aMin, c.aMax, c.pivot, c.pos, c.size);
    ExpectRect(rt->CanvasRect(), c.expectMin, c.expectMax, c.what);
  }
}

// A match of 0 takes the width ratio, 1 the height ratio, and 0.5 their geometric mean. At
// 1280x1024 the ratios are about 0.667 and 0.948, so the middle case gives about 0.795.
TEST_F(UiRectTest, CanvasScalesFromTheReferenceResolution) {
  GameObject* canvasObj = MakeCanvas();
  Canvas* canvas = canvasObj->GetComponent<Canvas>();
  struct Case {
    int w, h;
    float match;
    float expectScale;
  } cases[] = {
      {1920, 1080, 0.f, 1.f},
      {1280, 720, 0.5f, 2.f / 3.f},
      {1280, 1024, 0.f, 1280.f / 1920.f},
      {1280, 1024, 1.f, 1024.f / 1080.f},
      {1280, 1024, 0.5f, std::sqrt((1280.f / 1920.f) * (1024.f / 1080.f))},  // geometric mean
  };
  for (const Case& c : cases) {
    Screen::width = c.w;
    Screen::height = c.h;
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFactor(), c.expectScale, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
    // Size in units is screen size divided by scale: at 1280x720 that is 1280 / (2/3) = 1920
    // units.
    EXPECT_NEAR(canvas->SizeInUnits().x * c.expectScale, static_cast<float>(c.w), 1e-2f);
  }

  // 1280x720: a bottom-left rectangle lands at two thirds of its reference pixels, y flipped.
  Screen::width = 1280;
  // The last case left match at 0.5, which makes no difference here because both ratios are 2/3.
  Screen::height = 720;
  RectTransform* rt = MakeRect("r", canvasObj, {0, 0}, {0, 0}, {0, 0}, {150, 60}, {300, 150});
  // In units the rectangle spans x 150..450 and y 60..210. Two thirds of that is 100..300 and
  // 40..140 pixels up from the bottom, so the flip makes min.y 580 and max.y 680.
  ExpectRect(rt->ScreenRect(), {100, 720 - 140}, {300, 720 - 40}, "scaled screen rect");
  glm::vec2 corners[4];
  rt->GetWorldCorners(corners);
  EXPECT_NEAR(corners[0].x, 100, 1e-3f);  // bottom-left
  EXPECT_NEAR(corners[0].y, 680, 1e-3f);
  EXPECT_NEAR(corners[2].x, 300, 1e-3f);  // top-right
  EXPECT_NEAR(corners[2].y, 580, 1e-3f);
  // Screen <-> local round trip, local relative to the pivot (bottom-left here).
  glm::vec2 local = rt->ScreenToLocal({200, 630});
  // The point is 100 pixels right of the pivot and 680 - 630 = 50 above it; dividing by 2/3 gives
  // 150 and 75 units.
  EXPECT_NEAR(local.x, 150, 1e-3f);
  EXPECT_NEAR(local.y, 75, 1e-3f);
  glm::vec2 back = rt->LocalToScreen(local);
  EXPECT_NEAR(back.x, 200, 1e-3f);
  EXPECT_NEAR(back.y, 630, 1e-3f);
}

TEST_F(UiRectTest, RaycastFindsTheTopmostTargetThatBlocks) {
  Screen::width = 960;  // half the reference: canvas units are half a pixel
  Screen::height = 540;
  GameObject* canvas = MakeCanvas();
  Image* back = MakeImage("back", canvas, {0, 0}, {1000, 1000});
  Image* front = MakeImage("front", canvas, {400, 400}, {200, 200});
  // Canvas point (500, 500) is screen (250, 540 - 250).
  glm::vec2 overBoth{250, 290}, overBackOnly{100, 440};
  EXPECT_EQ(ui->Raycast(overBoth), &front->gameObject());
  EXPECT_EQ(ui->Raycast(overBackOnly), &back->gameObject());
  EXPECT_EQ(ui->Raycast({600, 100}), nullptr);  // outside both (canvas x 1200)

  // With the front image out of the running, the ray falls through to the one behind instead of
  // stopping.
  front->raycastTarget = false;
  EXPECT_EQ(ui->Raycast(overBoth), &back->gameObject());
  front->raycastTarget = true;

  auto* group = front->gameObject().AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(ui->Raycast(overBoth), &back->gameObject());
  group->blocksRaycasts = true;
  EXPECT_EQ(ui->Raycast(overBoth), &front->gameObject());

  // A group on the parent covers the whole subtree, unless a child group ignores its parents.
  auto* canvasGroup = canvas->AddComponent<CanvasGroup>();
  // Both images sit under the canvas, so neither can be hit now.
  canvasGroup->blocksRaycasts = false;
  EXPECT_EQ(ui->Raycast(overBoth), nullptr);
  group->ignoreParentGroups = true;
  EXPECT_EQ(ui->Raycast(overBoth), &front->gameObject());
  // Must be restored before the next check: back has no group of its own to shield it, so it would
  // stay unhittable.
  canvasGroup->blocksRaycasts = true;

  front->gameObject().SetActive(false);
  EXPECT_EQ(ui->Raycast(overBoth), &back->gameObject());
  front->gameObject().SetActive(true);

  // Transform scale grows the rectangle about its pivot (bottom-left here).
  front->gameObject().transform().SetLocalScale({2.f, 2.f, 1.f});
  // Back covers this point too, so an unscaled front, ending at 600, would let back take the hit.
  EXPECT_EQ(ui->Raycast({380, 150}), &front->gameObject());  // canvas (760, 780), inside 400..800
}

TEST_F(UiRectTest, HigherSortingOrderCanvasIsHitFirstAndDrawnLast) {
  GameObject* top = MakeCanvas(5, "top");
  GameObject* bottom = MakeCanvas(0, "bottom");  // created later, still below
  Image* a = MakeImage("a", top, {0, 0}, {500, 500});
  Image* b = MakeImage("b", bottom, {0, 0}, {500, 500});
  a->color = {1, 0, 0, 1};
  b->color = {0, 0, 1, 1};
  EXPECT_EQ(ui->Raycast({100, 1000}), &a->gameObject());

  UiDrawList list;
  ui->BuildDrawList(list, 1920, 1080);
  ASSERT_EQ(list.vertices.size(), 8u);
  // Vertices are in drawing order, four to each image: the lower canvas comes first and the higher
  // one paints over it.
  EXPECT_EQ(list.vertices.front().color, b->color);
  EXPECT_EQ(list.vertices.back().color, a->color);
}

}  // namespace
