/*
 * Checks text from measuring to drawn quads: widths against FreeType's own advances, wrapping,
 * alignment, best fit, emoji sprites and colour tags. FreeTypeWidth gives a reference that does
 * not pass through the engine's font code, while GlyphSpan reads positions back from the draw
 * list. Measured widths are in canvas units and drawn positions in screen pixels, so the two agree
 * directly only at a canvas scale of 1. Parser and emoji tests need no canvas and use plain TEST.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "engine/UiTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Font.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;  // not rb::Image, the CPU pixel buffer

// Unhinted advance sum at a pixel size, read straight from FreeType.
float FreeTypeWidth(const char* path, const std::string& s, int px) {
  // Only EXPECT checks are possible here: the ASSERT macros return without a value, which a
  // function returning float does not allow.
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  EXPECT_EQ(FT_New_Face(lib, path, 0, &face), 0);
  // A width of 0 tells FreeType to use the same value as the height.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
  double w = 0;
  // Each byte is looked up as one character, so this works for ASCII strings but not for
  // multi-byte UTF-8. Unsigned keeps bytes above 127 from turning negative. No kerning is added
  // between pairs.
  for (unsigned char c : s) {
    EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_HINTING), 0);
    // FreeType gives this advance in 16.16 fixed point, hence the division by 65536. It is the
    // unrounded, unhinted value, so the sum collects no rounding to whole pixels.
    w += static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
  }
  // The face goes first: closing the library also frees the faces it still owns, and a later
  // FT_Done_Face would touch freed memory.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return static_cast<float>(w);
}

class UiTextTest : public rbtest::UiFixture {
 protected:
  // Each call makes its own canvas and puts the box's bottom-left corner at (100, 100) in canvas
  // units.
  Text* MakeText(const std::string& s, float size, glm::vec2 box) {
    GameObject* canvas = MakeCanvas();
    RectTransform* rt = MakeRect("text", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, box);
    Text* t = rt->gameObject().AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    return t;
  }
  // Horizontal extent of the glyph quads in the draw list.
  std::pair<float, float> GlyphSpan(int* quads = nullptr) {
    UiDrawList list;
    ui->BuildDrawList(list, Screen::width, Screen::height);
    // Every vertex in the list is counted, so the text must be the only graphic in the scene. With
    // nothing drawn the start values come back, with lo far above hi.
    float lo = 1e9f, hi = -1e9f;
    for (auto& v : list.vertices) lo = std::min(lo, v.position.x), hi = std::max(hi, v.position.x);
    if (quads) *quads = static_cast<int>(list.vertices.size() / 4);
    for (auto& c : list.commands) EXPECT_NE(c.texture, nullptr);
    return {lo, hi};
  }
};

TEST_F(UiTextTest, WidthOfAKnownStringMatchesTheFontAdvances) {
  const std::string s = "Hello, World!";
  Text* t = MakeText(s, 32, {1000, 100});
  float expected = FreeTypeWidth(Font::kRegularPath, s, 32);
  EXPECT_GT(expected, 150.f);
  EXPECT_NEAR(t->MeasureWidth(s), expected, 0.05f);
  EXPECT_NEAR(t->preferredWidth(), expected, 0.05f);

  t->fontStyle = Text::FontStyle::Bold;
  float bold = FreeTypeWidth(Font::kBoldPath, s, 32);
  EXPECT_GT(bold, expected);
  EXPECT_NEAR(t->MeasureWidth(s), bold, 0.05f);

  // On a half-size screen the same text is half as many pixels wide.
  t->fontStyle = Text::FontStyle::Normal;
  Screen::width = 960;
  Screen::height = 540;
  int quads = 0;
  auto [lo, hi] = GlyphSpan(&quads);
  EXPECT_EQ(quads, 12);  // every visible character, not the space
  // The quads cover the drawn shapes rather than the advances, hence a tolerance of a few pixels.
  EXPECT_NEAR(hi - lo, expected / 2.f, 3.f);
  // The box starts at 100 units, which is 50 pixels at half scale.
  EXPECT_NEAR(lo, 50.f, 2.f);
}

TEST_F(UiTextTest, WrapsAtWordsAndAligns) {
  const std::string s = "Hello, World!";
  // The box has no width yet because the wanted one depends on the measured text.
  Text* t = MakeText(s, 32, {0, 200});
  float full = t->MeasureWidth(s);
  t->gameObject().GetComponent<RectTransform>()->sizeDelta.x = full * 0.75f;
  // Three quarters of the full width has room for either word but not for both, which forces
  // exactly one break. The space at the break belongs to neither line.
  auto lines = t->BreakLines(32, full * 0.75f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].chars, U"Hello,");
  EXPECT_EQ(lines[1].chars, U"World!");
  EXPECT_NEAR(lines[0].width, t->MeasureWidth("Hello,"), 1e-3f);
  float twoLines = t->preferredHeight();

  t->horizontalOverflow = Text::HorizontalOverflow::Overflow;
  // With overflow on, the width passed in no longer causes a break.
  EXPECT_EQ(t->BreakLines(32, full * 0.75f).size(), 1u);
  EXPECT_LT(t->preferredHeight(), twoLines);

  // Centred: the glyphs sit in the middle of a wide box (x 100..900).
  t->gameObject().GetComponent<RectTransform>()->sizeDelta.x = 800;
  t->alignment = TextAnchor::MiddleCenter;
  auto [lo, hi] = GlyphSpan();
  EXPECT_NEAR((lo + hi) / 2.f, 500.f, 3.f);
  t->alignment = TextAnchor::UpperRight;
  auto [lo2, hi2] = GlyphSpan();
  EXPECT_LE(hi2, 900.5f);  // the last advance ends at the edge; '!' has a side bearing
  EXPECT_GT(hi2, 890.f);
  // Alignment may only shift the glyphs, so their extent stays the same.
  EXPECT_NEAR(hi2 - lo2, hi - lo, 1.f);
}

TEST_F(UiTextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = MakeText("The quick brown fox jumps over the lazy dog", 40, {300, 120});
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 8;
  t->resizeTextMaxSize = 60;
  float s = t->ResolvedFontSize();
  EXPECT_GE(s, 8.f);
  // Staying under the maximum matters for the last check, which needs a larger size to have been
  // available and turned down.
  EXPECT_LT(s, 60.f);
  // Rebuilds the block height on its own: the first line takes ascender minus descender, the
  // latter being negative, and each further line adds one line height.
  auto height = [&](float size) {
    Font* f = Font::Get(Font::Style::Normal);
    float n = static_cast<float>(t->BreakLines(size, 300).size());
    return f->Ascender(size) - f->Descender(size) + (n - 1) * f->LineHeight(size);
  };
  EXPECT_LE(height(s), 120.f);
  // One size larger must already be too tall; together with the check above, this pins the result
  // to the largest whole step that fits.
  EXPECT_GT(height(s + 1), 120.f);
}

TEST(UiFontTest, EmojiBecomesAColourSprite) {
  auto tex = EmojiSprite("\xF0\x9F\x92\xA5");  // collision symbol
  ASSERT_NE(tex, nullptr);
  ASSERT_GT(tex->width(), 32);
  int opaque = 0, coloured = 0;
  for (int y = 0; y < tex->height(); ++y)
    for (int x = 0; x < tex->width(); ++x) {
      const std::uint8_t* p = tex->image.At(x, y);
      if (p[3] == 255) ++opaque;
      // A grey or white glyph has three equal channels and would count nothing here; fully
      // transparent pixels are left out because their colour is never seen.
      if (p[3] > 0 && (p[0] != p[1] || p[1] != p[2])) ++coloured;
    }
  EXPECT_GT(opaque, tex->width() * tex->height() / 10);
  EXPECT_GT(coloured, 100);
  EXPECT_EQ(EmojiSprite("\xF0\x9F\x92\xA5"), tex);  // cached
  // The four-byte sequence becomes one code point, and the stray 0xFF, which is never valid in
  // UTF-8, becomes one replacement character.
  EXPECT_EQ(DecodeUtf8("a\xF0\x9F\x92\xA5\xFF"), std::u32string(U"a\U0001F4A5\uFFFD"));
}

}  // namespace

// Colour tags colour their characters and vanish; anything that is not a well-formed, closed tag
// is drawn as written.
TEST(UiRichText, ColourTagsAndBrokenTags) {
  struct Case {
    std::u32string in, plain;
    std::string colouredMask;  // per plain char: '.' none, 'g' gold #EAAC23, 'r' red
  };
  // In the nested row, closing the inner tag brings the outer colour back, giving "rgr". Rows with
  // an unclosed, stray or unknown tag must keep every character of the input.
  const Case cases[] = {
      {U"Find <color=#EAAC23>lamp</color>!", U"Find lamp!", ".....gggg."},
      {U"<color=red>a<color=#EAAC23>b</color>c</color>", U"abc", "rgr"},
      {U"<color=#EAAC23>open", U"<color=#EAAC23>open", "..................."},
      {U"stray</color>", U"stray</color>", "............."},
      {U"<color=nope>x</color>", U"<color=nope>x</color>", ""},
      {U"<color=#12>x</color>", U"<color=#12>x</color>", ""},
      {U"<b>x</b> <color=#EAAC23", U"<b>x</b> <color=#EAAC23", "......................."},
      {U"<color=\"red\">q</color>", U"q", "r"},
      {U"", U"", ""},
  };
  for (const Case& c : cases) {
    std::u32string plain;
    std::vector<glm::vec4> colours;
    Text::ParseColourTags(c.in, plain, colours);
    EXPECT_EQ(plain, c.plain);
    // Stops the test on a mismatch, since the mask below relies on one colour for each plain
    // character.
    ASSERT_EQ(colours.size(), plain.size());
    std::string mask;
    // Negative alpha marks a character without a tag colour, so it is tested before any distance.
    // A colour that is neither red nor gold becomes '?', which no expected mask contains.
    for (const glm::vec4& col : colours)
      mask += col.a < 0.f                                                    ? '.'
              : glm::distance(col, glm::vec4(1, 0, 0, 1)) < 1e-3f            ? 'r'
              : glm::distance(col, glm::vec4(0xEA, 0xAC, 0x23, 0xFF) / 255.f) < 1e-3f ? 'g'
                                                                             : '?';
    // Fits the expected mask to the plain text: a short one is padded with '.', so an empty mask
    // means that no character is coloured.
    std::string want = c.colouredMask.substr(0, plain.size());
    if (want.size() < plain.size()) want.append(plain.size() - want.size(), '.');
    EXPECT_EQ(mask, want);
  }
}

TEST_F(UiTextTest, ColouredWordsDrawInTheirColourAndMeasureWithoutTags) {
  Text* t = MakeText("a <color=#FF0000>b</color>", 32, {1000, 100});
  t->color = {0, 0, 1, 1};
  EXPECT_NEAR(t->preferredWidth(), t->MeasureWidth("a b"), 1e-3f);
  UiDrawList list;
  ui->BuildDrawList(list, Screen::width, Screen::height);
  // The space makes no quad, so vertices 0 to 3 belong to 'a' and 4 to 7 to 'b'. The first keeps
  // the component's own blue, the second takes the tag's red with full alpha.
  ASSERT_EQ(list.vertices.size(), 8u);  // two glyph quads
  EXPECT_EQ(list.vertices[0].color, glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(list.vertices[4].color, glm::vec4(1, 0, 0, 1));
  t->richText = false;  // the tags are text then
  EXPECT_NEAR(t->preferredWidth(), t->MeasureWidth(t->text), 1e-3f);
}
