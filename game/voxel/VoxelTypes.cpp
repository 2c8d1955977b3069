/*
 * Converts colour channels between floats and bytes and packs authoring voxels into run-time
 * cells. Palette input wraps, while 0..1 input is clamped and rounded.
 */
#include "game/voxel/VoxelTypes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace rb {

namespace {
float Channel255(float v) {
  // Truncate toward zero, then keep the low 8 bits (256 wraps to 0, as the palette bytes would).
  auto t = static_cast<std::int64_t>(v);
  // For example 300.7 becomes 300, wraps to 44 and yields 44/255.
  return float(static_cast<std::uint8_t>(t & 0xff)) / 255.0f;
}
}  // namespace

Voxel::Voxel(const glm::vec4& color255, bool isActive)
    : color(Channel255(color255.r), Channel255(color255.g), Channel255(color255.b), 1.0f), active(isActive) {}

std::uint8_t FloatChannelToByte(float c) {
  if (!(c >= 0.0f)) c = 0.0f;  // also catches NaN
  if (c > 1.0f) c = 1.0f;
  // 0.5 gives 127.5, which rounds to the even 128.
  return static_cast<std::uint8_t>(RoundHalfEven(double(c) * 255.0));
}

Color32 ToColor32(const glm::vec4& c) {
  return {FloatChannelToByte(c.r), FloatChannelToByte(c.g), FloatChannelToByte(c.b), FloatChannelToByte(c.a)};
}

glm::vec4 ToColorF(Color32 c) { return glm::vec4(c.r, c.g, c.b, c.a) / 255.0f; }

OptimizedVoxelData::OptimizedVoxelData(glm::ivec3 size, const std::vector<Voxel>& blocks) : Size(size) {
  Blocks.resize(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Voxel& v = blocks[i];
    // Alpha comes from the active flag and the voxel's own alpha is dropped, so an active voxel
    // with a transparent colour still counts as present. The blocks must already be in the grid's
    // x, y, z order.
    Blocks[i].color = {FloatChannelToByte(v.color.r), FloatChannelToByte(v.color.g), FloatChannelToByte(v.color.b),
                       std::uint8_t(v.active ? 255 : 0)};
  }
}

std::string TempBlock::ToString() const {
  return "Color: RGBA(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b) +
         ", " + std::to_string(color.a) + "), Active: " + std::to_string(active) + ", Normal: " + std::to_string(normal);
}

}  // namespace rb
