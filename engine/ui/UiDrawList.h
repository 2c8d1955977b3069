#pragma once
// What the UI hands the renderer each frame: textured, coloured triangles in screen pixels
// (origin top left), in draw order, with an optional clip rectangle per command.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Image.h"

namespace rb {

struct UiVertex {
  glm::vec2 position;  // pixels
  glm::vec2 uv;
  glm::vec4 color;     // premultiplied is NOT assumed: straight alpha
};

struct UiDrawCommand {
  std::shared_ptr<Texture> texture;  // null draws plain colour
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  glm::ivec4 clip{0, 0, -1, -1};     // x, y, width, height in pixels; width < 0 means no clip
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiDrawCommand> commands;
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

// Something that draws over the 3D scene (the UI canvas). The renderer asks every registered
// source for its list after the 3D pass.
class UiOverlaySource {
 public:
  virtual ~UiOverlaySource() = default;
  virtual void BuildDrawList(UiDrawList& out, int screenWidth, int screenHeight) = 0;
};

}  // namespace rb
