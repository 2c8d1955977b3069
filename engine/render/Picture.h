#pragma once
// A picture loaded from a PNG file: a texture the UI can show (`Image.picture`). Pictures are
// shared assets: `AssetRef<Picture>` fields name a .png path under assets/.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/render/Image.h"

namespace rb {

class Picture : public Asset {
 public:
  const char* TypeName() const override { return "Picture"; }

  // Shared by every image that shows this picture.
  std::shared_ptr<Texture> texture;

  // Decodes a PNG file image (any channel count becomes RGBA8). `file` names it in errors.
  static std::shared_ptr<Picture> FromPng(const std::vector<std::uint8_t>& bytes, const std::string& file);
  static std::shared_ptr<Picture> LoadPngFile(const std::string& fullPath, const std::string& displayName);
};

}  // namespace rb
