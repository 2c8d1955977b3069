#pragma once
// A CPU-side RGBA8 image and a texture the renderer uploads on demand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rb {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom
  void Resize(int w, int h) {
    width = w;
    height = h;
    rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  }
  std::uint8_t* At(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

// A texture: either pixels the renderer uploads when `version` changes, or the colour output of a
// render target (then `renderTarget` is set and the renderer owns the pixels on the GPU).
struct Texture {
  Image image;
  std::uint64_t version = 1;  // bump after changing `image`
  bool linearFilter = true;
  bool renderTarget = false;
  int width() const { return image.width; }
  int height() const { return image.height; }
  // Renderer-private GPU handle and the version it holds.
  std::uint32_t glHandle = 0;
  std::uint64_t uploadedVersion = 0;
};

}  // namespace rb
