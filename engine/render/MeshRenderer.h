#pragma once
// Draws a mesh with a material at its object's transform, and the instanced path for many
// equal cubes (the loose-cube pool) that goes out in a handful of draw calls.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rb {

class MeshRenderer : public Component {
 public:
  ~MeshRenderer() override;
  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;  // null draws with Material::Default()
  // Authored: a built-in mesh by name ("cube", "sphere", "plane", "cylinder", "quad"), a
  // material asset, or just a colour (makes a private material).
  std::string primitive;
  AssetRef<Material> materialAsset;
  glm::vec4 color{1.f, 1.f, 1.f, 0.f};  // alpha 0 = not set
  bool castShadows = true;
  bool receiveShadows = true;

  const Material& EffectiveMaterial() const { return material ? *material : *Material::Default(); }
  static const std::vector<MeshRenderer*>& all();
};

// Per-instance cubes: fill `matrices` and `colors` (same length) each frame or once; they are
// drawn with the object's transform applied on top. Authored with gridSize > 0 it lays out a
// static grid of cubes (demos and previews).
class CubeInstanceRenderer : public Component {
 public:
  ~CubeInstanceRenderer() override;
  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  std::vector<glm::mat4> matrices;
  std::vector<glm::vec4> colors;
  std::shared_ptr<Material> material;  // colour multiplies the instance colour
  bool castShadows = true;
  bool receiveShadows = true;
  bool worldSpace = false;  // true: matrices are world matrices, the transform is ignored

  glm::ivec3 gridSize{0, 0, 0};
  float spacing = 1.2f;
  float cubeSize = 1.f;
  glm::vec4 colorA{0.9f, 0.3f, 0.2f, 1.f};
  glm::vec4 colorB{0.2f, 0.5f, 0.9f, 1.f};

  void Clear() {
    matrices.clear();
    colors.clear();
  }
  void Add(const glm::mat4& m, const glm::vec4& c) {
    matrices.push_back(m);
    colors.push_back(c);
  }
  static const std::vector<CubeInstanceRenderer*>& all();
};

}  // namespace rb
