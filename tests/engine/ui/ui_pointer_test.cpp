#include "engine/UiTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;  // not rb::Image, the CPU pixel buffer

class UiPointerTest : public rbtest::UiFixture {
 protected:
  Button* MakeButton(GameObject* parent, glm::vec2 pos, glm::vec2 size, int* clicks) {
    Image* img = MakeImage("button", parent, pos, size);
    auto* b = img->gameObject().AddComponent<Button>();
    b->onClick.Add([clicks] { ++*clicks; });
    return b;
  }
};

// Canvas units equal screen pixels at 1920x1080; y flips: canvas y = 1080 - screen y.

TEST_F(UiPointerTest, ButtonClickFiresOnceAndHidesThePressFromTheWorld) {
  GameObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* button = MakeButton(canvas, {100, 100}, {200, 100}, &clicks);
  glm::vec2 over{200, 930};

  Press(over);
  Step();
  EXPECT_EQ(Input::worldTouchCount(), 0);  // the UI took it
  EXPECT_TRUE(Input::GetTouch(0).overUI);
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(button->targetGraphic->stateTint, button->pressedColor);
  EXPECT_EQ(clicks, 0);
  Release(over);
  Step(3);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->pressed());

  // A tap inside one frame clicks too; a press outside reaches the world instead.
  Press(over);
  Release(over);
  Step(3);
  EXPECT_EQ(clicks, 2);
  Press({1000, 500});
  Step();
  EXPECT_EQ(Input::worldTouchCount(), 1);
  Release({1000, 500});
  Step(2);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UiPointerTest, NoClickWhenReleasedElsewhereOrNotInteractable) {
  GameObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* button = MakeButton(canvas, {100, 100}, {200, 100}, &clicks);
  glm::vec2 over{200, 930};

  Press(over);
  Step();
  Move({900, 500});
  Step();
  Release({900, 500});
  Step();
  EXPECT_EQ(clicks, 0);

  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;
  Step();
  EXPECT_EQ(button->targetGraphic->stateTint, button->disabledColor);
  Press(over);
  Release(over);
  Step(2);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ui->Raycast(over), &button->gameObject());  // still blocks the world

  group->interactable = true;
  button->interactable = false;
  Press(over);
  Release(over);
  Step(2);
  EXPECT_EQ(clicks, 0);
}

class UiScrollTest : public UiPointerTest {
 protected:
  void SetUp() override {
    UiPointerTest::SetUp();
    GameObject* canvas = MakeCanvas();
    // A 400x400 viewport centred on screen, holding a 400x1000 column pinned to its top.
    RectTransform* view = MakeRect("view", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 400});
    view->gameObject().AddComponent<Image>();
    view->gameObject().AddComponent<Mask>();
    content = MakeRect("content", &view->gameObject(), {.5f, 1}, {.5f, 1}, {.5f, 1}, {0, 0}, {400, 1000});
    scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    item = MakeButton(&content->gameObject(), {0, 900}, {400, 100}, &clicks);  // the top row
  }
  // Drags from a point by a screen offset in steps, one frame per step.
  void Drag(glm::vec2 from, glm::vec2 by, int steps) {
    Press(from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      Move(from + by * (static_cast<float>(i) / static_cast<float>(steps)));
      Step();
    }
    Release(from + by);
    Step();
  }
  RectTransform* content = nullptr;
  ScrollRect* scroll = nullptr;
  Button* item = nullptr;
  int clicks = 0;
};

TEST_F(UiScrollTest, DragScrollsContentAndClampsAtTheEnds) {
  scroll->inertia = false;
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.f, 1e-4f);  // top shown

  // Up by 300 screen pixels; the first 10 (drag threshold) start the drag.
  Drag({960, 400}, {0, -300}, 30);  // starts on the top item
  EXPECT_NEAR(content->anchoredPosition.y, 290.f, 1e-3f);
  EXPECT_EQ(clicks, 0);  // the press began on the item, but it became a drag

  // Much further up clamps at the bottom end (1000 - 400 hidden).
  Drag({960, 700}, {0, -600}, 10);
  EXPECT_NEAR(content->anchoredPosition.y, 600.f, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.f, 1e-4f);

  // And down past the top clamps there.
  Drag({960, 400}, {0, 500}, 5);
  Drag({960, 400}, {0, 500}, 5);
  EXPECT_NEAR(content->anchoredPosition.y, 0.f, 1e-3f);

  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->anchoredPosition.y, 300.f, 1e-3f);
}

TEST_F(UiScrollTest, FlingKeepsMovingThenStopsInsideBounds) {
  Drag({960, 700}, {0, -200}, 4);  // fast: 50 pixels a frame
  float released = content->anchoredPosition.y;
  Step(5);
  EXPECT_GT(content->anchoredPosition.y, released + 1.f);
  EXPECT_GT(scroll->velocity().y, 0.f);
  Step(300);
  EXPECT_EQ(scroll->velocity(), glm::vec2(0.f));
  EXPECT_GE(content->anchoredPosition.y, 0.f);
  EXPECT_LE(content->anchoredPosition.y, 600.f + 1e-3f);
}

TEST_F(UiScrollTest, ElasticOverscrollResistsThenSpringsBack) {
  scroll->movementType = ScrollRect::MovementType::Elastic;
  scroll->inertia = false;
  Press({960, 400});
  Step();
  Move({960, 410});  // starts the drag
  Step();
  Move({960, 610});  // pull down 200 past the top
  Step();
  float stretched = content->anchoredPosition.y;
  EXPECT_LT(stretched, -10.f);   // it follows the finger past the edge...
  EXPECT_GT(stretched, -200.f);  // ...but less than the finger moved
  Release({960, 610});
  Step(60);
  EXPECT_NEAR(content->anchoredPosition.y, 0.f, 0.5f);
}

TEST_F(UiScrollTest, CancelledDragEndsWithoutClick) {
  Press({960, 380});
  Step();
  engine().SetPaused(true);
  Step();
  engine().SetPaused(false);
  Release({960, 380});
  Step(2);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(item->pressed());
}

TEST_F(UiScrollTest, MaskClipsHitsAndItemsClickWhenTapped) {
  // Scroll so the top item sits above the viewport: its visible part is gone, so is its hit.
  scroll->SetVerticalNormalizedPosition(0.8f);  // content up by 120: the item spans screen y 220..320
  glm::vec2 aboveView{960, 300};                // above the view (340..740)
  EXPECT_TRUE(item->gameObject().GetComponent<RectTransform>()->ContainsScreenPoint(aboveView));
  EXPECT_EQ(ui->Raycast(aboveView), nullptr);

  scroll->SetVerticalNormalizedPosition(1.f);
  Press({960, 380});
  Release({960, 380});
  Step(2);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
