#pragma once
// How a surface is shaded. A data asset ({"type": "Material", "color": "#ff0000", ...}) or made in
// code; renderers share materials through std::shared_ptr.
#include <memory>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/render/Image.h"

namespace rb {

class Material : public Asset {
 public:
  void Reflect(Fields& f) override;

  glm::vec4 color{1.f, 1.f, 1.f, 1.f};
  bool vertexColors = true;   // multiply by the mesh's vertex colours when it has them
  bool transparent = false;   // alpha blended, drawn after opaque geometry, back to front
  bool unlit = false;         // colour as is: no light, no shadow
  bool castShadows = true;    // defaults for renderers that use this material
  bool receiveShadows = true;
  bool doubleSided = false;
  int renderQueue = 0;        // transparent draws: higher goes later
  std::shared_ptr<Texture> texture;  // optional, multiplied in (not authored)

  static std::shared_ptr<Material> Make(const glm::vec4& c, bool unlit = false);
  // A shared white lit material used when a renderer has none.
  static const std::shared_ptr<Material>& Default();
};

}  // namespace rb
