/*
 * Builds UI draw lists and inspects their vertices, indices and commands directly, without
 * rendering them. Tests set up a canvas through the fixture, change a widget, build a list and
 * compare it with geometry worked out by hand. Fill tests reduce the triangles to a covered area
 * and its centre, so they don't depend on how a shape is split up; the others check exact quads,
 * clips and textures. Positions are in target pixels with y growing downwards, while the canvas
 * places widgets with y growing upwards.
 */
#include <cmath>

#include "engine/UiTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Font.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;  // not rb::Image, the CPU pixel buffer

class UiDrawTest : public rbtest::UiFixture {
 protected:
  // Starts from an empty list on each call, so a widget change shows up in the next Build and
  // nothing is left from the previous one.
  UiDrawList Build() {
    UiDrawList list;
    ui->BuildDrawList(list, Screen::width, Screen::height);
    return list;
  }
};

// Half the cross product of two edges; the absolute value makes the winding order irrelevant. i is
// an offset into indices, and i + 2 must be in range.
float TriangleArea(const UiDrawList& l, std::size_t i) {
  glm::vec2 a = l.vertices[l.indices[i]].position, b = l.vertices[l.indices[i + 1]].position,
            c = l.vertices[l.indices[i + 2]].position;
  return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

// Overlapping triangles count twice, so a fill that drew a region twice would show as too large.
// The centre is the average of the triangle centres weighted by area; with no area it is left
// unwritten, which avoids dividing by zero.
float CoveredArea(const UiDrawList& l, glm::vec2* centroid = nullptr) {
  float area = 0.f;
  glm::vec2 weighted{0.f};
  for (std::size_t i = 0; i + 2 < l.indices.size(); i += 3) {
    float a = TriangleArea(l, i);
    area += a;
    weighted += a * (l.vertices[l.indices[i]].position + l.vertices[l.indices[i + 1]].position +
                     l.vertices[l.indices[i + 2]].position) / 3.f;
  }
  if (centroid && area > 0.f) *centroid = weighted / area;
  return area;
}

TEST_F(UiDrawTest, FilledImageCoversTheFilledFraction) {
  GameObject* canvas = MakeCanvas();
  Image* img = MakeImage("fill", canvas, {100, 100}, {200, 200});
  img->imageType = Image::Type::Filled;
  struct Case {
    Image::FillMethod method;
    float amount;
  } cases[] = {
      {Image::FillMethod::Horizontal, 0.3f}, {Image::FillMethod::Horizontal, 1.f}, {Image::FillMethod::Vertical, 0.7f},
      {Image::FillMethod::Radial360, 0.25f}, {Image::FillMethod::Radial360, 0.5f}, {Image::FillMethod::Radial360, 0.625f},
      {Image::FillMethod::Radial360, 1.f},   {Image::FillMethod::Radial360, 0.f},  {Image::FillMethod::Vertical, 0.f},
  };
  // The radial amounts are multiples of 1/8 on purpose. Rays 45 degrees apart cut a square into
  // eight equal triangles, so 0.625 covers five of them; at other angles the share of the turn and
  // the share of the area differ.
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->SetFillAmount(c.amount);
    EXPECT_NEAR(CoveredArea(Build()) / (200.f * 200.f), c.amount, 1e-3f)
        << "method " << static_cast<int>(c.method) << " amount " << c.amount;
  }
  img->SetFillAmount(1.7f);
  EXPECT_EQ(img->GetFillAmount(), 1.f);
}

TEST_F(UiDrawTest, FillStartsAtItsOrigin) {
  GameObject* canvas = MakeCanvas();
  Image* img = MakeImage("fill", canvas, {100, 100}, {200, 200});  // screen x 100..300, y 780..980
  img->imageType = Image::Type::Filled;
  img->fillAmount = 0.25f;
  glm::vec2 centre{200, 880}, c;

  img->fillMethod = Image::FillMethod::Horizontal;
  img->fillOrigin = 1;  // from the right
  // The right quarter spans x 250..300, so its centre is at 275. The vertical case below works the
  // same way: y 930..980 gives 955.
  CoveredArea(Build(), &c);
  EXPECT_NEAR(c.x, 275.f, 1e-2f);

  img->fillMethod = Image::FillMethod::Vertical;
  img->fillOrigin = 0;  // from the bottom (larger screen y)
  CoveredArea(Build(), &c);
  EXPECT_NEAR(c.y, 955.f, 1e-2f);

  // A quarter clockwise from the bottom is the bottom-left quadrant.
  img->fillMethod = Image::FillMethod::Radial360;
  // fillOrigin is still 0 from the vertical case, so the sweep begins at the bottom. The
  // quadrant's centre is 50 pixels from the image's on both axes, well beyond the margin of 20.
  CoveredArea(Build(), &c);
  EXPECT_LT(c.x, centre.x - 20.f);
  EXPECT_GT(c.y, centre.y + 20.f);
  img->fillClockwise = false;  // ... and counter-clockwise the bottom-right
  CoveredArea(Build(), &c);
  EXPECT_GT(c.x, centre.x + 20.f);
  EXPECT_GT(c.y, centre.y + 20.f);
}

TEST_F(UiDrawTest, NestedGroupsMultiplyAlphaAndMasksClip) {
  GameObject* canvas = MakeCanvas();
  RectTransform* panel = MakeRect("panel", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 300});
  panel->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  panel->gameObject().AddComponent<Mask>()->showMaskGraphic = false;
  panel->gameObject().AddComponent<Image>();
  // Reaches 50 units past the panel's left edge, so the mask has something to cut. The quad keeps
  // its four vertices, as the cut is carried by the command's clip: x, y, width, height.
  Image* child = MakeImage("child", &panel->gameObject(), {-50, 0}, {100, 100});
  child->color = {1, 1, 1, 0.8f};
  child->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);

  UiDrawList list = Build();
  ASSERT_EQ(list.commands.size(), 1u);  // the hidden mask graphic draws nothing
  ASSERT_EQ(list.vertices.size(), 4u);
  EXPECT_NEAR(list.vertices[0].color.a, 0.8f * 0.5f * 0.5f, 1e-5f);
  // The clip is the panel: screen x 100..500, y 1080-400 .. 1080-100.
  EXPECT_EQ(list.commands[0].clip, glm::ivec4(100, 680, 400, 300));

  // A transparent group draws nothing at all.
  panel->gameObject().GetComponent<CanvasGroup>()->SetAlpha(0.f);
  EXPECT_TRUE(Build().commands.empty());
}

TEST_F(UiDrawTest, SlicedImageKeepsItsBordersAndEmojiImagesUseTheirSprite) {
  GameObject* canvas = MakeCanvas();
  Image* img = MakeImage("sliced", canvas, {0, 0}, {300, 100});
  auto tex = std::make_shared<Texture>();
  tex->image.Resize(32, 32);
  img->SetSprite(tex);
  img->imageType = Image::Type::Sliced;
  img->border = {8, 8, 8, 8};
  UiDrawList list = Build();
  // Slicing gives a 3 by 3 grid of quads with four vertices each. Vertices 0 and 2 are opposite
  // corners of a quad, and a border of 8 on a 32 pixel sprite ends at uv 8 / 32 = 0.25.
  ASSERT_EQ(list.vertices.size(), 9u * 4u);
  // First quad is the top-left corner: 8x8 pixels showing the sprite's top-left 8x8.
  EXPECT_EQ(list.vertices[2].position - list.vertices[0].position, glm::vec2(8, 8));
  EXPECT_NEAR(list.vertices[2].uv.x, 0.25f, 1e-6f);
  EXPECT_NEAR(list.vertices[2].uv.y, 0.25f, 1e-6f);
  EXPECT_EQ(list.commands[0].texture, tex);

  img->imageType = Image::Type::Simple;
  img->emoji = "\xF0\x9F\x94\xA8";  // hammer
  list = Build();
  ASSERT_EQ(list.commands.size(), 1u);
  // The sprite set earlier is still there, so the emoji must win over it. Comparing pointers also
  // requires EmojiSprite to return the same texture for the same text; the null check keeps two
  // failed lookups from passing as equal.
  EXPECT_EQ(list.commands[0].texture, EmojiSprite("\xF0\x9F\x94\xA8"));
  EXPECT_NE(list.commands[0].texture, nullptr);
}

// Output scaled to a target of a different size than the screen stays proportional.
TEST_F(UiDrawTest, DrawListFollowsTheTargetSize) {
  GameObject* canvas = MakeCanvas();
  MakeImage("img", canvas, {0, 0}, {1920, 540});
  UiDrawList list;
  // Half the screen size in both directions: the image fills the lower half of the screen, y
  // 540..1080, which becomes 270..540 here.
  ui->BuildDrawList(list, 960, 540);
  ASSERT_EQ(list.vertices.size(), 4u);
  EXPECT_EQ(list.vertices[0].position, glm::vec2(0, 270));
  EXPECT_EQ(list.vertices[2].position, glm::vec2(960, 540));
}

}  // namespace
