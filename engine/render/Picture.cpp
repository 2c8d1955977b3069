/*
 * Decodes PNG bytes into a shared Texture with RGBA8 pixels on the CPU. A static initialiser hands
 * the asset database a .png loader, which reads the whole file and passes the bytes on to the
 * decoder. The signature, header and size are checked before any pixels are decoded, and each
 * failure throws an AssetError naming the file.
 */
#include "engine/render/Picture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <stb_image.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/TypeRegistry.h"

namespace rb {

RB_ASSET_KIND(Picture);

namespace {

// Registers the .png loader with the asset database when the engine library is linked.
const bool g_pngLoaderRegistered = [] {
  AssetDatabase::RegisterLoader(".png", [](const std::string& full, const std::string& rel) {
    return std::static_pointer_cast<Asset>(Picture::LoadPngFile(full, rel));
  });
  return true;
}();

// Pictures larger than this on a side are refused rather than decoded into a huge buffer.
constexpr int kMaxSide = 8192;

}  // namespace

std::shared_ptr<Picture> Picture::FromPng(const std::vector<std::uint8_t>& bytes, const std::string& file) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length test comes first, so memcmp never reads past a file shorter than the signature.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw AssetError(file, "byte 0", "not a PNG file");
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
    throw AssetError(file, "byte 8", std::string("unreadable PNG header: ") + stbi_failure_reason());
  // Only the header has been parsed so far, so a 9000x10 picture is refused before its pixels are
  // allocated.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    throw AssetError(file, "byte 16",
                     "picture is " + std::to_string(w) + "x" + std::to_string(h) + " (at most " +
                         std::to_string(kMaxSide) + " on a side)");
  // The final 4 forces four channels whatever the file holds, so the buffer is w * h * 4 bytes,
  // just what Resize allocates for the copy below.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) throw AssetError(file, "", std::string("cannot decode the PNG: ") + stbi_failure_reason());
  auto pic = std::make_shared<Picture>();
  pic->texture = std::make_shared<Texture>();
  pic->texture->image.Resize(w, h);
  std::memcpy(pic->texture->image.rgba.data(), pixels, pic->texture->image.rgba.size());
  stbi_image_free(pixels);
  return pic;
}

std::shared_ptr<Picture> Picture::LoadPngFile(const std::string& fullPath, const std::string& displayName) {
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) throw AssetError(displayName, "", "cannot open the picture");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromPng(bytes, displayName);
}

}  // namespace rb
