#include <glm/gtc/quaternion.hpp>

#include "engine/UiTestUtil.h"
#include "engine/core/GameObject.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;

class UiRotationTest : public rbtest::UiFixture {
 protected:
  // A 400x200 panel centred on the 1920x1080 canvas, turned 90 degrees (counter-clockwise), and
  // a 100x50 child at the middle of its right edge turned another 90.
  void SetUp() override {
    UiFixture::SetUp();
    canvas = MakeCanvas();
    panel = MakeRect("panel", canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {400, 200});
    panelImage = panel->gameObject().AddComponent<Image>();
    Turn(panel, 90.f);
    child = MakeRect("child", &panel->gameObject(), {1, .5f}, {1, .5f}, {.5f, .5f}, {0, 0}, {100, 50});
    Turn(child, 90.f);
  }
  static void Turn(RectTransform* rt, float deg) {
    rt->transform().SetLocalRotation(glm::angleAxis(glm::radians(deg), glm::vec3(0, 0, 1)));
  }
  static glm::vec2 Screen(glm::vec2 canvasPoint) { return {canvasPoint.x, 1080.f - canvasPoint.y}; }

  GameObject* canvas = nullptr;
  RectTransform* panel = nullptr;
  RectTransform* child = nullptr;
  Image* panelImage = nullptr;
};

void ExpectNear(glm::vec2 got, glm::vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

TEST_F(UiRotationTest, ChildInheritsTheTurnAndItsCornersFollow) {
  // The panel's local x now points up the canvas: its right edge middle is 200 above the centre.
  // The child is turned 180 in all, so its own bottom-left corner is at the top right.
  glm::vec2 corners[4];
  child->GetWorldCorners(corners);
  const glm::vec2 want[4] = {Screen({1010, 765}), Screen({1010, 715}), Screen({910, 715}), Screen({910, 765})};
  for (int i = 0; i < 4; ++i) ExpectNear(corners[i], want[i], "child corner " + std::to_string(i));
  ExpectNear(child->ScreenRect().center(), Screen({960, 740}), "child centre");
  EXPECT_NEAR(child->LocalAngle(), 90.f, 1e-3f);

  // Local <-> screen round trip through both turns.
  glm::vec2 p = child->LocalToScreen({30, 10});
  ExpectNear(p, Screen({960 - 30, 740 - 10}), "local point");
  ExpectNear(child->ScreenToLocal(p), {30, 10}, "back to local");

  // The panel's box is its turned extent: 200 wide, 400 tall.
  Rect box = panel->CanvasRect();
  ExpectNear(box.min, {860, 340}, "box min");
  ExpectNear(box.max, {1060, 740}, "box max");
}

TEST_F(UiRotationTest, PointerHitsTheTurnedRectNotItsUnturnedBox) {
  struct Case {
    const char* what;
    glm::vec2 canvasPoint;
    bool hits;
  } cases[] = {
      {"centre", {960, 540}, true},
      {"inside turned, outside unturned", {960, 700}, true},
      {"inside unturned, outside turned", {1120, 540}, false},
      {"just past the turned top", {960, 745}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui->Raycast(Screen(c.canvasPoint)) == &panel->gameObject(), c.hits) << c.what;
    EXPECT_EQ(panel->ContainsScreenPoint(Screen(c.canvasPoint)), c.hits) << c.what;
  }
}

TEST_F(UiRotationTest, DrawnVerticesAreTheTurnedCorners) {
  UiDrawList list;
  ui->BuildDrawList(list, 1920, 1080);
  ASSERT_EQ(list.vertices.size(), 4u);  // the panel's image is the only graphic
  glm::vec2 corners[4];
  panel->GetWorldCorners(corners);
  for (const glm::vec2& c : corners) {
    bool found = false;
    for (const UiVertex& v : list.vertices) found = found || glm::length(v.position - c) < 1e-2f;
    EXPECT_TRUE(found) << "no vertex at corner " << c.x << "," << c.y;
  }
  // Texture coordinates turn with it: the image's top-left texel sits at its own top-left corner.
  for (const UiVertex& v : list.vertices)
    if (v.uv == glm::vec2(0, 0)) ExpectNear(v.position, corners[1], "top-left texel");
}

}  // namespace
