/*
 * Decodes UTF-8, measures characters and rasterises them into textures through one shared FreeType
 * library handle. Measuring reads unscaled font units and caches them per code point, while
 * GetGlyph caches one bitmap per code point and pixel size and packs it into the newest atlas
 * page. The two paths share the face but not the selected pixel size, so they can be called in any
 * order. EmojiSprite keeps a face and cache of its own.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "engine/core/Log.h"

namespace rb::ui {
namespace {

constexpr int kPageSize = 1024;

FT_Library Library() {
  // If initialisation throws, the static stays unset and the next call tries again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType failed to initialise");
    return l;
  }();
  return lib;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the sequence length; 0 marks a stray continuation byte
    // or an invalid lead. For C3 A9 the length is 2, and the payload bits 0x03 and 0x29 join to
    // U+00E9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
      // Only one byte is consumed, so E2 82 at the end of the text yields two replacement
      // characters.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Stepping over the lead byte alone lets a valid character right after a broken sequence
      // still be decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

struct Font::Impl {
  FT_Face face = nullptr;
  int pixelSize = 0;
};

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()) {
  if (FT_New_Face(Library(), path.c_str(), 0, &impl_->face) != 0)
    throw std::runtime_error(path + ": cannot open font");
  if (!FT_IS_SCALABLE(impl_->face)) {
    // The destructor does not run when the constructor throws, so the face has to be released
    // here.
    FT_Done_Face(impl_->face);
    throw std::runtime_error(path + ": not a scalable font");
  }
}

Font::~Font() {
  if (impl_->face) FT_Done_Face(impl_->face);
}

Font* Font::Get(Style style) {
  static std::unique_ptr<Font> fonts[2];
  static bool failed[2] = {false, false};
  int i = style == Style::Bold ? 1 : 0;
  // A failed style is remembered, so the file is tried and the error logged once; later calls
  // return null. The caller does not own the returned pointer.
  if (!fonts[i] && !failed[i]) {
    try {
      fonts[i] = std::make_unique<Font>(i ? kBoldPath : kRegularPath);
    } catch (const std::exception& e) {
      failed[i] = true;
      Log::Error("UI text: ", e.what(), "; text will not be drawn");
    }
  }
  return fonts[i].get();
}

float Font::Advance(char32_t cp, float size) {
  auto it = advanceUnits_.find(cp);
  // The cached value does not depend on size: an advance of 1024 units in a 2048-unit em is 10 at
  // size 20. A failed lookup is cached as 0.
  if (it == advanceUnits_.end()) {
    FT_Fixed adv = 0;
    FT_UInt gi = FT_Get_Char_Index(impl_->face, cp);
    if (FT_Get_Advance(impl_->face, gi, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
    it = advanceUnits_.emplace(cp, static_cast<float>(adv)).first;
  }
  return it->second * size / static_cast<float>(impl_->face->units_per_EM);
}

float Font::Ascender(float size) const {
  return static_cast<float>(impl_->face->ascender) * size / static_cast<float>(impl_->face->units_per_EM);
}
float Font::Descender(float size) const {
  return static_cast<float>(impl_->face->descender) * size / static_cast<float>(impl_->face->units_per_EM);
}
float Font::LineHeight(float size) const {
  return static_cast<float>(impl_->face->height) * size / static_cast<float>(impl_->face->units_per_EM);
}

float Font::MeasureWidth(std::string_view utf8, float size) {
  float w = 0.f;
  for (char32_t cp : DecodeUtf8(utf8)) w += Advance(cp, size);
  return w;
}

const Glyph& Font::GetGlyph(char32_t cp, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  // The size takes the low 12 bits, which the clamp to 512 cannot overflow: code point 65 at 32
  // pixels gives 65 * 4096 + 32 = 266272.
  std::uint64_t key = (static_cast<std::uint64_t>(cp) << 12) | static_cast<std::uint64_t>(pixelSize);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  FT_Face face = impl_->face;
  if (impl_->pixelSize != pixelSize) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    impl_->pixelSize = pixelSize;
  }
  // If loading fails, the empty glyph is cached below as well, so it is not attempted again for
  // this size.
  if (FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    g.size = {w, h};
    g.bearing = {face->glyph->bitmap_left, face->glyph->bitmap_top};
    // Glyphs with no pixels, or too big for a page, keep a null page; callers must test it before
    // drawing.
    if (w > 0 && h > 0 && w + 2 <= kPageSize && h + 2 <= kPageSize) {
      // Glyphs fill shelves from left to right, each in a cell with a one-pixel margin all round,
      // so 20x30 pixels take 22x32. The shelf has to wrap before the page check, because that
      // check needs the new penY_.
      if (pages_.empty() || penX_ + w + 2 > kPageSize) {
        penX_ = 0;
        penY_ += rowH_;
        rowH_ = 0;
      }
      if (pages_.empty() || penY_ + h + 2 > kPageSize) {
        auto page = std::make_shared<Texture>();
        page->image.Resize(kPageSize, kPageSize);
        for (std::size_t i = 0; i < page->image.rgba.size(); i += 4)
          page->image.rgba[i] = page->image.rgba[i + 1] = page->image.rgba[i + 2] = 255;
        pages_.push_back(page);
        penX_ = penY_ = rowH_ = 0;
      }
      Texture& page = *pages_.back();
      int x0 = penX_ + 1, y0 = penY_ + 1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Monochrome bitmaps hold eight pixels per byte, highest bit first: x = 10 is bit 5 of
          // byte 1.
          std::uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                               ? ((bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1) * 255
                               : bm.buffer[y * bm.pitch + x];
          page.image.At(x0 + x, y0 + y)[3] = v;
        }
      ++page.version;
      g.page = pages_.back();
      g.uvMin = {static_cast<float>(x0) / kPageSize, static_cast<float>(y0) / kPageSize};
      g.uvMax = {static_cast<float>(x0 + w) / kPageSize, static_cast<float>(y0 + h) / kPageSize};
      penX_ += w + 2;
      rowH_ = std::max(rowH_, h + 2);
    }
  }
  // Map nodes do not move, so the returned reference stays valid as more glyphs are added.
  return glyphs_.emplace(key, g).first->second;
}

std::shared_ptr<Texture> EmojiSprite(std::string_view utf8) {
  static FT_Face face = nullptr;
  static bool failed = false;
  static std::map<char32_t, std::shared_ptr<Texture>> cache;
  std::u32string cps = DecodeUtf8(utf8);
  if (cps.empty()) return nullptr;
  char32_t cp = cps[0];
  if (auto it = cache.find(cp); it != cache.end()) return it->second;
  if (!face && !failed) {
    // The emoji face is used at its first built-in bitmap size, so a font without fixed sizes is
    // rejected.
    if (FT_New_Face(Library(), Font::kEmojiPath, 0, &face) != 0 || face->num_fixed_sizes < 1 ||
        FT_Select_Size(face, 0) != 0) {
      Log::Error("UI icons: ", Font::kEmojiPath, ": cannot open the colour emoji font; icons will be blank");
      failed = true;
      face = nullptr;
    }
  }
  std::shared_ptr<Texture> tex;
  if (face && FT_Load_Char(face, cp, FT_LOAD_COLOR | FT_LOAD_RENDER) == 0 &&
      face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && face->glyph->bitmap.width > 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    tex = std::make_shared<Texture>();
    tex->image.Resize(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (int y = 0; y < static_cast<int>(bm.rows); ++y)
      for (int x = 0; x < static_cast<int>(bm.width); ++x) {
        const unsigned char* s = bm.buffer + y * bm.pitch + x * 4;
        std::uint8_t* d = tex->image.At(x, y);
        // FreeType's colour bitmaps are premultiplied BGRA; the UI wants straight RGBA.
        unsigned a = s[3];
        // Divides by alpha with rounding: a stored 64 at alpha 128 becomes (64 * 255 + 64) / 128 =
        // 128. Zero alpha yields 0 instead of a division by zero.
        auto un = [a](unsigned c) { return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255u + a / 2) / a) : 0u); };
        d[0] = un(s[2]);
        d[1] = un(s[1]);
        d[2] = un(s[0]);
        d[3] = static_cast<std::uint8_t>(a);
      }
  } else if (face) {
    Log::Warning("UI icons: no colour emoji for U+", std::to_string(static_cast<unsigned>(cp)));
  }
  // Null results are cached too, which keeps the warning to one per symbol.
  cache[cp] = tex;
  return tex;
}

}  // namespace rb::ui
