/*
 * Turns UI images and text into textured triangles in a UiDrawList. The Populate methods work out
 * rectangles, texture coordinates and colours in unturned screen pixels and hand them to
 * UiMeshBuilder, which turns and scales each vertex and batches by texture and clip. Text goes
 * through more stages: colour tags are stripped, the characters are broken into lines in canvas
 * units, and the lines are aligned and placed as glyph quads. Measuring, best fit and drawing
 * share BreakLines, so they agree on where lines break. Populate may also load a changed emoji, so
 * drawing an Image can alter its sprite.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/render/Picture.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiRegister.h"

namespace rb::ui {

RB_UI_COMPONENT(Image);
RB_UI_COMPONENT(Text);

// The pointer argument is never read; its type alone selects the overload. Names stand in
// enumerator order, so the name at index 1 belongs to Sliced, and a new enumerator needs its name
// at the same position.
const std::vector<std::string>& EnumNames(Image::Type*) {
  static const std::vector<std::string> n{"Simple", "Sliced", "Filled"};
  return n;
}
const std::vector<std::string>& EnumNames(Image::FillMethod*) {
  static const std::vector<std::string> n{"Horizontal", "Vertical", "Radial360"};
  return n;
}
// Text::Populate also depends on this order, since it derives row and column from the numeric
// value.
const std::vector<std::string>& EnumNames(TextAnchor*) {
  static const std::vector<std::string> n{"UpperLeft",  "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                          "MiddleRight", "LowerLeft",  "LowerCenter", "LowerRight"};
  return n;
}
const std::vector<std::string>& EnumNames(Text::FontStyle*) {
  static const std::vector<std::string> n{"Normal", "Bold"};
  return n;
}
const std::vector<std::string>& EnumNames(Text::HorizontalOverflow*) {
  static const std::vector<std::string> n{"Wrap", "Overflow"};
  return n;
}
const std::vector<std::string>& EnumNames(Text::VerticalOverflow*) {
  static const std::vector<std::string> n{"Truncate", "Overflow"};
  return n;
}

// --- mesh builder ------------------------------------------------------------------------------

void UiMeshBuilder::Begin(const std::shared_ptr<Texture>& tex) {
  auto& cmds = list_.commands;
  glm::ivec4 clip = clip_;
  // A negative width means no clip and must stay negative: scaling -1 by 0.5 would truncate to 0.
  // Otherwise a clip of (10, 20, 100, 50) at scale 2 becomes (20, 40, 200, 100), in the same
  // scaled pixels as the vertices. The turn is not applied to it.
  if (clip.z >= 0) clip = glm::ivec4(glm::vec4(clip) * glm::vec4(scale_, scale_));
  if (!cmds.empty() && cmds.back().texture == tex && cmds.back().clip == clip) return;
  UiDrawCommand c;
  c.texture = tex;
  // The command covers the indices from here on. Callers must append indices and raise indexCount
  // by the same number, or the ranges of later commands no longer line up.
  c.firstIndex = static_cast<std::uint32_t>(list_.indices.size());
  c.clip = clip;
  cmds.push_back(c);
}

void UiMeshBuilder::Triangle(const std::shared_ptr<Texture>& tex, const UiVertex& a, const UiVertex& b,
                             const UiVertex& c) {
  Begin(tex);
  // Indices are absolute positions in the shared vertex list, so the base is taken before the new
  // vertices go in.
  auto base = static_cast<std::uint32_t>(list_.vertices.size());
  for (UiVertex v : {a, b, c}) {
    v.position = Place(v.position);
    list_.vertices.push_back(v);
  }
  list_.indices.insert(list_.indices.end(), {base, base + 1, base + 2});
  list_.commands.back().indexCount += 3;
}

void UiMeshBuilder::Quad(const std::shared_ptr<Texture>& tex, glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0,
                         glm::vec2 uv1, const glm::vec4& color) {
  // Empty or inverted quads are dropped before Begin, so they leave no empty command behind. The
  // nine-slice code relies on this for borders of zero width.
  if (p1.x <= p0.x || p1.y <= p0.y) return;
  Begin(tex);
  auto base = static_cast<std::uint32_t>(list_.vertices.size());
  list_.vertices.push_back({Place(p0), uv0, color});
  list_.vertices.push_back({Place(glm::vec2(p1.x, p0.y)), {uv1.x, uv0.y}, color});
  list_.vertices.push_back({Place(p1), uv1, color});
  list_.vertices.push_back({Place(glm::vec2(p0.x, p1.y)), {uv0.x, uv1.y}, color});
  // The corners run top-left, top-right, bottom-right, bottom-left, and the two triangles share
  // the diagonal from the first to the third.
  list_.indices.insert(list_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  list_.commands.back().indexCount += 6;
}

// --- graphic -------------------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

// stateTint is not listed, so whatever goes through the reflected fields does not see it.
void Graphic::Reflect(Fields& f) { f("color", color)("raycastTarget", raycastTarget); }

// --- image ---------------------------------------------------------------------------------------

void Image::Reflect(Fields& f) {
  Graphic::Reflect(f);
  f("imageType", imageType)("fillMethod", fillMethod)("fillOrigin", fillOrigin)("fillAmount", fillAmount)(
      "fillClockwise", fillClockwise)("border", border)("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier)(
      "uvRect", uvRect)("emoji", emoji)("picture", picture);
  // Loaded data may hold any number, so it gets the same 0 to 1 range that SetFillAmount keeps.
  if (f.loading()) fillAmount = std::clamp(fillAmount, 0.f, 1.f);
}

void Image::Awake() {
  // An emoji takes precedence over a picture. With neither, a sprite already set from code is left
  // as it is.
  if (!emoji.empty()) SetEmoji(emoji);
  else if (picture) sprite = picture->texture;
}

// Keeps the pointer, its path and the drawn sprite in step. The emoji fields are not touched, so a
// picture set over an already loaded emoji stays visible until the emoji changes.
void Image::SetPicture(std::shared_ptr<Picture> p) {
  picture.ptr = std::move(p);
  picture.path = picture.ptr ? picture.ptr->assetPath : std::string();
  sprite = picture.ptr ? picture.ptr->texture : nullptr;
}

void Image::SetFillAmount(float f) { fillAmount = std::clamp(f, 0.f, 1.f); }

void Image::SetEmoji(const std::string& e) {
  emoji = e;
  // Recorded even when EmojiSprite finds nothing, so Populate does not repeat the lookup on every
  // draw for a missing symbol.
  loadedEmoji_ = e;
  sprite = e.empty() ? nullptr : EmojiSprite(e);
}

void Image::Populate(UiMeshBuilder& out, const Rect& r, const glm::vec4& tint, float pxPerUnit) {
  // The emoji field is public and can be assigned without SetEmoji; comparing it with the last
  // loaded value picks up such a change here.
  if (emoji != loadedEmoji_) SetEmoji(emoji);
  const std::shared_ptr<Texture>& tex = sprite;
  glm::vec2 uv0(uvRect.x, uvRect.y), uv1 = uv0 + glm::vec2(uvRect.z, uvRect.w);
  glm::vec2 p0 = r.min, p1 = r.max;
  glm::vec2 sz = r.size();

  if (imageType == Type::Sliced && tex && tex->width() > 0 && tex->height() > 0 && border != glm::vec4(0.f)) {
    // Converts sprite pixels to screen pixels: at 2 pixels per unit and a multiplier of 1, a 10
    // pixel border is drawn 20 pixels wide. The floor on the multiplier prevents division by zero.
    float k = pxPerUnit / std::max(pixelsPerUnitMultiplier, 1e-4f);
    float bl = border.x * k, bb = border.y * k, br = border.z * k, bt = border.w * k;
    // Borders wider than the rectangle shrink together.
    float sx = bl + br > sz.x ? sz.x / (bl + br) : 1.f, sy = bt + bb > sz.y ? sz.y / (bt + bb) : 1.f;
    // Two 30 pixel borders in a 40 pixel width are scaled by 40/60 to 20 each, leaving no middle
    // column. The texture coordinates below are not shrunk, so the whole border image is squeezed
    // rather than cut.
    bl *= sx, br *= sx, bt *= sy, bb *= sy;
    float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    float xs[4] = {p0.x, p0.x + bl, p1.x - br, p1.x};
    // Screen y and texture v both run downwards, so the top border (border.w) comes first and the
    // bottom one (border.y) last.
    float ys[4] = {p0.y, p0.y + bt, p1.y - bb, p1.y};
    // With the full uvRect, a 16 pixel border on a 64 pixel wide texture puts the first inner cut
    // at u = 0.25.
    float us[4] = {uv0.x, uv0.x + border.x / tw * uvRect.z, uv1.x - border.z / tw * uvRect.z, uv1.x};
    float vs[4] = {uv0.y, uv0.y + border.w / th * uvRect.w, uv1.y - border.y / th * uvRect.w, uv1.y};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        out.Quad(tex, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, tint);
    return;
  }
  // Sliced images without a texture or a border also end up here and are drawn as one stretched
  // quad.
  if (imageType != Type::Filled) {
    out.Quad(tex, p0, p1, uv0, uv1, tint);
    return;
  }

  // Clamped again because fillAmount is a public field that code can set directly.
  float f = std::clamp(fillAmount, 0.f, 1.f);
  if (f <= 0.f) return;
  if (fillMethod == FillMethod::Horizontal) {
    // Position and texture coordinate are cut by the same fraction, so the image is revealed, not
    // squeezed. At width 200 and fill 0.25 from the right, the quad covers the last 50 pixels and
    // u starts at 0.75.
    if (fillOrigin == 1) {
      out.Quad(tex, {p1.x - sz.x * f, p0.y}, p1, {uv1.x - (uv1.x - uv0.x) * f, uv0.y}, uv1, tint);
    } else {
      out.Quad(tex, p0, {p0.x + sz.x * f, p1.y}, uv0, {uv0.x + (uv1.x - uv0.x) * f, uv1.y}, tint);
    }
    return;
  }
  if (fillMethod == FillMethod::Vertical) {
    if (fillOrigin == 1) {  // from the top
      out.Quad(tex, p0, {p1.x, p0.y + sz.y * f}, uv0, {uv1.x, uv0.y + (uv1.y - uv0.y) * f}, tint);
    } else {
      out.Quad(tex, {p0.x, p1.y - sz.y * f}, p1, {uv0.x, uv1.y - (uv1.y - uv0.y) * f}, uv1, tint);
    }
    return;
  }

  // Radial: a fan from the centre of the unit square (y up), swept from the origin edge's
  // midpoint, mapped onto the rectangle.
  constexpr float kPi = 3.14159265358979f;
  // Start angles in degrees, counter-clockwise from the right with y up, in fillOrigin order:
  // bottom, right, top, left. An origin outside 0 to 3 is clamped to stay inside the array.
  float start = std::array<float, 4>{-90.f, 0.f, 90.f, 180.f}[static_cast<std::size_t>(std::clamp(fillOrigin, 0, 3))];
  float dir = fillClockwise ? -1.f : 1.f;
  float sweep = 360.f * f;
  std::vector<float> ds{0.f, sweep};
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    // Distance swept from the start to this corner. The difference lies between -405 and 405, so
    // adding 720 keeps fmod's argument positive and the result within 0 to 360.
    float d = std::fmod((corner - start) * dir + 720.f, 360.f);
    // Corners inside the sweep become fan vertices; without them a straight edge would cut the
    // corner off. From the top, clockwise, at fill 0.5, the stops are 0, 45, 135 and 180 degrees,
    // giving three triangles.
    if (d > 0.f && d < sweep) ds.push_back(d);
  }
  std::sort(ds.begin(), ds.end());
  auto vertexAt = [&](glm::vec2 n) {
    UiVertex v;
    // The unit square has y up and the screen has y down, hence the subtraction from the bottom
    // edge; v is flipped in the same way.
    v.position = {p0.x + n.x * sz.x, p1.y - n.y * sz.y};
    v.uv = {uv0.x + n.x * (uv1.x - uv0.x), uv1.y - n.y * (uv1.y - uv0.y)};
    v.color = tint;
    return v;
  };
  auto edgePoint = [&](float d) {
    float a = (start + dir * d) * kPi / 180.f;
    glm::vec2 v(std::cos(a), std::sin(a));
    // Stretches the direction until its larger component reaches the square's edge at 0.5. At 45
    // degrees both components are about 0.707, so t is about 0.707 and the point is the corner (1,
    // 1). The divisor is never near zero, as one component of a unit vector is at least 0.707. The
    // clamp after it absorbs rounding.
    float t = 0.5f / std::max(std::abs(v.x), std::abs(v.y));
    return glm::clamp(glm::vec2(0.5f) + v * t, 0.f, 1.f);
  };
  UiVertex c = vertexAt({0.5f, 0.5f});
  for (std::size_t i = 0; i + 1 < ds.size(); ++i) {
    // Skips slivers, which arise when the sweep ends almost exactly on a corner.
    if (ds[i + 1] - ds[i] <= 1e-5f) continue;
    out.Triangle(tex, c, vertexAt(edgePoint(ds[i])), vertexAt(edgePoint(ds[i + 1])));
  }
}

// --- text ----------------------------------------------------------------------------------------

void Text::Reflect(Fields& f) {
  Graphic::Reflect(f);
  f("text", text)("fontSize", fontSize)("fontStyle", fontStyle)("alignment", alignment)(
      "horizontalOverflow", horizontalOverflow)("verticalOverflow", verticalOverflow)("lineSpacing", lineSpacing)(
      "resizeTextForBestFit", resizeTextForBestFit)("resizeTextMinSize", resizeTextMinSize)(
      "resizeTextMaxSize", resizeTextMaxSize)("richText", richText);
}

namespace {
// Marks characters outside any colour tag. Parsed colours have an alpha of 0 or more, so a
// negative alpha cannot be confused with one.
constexpr glm::vec4 kNoColour{0.f, 0.f, 0.f, -1.f};

// Accepts #RRGGBB, #RRGGBBAA or a name from the table, optionally in matching quotes. Names match
// in lower case only. An empty result makes the caller keep the tag as plain text.
std::optional<glm::vec4> ParseTagColour(std::u32string_view v) {
  if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == U'#') {
    // Counts the '#', so only 6 or 8 digits pass; that keeps the digit pairs complete and the
    // index into c below 4.
    if (v.size() != 7 && v.size() != 9) return std::nullopt;
    float c[4] = {1.f, 1.f, 1.f, 1.f};
    for (std::size_t i = 1, k = 0; i < v.size(); i += 2, ++k) {
      int byte = 0;
      for (std::size_t j = i; j < i + 2; ++j) {
        char32_t ch = v[j];
        int d = ch >= U'0' && ch <= U'9' ? int(ch - U'0')
                : ch >= U'a' && ch <= U'f' ? int(ch - U'a') + 10
                : ch >= U'A' && ch <= U'F' ? int(ch - U'A') + 10
                                           : -1;
        if (d < 0) return std::nullopt;
        // Builds the byte from two hex digits: "EA" gives 14 * 16 + 10 = 234, stored as about
        // 0.918.
        byte = byte * 16 + d;
      }
      c[k] = static_cast<float>(byte) / 255.f;
    }
    return glm::vec4(c[0], c[1], c[2], c[3]);
  }
  // The common HTML colour names.
  static const std::pair<std::u32string_view, std::uint32_t> kNames[] = {
      {U"aqua", 0x00ffff}, {U"black", 0x000000}, {U"blue", 0x0000ff}, {U"brown", 0xa52a2a}, {U"cyan", 0x00ffff},
      {U"darkblue", 0x0000a0}, {U"fuchsia", 0xff00ff}, {U"green", 0x008000}, {U"grey", 0x808080},
      {U"gray", 0x808080}, {U"lightblue", 0xadd8e6}, {U"lime", 0x00ff00}, {U"magenta", 0xff00ff},
      {U"maroon", 0x800000}, {U"navy", 0x000080}, {U"olive", 0x808000}, {U"orange", 0xffa500},
      {U"purple", 0x800080}, {U"red", 0xff0000}, {U"silver", 0xc0c0c0}, {U"teal", 0x008080},
      {U"white", 0xffffff}, {U"yellow", 0xffff00}};
  for (auto& [name, rgb] : kNames)
    if (name == v)
      return glm::vec4(static_cast<float>(rgb >> 16 & 0xff) / 255.f, static_cast<float>(rgb >> 8 & 0xff) / 255.f,
                       static_cast<float>(rgb & 0xff) / 255.f, 1.f);
  return std::nullopt;
}
}  // namespace

// On return, plain and colours have equal length, one colour per character. Neither output may
// alias `in`, which is still read through a view after they are cleared. For
// "<color=red>a<color=blue>b</color>" the close pairs with the blue tag, so plain is
// "<color=red>ab" and only the b is coloured.
void Text::ParseColourTags(const std::u32string& in, std::u32string& plain, std::vector<glm::vec4>& colours) {
  // Tokens first, then tags paired like brackets: a close without an open, or an open never
  // closed, stays text.
  struct Token {
    std::size_t begin, end;  // in `in`
    int kind;                // 0 text, 1 open, 2 close
    glm::vec4 colour{};
    bool paired = false;
  };
  std::vector<Token> tokens;
  static constexpr std::u32string_view kOpen = U"<color=", kClose = U"</color>";
  std::u32string_view all(in);
  std::size_t i = 0, textStart = 0;
  auto flushText = [&](std::size_t upTo) {
    // Text piles up between recognised tags, because textStart moves only when a tag is accepted.
    // A rejected '<' therefore simply stays in the run.
    if (upTo > textStart) tokens.push_back({textStart, upTo, 0});
  };
  while (i < all.size()) {
    if (all[i] == U'<') {
      if (all.substr(i, kClose.size()) == kClose) {
        flushText(i);
        tokens.push_back({i, i + kClose.size(), 2});
        i = textStart = i + kClose.size();
        continue;
      }
      if (all.substr(i, kOpen.size()) == kOpen) {
        std::size_t gt = all.find(U'>', i + kOpen.size());
        std::size_t lt = all.find(U'<', i + 1);
        // The '>' must come before any further '<', so an unfinished tag cannot swallow the one
        // after it.
        if (gt != std::u32string_view::npos && (lt == std::u32string_view::npos || gt < lt)) {
          if (auto c = ParseTagColour(all.substr(i + kOpen.size(), gt - i - kOpen.size()))) {
            flushText(i);
            tokens.push_back({i, gt + 1, 1, *c});
            i = textStart = gt + 1;
            continue;
          }
        }
      }
    }
    ++i;
  }
  flushText(all.size());
  std::vector<std::size_t> open;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t].kind == 1) open.push_back(t);
    if (tokens[t].kind == 2 && !open.empty()) {
      // A close pairs with the nearest open tag still waiting, which makes the pairs nest
      // properly.
      tokens[t].paired = tokens[open.back()].paired = true;
      open.pop_back();
    }
  }
  plain.clear();
  colours.clear();
  std::vector<glm::vec4> stack;
  for (const Token& t : tokens) {
    if (t.kind == 1 && t.paired) {
      stack.push_back(t.colour);
    } else if (t.kind == 2 && t.paired) {
      // Never pops an empty stack: a paired close always follows its own open, and pairs inside it
      // have already been popped.
      stack.pop_back();
    } else {
      plain.append(all.substr(t.begin, t.end - t.begin));
      // The innermost colour applies alone and is not blended with the outer ones. Unpaired tags
      // come through here too and take on the colour around them.
      colours.insert(colours.end(), t.end - t.begin, stack.empty() ? kNoColour : stack.back());
    }
  }
}

// May return null when the font file cannot be read, so the callers check before use.
static Font* FontFor(Text::FontStyle s) {
  return Font::Get(s == Text::FontStyle::Bold ? Font::Style::Bold : Font::Style::Normal);
}

// Measures the string as given: colour tags are not stripped and count as characters. Gives 0
// without a font.
float Text::MeasureWidth(const std::string& s) const {
  Font* font = FontFor(fontStyle);
  return font ? font->MeasureWidth(s, fontSize) : 0.f;
}

// Splits at newlines first, then wraps each paragraph at spaces. A width of 0 or less turns
// wrapping off, which preferredWidth uses. The result is empty only when there is no font; empty
// text gives one empty line.
std::vector<Text::Line> Text::BreakLines(float size, float width) const {
  std::vector<Line> lines;
  Font* font = FontFor(fontStyle);
  if (!font) return lines;
  bool wrap = horizontalOverflow == HorizontalOverflow::Wrap && width > 0.f;
  std::u32string all = DecodeUtf8(text);
  std::vector<glm::vec4> colours;
  bool coloured = false;
  if (richText && all.find(U'<') != std::u32string::npos) {
    std::u32string plain;
    ParseColourTags(all, plain, colours);
    all.swap(plain);
    // If no character has a tag colour, the lines leave their colours empty and Populate falls
    // back to the tint.
    for (const glm::vec4& c : colours) coloured = coloured || c.a >= 0.f;
  }
  std::size_t i = 0;
  // The test includes the end position, so empty text and the position after a final newline still
  // produce an empty line.
  while (i <= all.size()) {
    std::size_t nl = all.find(U'\n', i);
    if (nl == std::u32string::npos) nl = all.size();
    std::u32string para = all.substr(i, nl - i);
    // Colours are indexed over the whole text, while k below counts from the start of the
    // paragraph.
    const std::size_t base = i;  // where the paragraph starts in `colours`
    i = nl + 1;
    Line cur;
    float trailing = 0.f;  // width of spaces at the end of cur
    auto push = [&](std::size_t k) {  // character k of the paragraph
      cur.chars.push_back(para[k]);
      if (coloured) cur.colours.push_back(colours[base + k]);
    };
    // Ends the line without its trailing spaces, in the characters, colours and width alike, so
    // right and centre alignment go by the visible text.
    auto flush = [&] {
      while (!cur.chars.empty() && cur.chars.back() == U' ') {
        cur.chars.pop_back();
        if (coloured) cur.colours.pop_back();
      }
      cur.width -= trailing;
      trailing = 0.f;
      lines.push_back(cur);
      cur = Line{};
    };
    std::size_t p = 0;
    while (p < para.size()) {
      // The next word with the spaces after it.
      std::size_t e = p;
      while (e < para.size() && para[e] != U' ') ++e;
      float ww = 0.f;
      for (std::size_t k = p; k < e; ++k) ww += font->Advance(para[k], size);
      if (wrap && !cur.chars.empty() && cur.width - trailing + ww > width + 1e-3f) flush();
      if (wrap && cur.chars.empty() && ww > width + 1e-3f) {
        // A word longer than the line breaks between characters.
        for (std::size_t k = p; k < e; ++k) {
          float a = font->Advance(para[k], size);
          // Breaks only when the line already holds a character, so each line takes at least one
          // even if that is wider than the limit, and the loop always advances.
          if (!cur.chars.empty() && cur.width + a > width + 1e-3f) flush();
          push(k);
          cur.width += a;
        }
      } else {
        for (std::size_t k = p; k < e; ++k) push(k);
        cur.width += ww;
      }
      // A word now follows the earlier spaces, so they are inside the line and count towards its
      // width.
      trailing = 0.f;
      while (e < para.size() && para[e] == U' ') {
        float a = font->Advance(U' ', size);
        push(e);
        cur.width += a;
        trailing += a;
        ++e;
      }
      p = e;
    }
    flush();
    if (nl == all.size()) break;
  }
  return lines;
}

// Uses fontSize, not the best-fit size; explicit newlines still split the text, and the widest
// line counts.
float Text::preferredWidth() const {
  float w = 0.f;
  for (auto& l : BreakLines(fontSize, 0.f)) w = std::max(w, l.width);
  return w;
}

// Wraps at the rectangle's current width, so the height is only right once that width is settled.
// One line takes ascent plus descent and each further one adds a line step: 13 + 3 and two steps
// of 16 make 48 for three lines.
float Text::preferredHeight() const {
  Font* font = FontFor(fontStyle);
  if (!font) return 0.f;
  RectTransform* rt = rectTransform();
  float width = rt ? rt->size().x : 0.f;
  auto lines = BreakLines(fontSize, width);
  float n = static_cast<float>(std::max<std::size_t>(lines.size(), 1));
  return font->Ascender(fontSize) - font->Descender(fontSize) + (n - 1.f) * font->LineHeight(fontSize) * lineSpacing;
}

// Searches whole sizes by bisection, laying the text out anew for each candidate. The result is in
// canvas units, like the box it is tested against.
float Text::ResolvedFontSize() const {
  if (!resizeTextForBestFit) return fontSize;
  Font* font = FontFor(fontStyle);
  RectTransform* rt = rectTransform();
  if (!font || !rt) return fontSize;
  glm::vec2 box = rt->size();
  auto fits = [&](float s) {
    auto lines = BreakLines(s, box.x);
    float n = static_cast<float>(std::max<std::size_t>(lines.size(), 1));
    float h = font->Ascender(s) - font->Descender(s) + (n - 1.f) * font->LineHeight(s) * lineSpacing;
    if (h > box.y + 1e-3f) return false;
    // Needed even with wrapping on, since a single character can be wider than the box.
    for (auto& l : lines)
      if (l.width > box.x + 1e-3f) return false;
    return true;
  };
  int lo = static_cast<int>(std::ceil(resizeTextMinSize)), hi = static_cast<int>(std::floor(resizeTextMaxSize));
  // The range holds no whole number, as with 10.2 to 10.8, where lo is 11 and hi is 10.
  if (hi < lo) return resizeTextMinSize;
  // Even the smallest size is too big; it is used regardless and verticalOverflow decides what is
  // drawn. From here on, lo is always a size that fits.
  if (!fits(static_cast<float>(lo))) return static_cast<float>(lo);
  while (lo < hi) {
    // Rounds up so that mid is above lo; otherwise lo = mid would loop forever once hi is lo + 1.
    // From 10 to 40 it tries 25, then 33 if 25 fits.
    int mid = (lo + hi + 1) / 2;
    if (fits(static_cast<float>(mid)))
      lo = mid;
    else
      hi = mid - 1;
  }
  return static_cast<float>(lo);
}

void Text::Populate(UiMeshBuilder& out, const Rect& r, const glm::vec4& tint, float pxPerUnit) {
  Font* font = FontFor(fontStyle);
  if (!font || text.empty() || pxPerUnit <= 0.f) return;
  float size = ResolvedFontSize();
  // Layout runs in canvas units and is converted to pixels only when placing glyphs, so line
  // breaks do not depend on the screen scale.
  glm::vec2 box = r.size() / pxPerUnit;  // canvas units
  auto lines = BreakLines(size, box.x);
  if (lines.empty()) return;
  float asc = font->Ascender(size), desc = -font->Descender(size);
  float lineH = font->LineHeight(size) * lineSpacing;
  float block = asc + desc + static_cast<float>(lines.size() - 1) * lineH;
  // Relies on TextAnchor listing three columns per row: LowerCenter is 7, giving row 2 and column
  // 1.
  int row = static_cast<int>(alignment) / 3, col = static_cast<int>(alignment) % 3;
  float top = row == 0 ? 0.f : row == 1 ? (box.y - block) * 0.5f : box.y - block;
  // Glyphs are rasterised at a whole pixel size, at least 1, while advances keep using the exact
  // size.
  int px = std::max(1, static_cast<int>(std::lround(size * pxPerUnit)));
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    float baseline = top + asc + static_cast<float>(li) * lineH;
    // The first line is drawn even if it does not fit, so a box that is too low still shows some
    // text.
    if (verticalOverflow == VerticalOverflow::Truncate && li > 0 && baseline + desc > box.y + 1e-3f) break;
    float x = col == 0 ? 0.f : col == 1 ? (box.x - line.width) * 0.5f : box.x - line.width;
    // Rounded once per line, so all its glyphs sit on the same pixel row.
    float by = std::round(r.min.y + baseline * pxPerUnit);
    float pen = x;
    for (std::size_t ci = 0; ci < line.chars.size(); ++ci) {
      const char32_t cp = line.chars[ci];
      const Glyph& g = font->GetGlyph(cp, px);
      // Glyphs without pixels, such as a space, emit nothing but still move the pen below.
      if (g.page) {
        glm::vec4 c = tint;
        // The tag colour replaces the tint's RGB but is multiplied by its alpha, so coloured text
        // still fades with its group. A tag alpha of 0.5 under a tint alpha of 0.5 gives 0.25.
        if (ci < line.colours.size() && line.colours[ci].a >= 0.f) c = {glm::vec3(line.colours[ci]), line.colours[ci].a * tint.a};
        // Each glyph is rounded from the unrounded pen, so rounding errors do not add up along the
        // line. Whole positions and a quad of the bitmap's own size map one texel to one pixel
        // when nothing is turned or scaled.
        float gx = std::round(r.min.x + pen * pxPerUnit) + static_cast<float>(g.bearing.x);
        float gy = by - static_cast<float>(g.bearing.y);
        out.Quad(g.page, {gx, gy}, {gx + static_cast<float>(g.size.x), gy + static_cast<float>(g.size.y)}, g.uvMin,
                 g.uvMax, c);
      }
      pen += font->Advance(cp, size);
    }
  }
}

}  // namespace rb::ui
