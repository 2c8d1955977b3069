#pragma once
// Fonts through FreeType: layout metrics (unhinted, linear in the size, so measuring is exact
// at any scale) and glyphs rasterised on demand into shared atlas pages (white RGB, coverage
// in alpha). Colour emoji come from the emoji font as one sprite texture per symbol.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Image.h"

namespace rb::ui {

struct Glyph {
  std::shared_ptr<Texture> page;  // null for glyphs without pixels (space)
  glm::vec2 uvMin{0.f}, uvMax{0.f};
  glm::ivec2 size{0};     // bitmap size in pixels
  glm::ivec2 bearing{0};  // left, top (from the baseline, up) in pixels
};

class Font {
 public:
  enum class Style { Normal, Bold };
  static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr const char* kEmojiPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

  // The shared DejaVu Sans faces; null (with one logged error) if the font file cannot be read.
  static Font* Get(Style style);

  explicit Font(const std::string& path);  // throws std::runtime_error naming the file
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Metrics at a size in any unit (canvas units for the UI): size is the em height.
  float Advance(char32_t cp, float size);
  float Ascender(float size) const;
  float Descender(float size) const;  // negative
  float LineHeight(float size) const;
  // Width of a single line of UTF-8 text: the sum of the advances (no kerning).
  float MeasureWidth(std::string_view utf8, float size);

  // A rasterised glyph at a pixel size.
  const Glyph& GetGlyph(char32_t cp, int pixelSize);
  const std::vector<std::shared_ptr<Texture>>& pages() const { return pages_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::map<std::uint64_t, Glyph> glyphs_;
  std::map<char32_t, float> advanceUnits_;  // advance in font units
  std::vector<std::shared_ptr<Texture>> pages_;
  int penX_ = 0, penY_ = 0, rowH_ = 0;
};

// A colour emoji as a sprite (RGBA, straight alpha); the first code point of `utf8` is used.
// Null if the emoji font is missing or has no such symbol (logged once per symbol).
std::shared_ptr<Texture> EmojiSprite(std::string_view utf8);

// UTF-8 decoding: invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

}  // namespace rb::ui
