#pragma once
// Things the UI draws: plain or sprite images (simple, nine-sliced, filled) and text.
// Texture coordinates (0,0) are the top-left pixel of a texture (Image rows run top to bottom).
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

namespace rb {
class Picture;
}

namespace rb::ui {

// Appends quads and triangles to a draw list, merging consecutive commands that share a
// texture and clip rectangle.
class UiMeshBuilder {
 public:
  UiMeshBuilder(UiDrawList& list, glm::vec2 screenScale) : list_(list), scale_(screenScale) {}
  void SetClip(const glm::ivec4& clip) { clip_ = clip; }
  // Turns every vertex that follows about `pivot` (screen pixels): p -> pivot + m * (p - pivot).
  // Graphics emit as if unturned; this is how a turned rectangle is drawn.
  void SetTurn(glm::vec2 pivot, const glm::mat2& m) {
    turnPivot_ = pivot;
    turn_ = m;
    turned_ = true;
  }
  void ClearTurn() { turned_ = false; }
  // Positions in screen pixels.
  void Triangle(const std::shared_ptr<Texture>& tex, const UiVertex& a, const UiVertex& b, const UiVertex& c);
  // Axis-aligned quad: p0 top-left, p1 bottom-right (pixels); uv0/uv1 likewise.
  void Quad(const std::shared_ptr<Texture>& tex, glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1,
            const glm::vec4& color);

 private:
  void Begin(const std::shared_ptr<Texture>& tex);
  glm::vec2 Place(glm::vec2 p) const { return (turned_ ? turnPivot_ + turn_ * (p - turnPivot_) : p) * scale_; }
  UiDrawList& list_;
  bool turned_ = false;
  glm::vec2 turnPivot_{0.f};
  glm::mat2 turn_{1.f};
  glm::vec2 scale_;
  glm::ivec4 clip_{0, 0, -1, -1};
};

class Graphic : public Component {
 public:
  glm::vec4 color{1.f, 1.f, 1.f, 1.f};
  // Hit by pointer presses. A fully transparent graphic still takes presses, which makes an
  // invisible touch area.
  bool raycastTarget = true;

  void Reflect(Fields& f) override;
  float GetAlpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }
  void SetColor(const glm::vec4& c) { color = c; }

  // A multiplier set by widgets (button states); not authored.
  glm::vec4 stateTint{1.f, 1.f, 1.f, 1.f};

  RectTransform* rectTransform() const;
  // Emits this graphic; `rect` is its screen rectangle, `tint` the final colour multiplier
  // (colour, state tint and group alpha are already multiplied in), `pxPerUnit` the screen
  // pixels per canvas unit here.
  virtual void Populate(UiMeshBuilder& out, const Rect& rect, const glm::vec4& tint, float pxPerUnit) = 0;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  Type imageType = Type::Simple;  // "type" names the component in authored JSON
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.f;
  bool fillClockwise = true;
  glm::vec4 border{0.f};  // sliced: left, bottom, right, top in sprite pixels
  float pixelsPerUnitMultiplier = 1.f;
  glm::vec4 uvRect{0.f, 0.f, 1.f, 1.f};  // x, y (from the top), width, height
  std::string emoji;                     // when set, the sprite is this colour emoji
  AssetRef<Picture> picture;             // a PNG under assets/; the sprite unless an emoji is set

  // A sprite set from code (a generated image, a render target); an emoji overrides it.
  std::shared_ptr<Texture> sprite;

  void Reflect(Fields& f) override;
  void Awake() override;
  float GetFillAmount() const { return fillAmount; }
  void SetFillAmount(float f);
  void SetEmoji(const std::string& e);
  void SetSprite(std::shared_ptr<Texture> t) { sprite = std::move(t); }
  // Shows a loaded picture (null clears the sprite); an emoji set later wins over it.
  void SetPicture(std::shared_ptr<Picture> p);

  void Populate(UiMeshBuilder& out, const Rect& rect, const glm::vec4& tint, float pxPerUnit) override;

 private:
  std::string loadedEmoji_;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
 public:
  enum class FontStyle { Normal, Bold };
  enum class HorizontalOverflow { Wrap, Overflow };
  enum class VerticalOverflow { Truncate, Overflow };

  std::string text;
  float fontSize = 14.f;  // canvas units (the em height)
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
  VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
  float lineSpacing = 1.f;
  bool resizeTextForBestFit = false;
  float resizeTextMinSize = 10.f;
  float resizeTextMaxSize = 40.f;
  // Colour tags: "<color=#EAAC23>gold</color>", "<color=red>...</color>", nested. A tag that is
  // not understood or not closed is drawn as the characters it is written with.
  bool richText = true;

  void Reflect(Fields& f) override;
  void SetText(const std::string& t) { text = t; }

  // Width of one line of this text's font at its size, in canvas units.
  float MeasureWidth(const std::string& s) const;
  // Size of the unwrapped text.
  float preferredWidth() const;
  float preferredHeight() const;
  // The font size actually used (best fit picks the largest that fits the rectangle).
  float ResolvedFontSize() const;

  struct Line {
    std::u32string chars;
    std::vector<glm::vec4> colours;  // per char when the text has colour tags; alpha < 0: the text's own
    float width = 0.f;
  };
  // The characters to draw and, per character, the colour its tags give (alpha < 0: none).
  static void ParseColourTags(const std::u32string& in, std::u32string& plain, std::vector<glm::vec4>& colours);
  // Breaks the text into lines at a font size for a width (no limit when wrapping is off).
  std::vector<Line> BreakLines(float size, float width) const;

  void Populate(UiMeshBuilder& out, const Rect& rect, const glm::vec4& tint, float pxPerUnit) override;
};

}  // namespace rb::ui
