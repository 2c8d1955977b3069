// VoxelObject, the renderer side: the model's renderer and its shadow switches, the engine mesh
// made from a voxel mesh, hit particles and the stand-in loose cubes.
#include <algorithm>

#include <glm/gtx/quaternion.hpp>

#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Effects.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

// Reached through the renderer, so it is null until AddRenderer has run.
GameObject* VoxelObject::VoxelModel() const {
  if (!meshFiler) return nullptr;
  return &meshFiler->gameObject();
}

void VoxelObject::AddRenderer(GameObject& model) {
  meshFiler = model.AddComponent<MeshRenderer>();
  meshFiler->material = material.ptr;
  ApplyShadowSettings();
}

void VoxelObject::ApplyShadowSettings() {
  if (!meshFiler) return;
  const bool shadows = VoxelGameLink::Current().ObjectShadowEnable();
  const bool receive = VoxelGameLink::Current().ObjectReceiveShadowEnable();
  meshFiler->castShadows = shadows && shadowCasting;
  meshFiler->receiveShadows = receive;
}

void VoxelObject::ShowMesh(const std::shared_ptr<Mesh>& mesh) {
  // Stored even when there is no renderer, because MeshBoundsPoint reads currentMesh and not the
  // renderer's mesh.
  currentMesh = mesh;
  if (meshFiler) meshFiler->mesh = mesh;
}

glm::vec3 VoxelObject::MeshBoundsPoint(bool minCorner) const {
  if (!currentMesh) return glm::vec3(0.f);
  currentMesh->RecalculateBounds();
  return minCorner ? currentMesh->bounds.min : currentMesh->bounds.center();
}

// Empties the voxel mesh: its arrays are moved into the engine mesh, so the caller must not read
// them afterwards.
std::shared_ptr<Mesh> VoxelObject::ToMesh(VoxelMesh&& m) const {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = gameObject().name;
  mesh->positions = std::move(m.positions);
  mesh->colors = std::move(m.colors);
  mesh->uvs = std::move(m.uvs);
  mesh->normals = std::move(m.normals);
  mesh->indices = std::move(m.indices);
  mesh->indexFormat = m.index32 ? Mesh::IndexFormat::UInt32 : Mesh::IndexFormat::UInt16;
  mesh->bounds.min = m.boundsMin;
  mesh->bounds.max = m.boundsMax;
  // Normals must match the positions one to one. A voxel mesh that came without them, or with
  // another count, gets them computed from the geometry.
  if (mesh->normals.size() != mesh->positions.size()) mesh->RecalculateNormals();
  mesh->MarkChanged();
  return mesh;
}

bool VoxelObject::MeshEmpty(const Mesh& m) { return m.positions.empty() || m.indices.empty(); }
const std::vector<glm::vec3>& VoxelObject::MeshPositions(const Mesh& m) { return m.positions; }
const std::vector<std::uint32_t>& VoxelObject::MeshIndices(const Mesh& m) { return m.indices; }

void VoxelObject::SpawnParticle(const glm::vec3& point, const glm::vec3& normal, const glm::vec4& color) {
  if (!particle) return;
  glm::quat rot(1, 0, 0, 0);
  if (glm::length(normal) > 1e-6f) rot = glm::rotation(glm::vec3(0, 1, 0), glm::normalize(normal));
  GameObject* fx = Instantiate(*particle, point, rot, nullptr);
  if (!fx) return;
  // The bits fly off in the colour of what was hit and keep it while they fade (the effect's own
  // end colour gives only how far they fade).
  for (ParticleSystem* ps : fx->GetComponentsInChildren<ParticleSystem>(true)) {
    ps->startColor = glm::vec4(glm::vec3(color), color.a * ps->startColor.a);
    ps->endColor = glm::vec4(glm::vec3(color), color.a * ps->endColor.a);
  }
  Destroy(fx, 1.f);
}

namespace {
int g_liveFallbackCubes = 0;
constexpr int kMaxFallbackCubes = 400;

// Keeps the count of stand-in cubes so a big shatter cannot flood the scene.
class FallbackCubeTag : public Component {
 public:
  // Counting in the constructor and destructor keeps the total right however a cube goes, by its
  // timer or with its scene.
  FallbackCubeTag() { ++g_liveFallbackCubes; }
  ~FallbackCubeTag() override { --g_liveFallbackCubes; }
};
}  // namespace

// Without the shared cube pool a hit still shows its cubes: short-lived physical cubes, capped.
void MakeFallbackCubeBody(GameObject& obj, const glm::vec3& velocity);

void VoxelObject::MakeFallbackCube(const ThrownCube& c) {
  // Cubes above the cap are dropped without a message: with 390 alive, a hit that throws 50 shows
  // 10.
  if (g_liveFallbackCubes >= kMaxFallbackCubes) return;
  GameObject* obj = CreateObject("VoxelCube");
  obj->AddComponent<FallbackCubeTag>();
  obj->transform().SetPosition(c.position);
  obj->transform().SetLocalScale(glm::vec3(c.size));
  auto* r = obj->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Cube();
  glm::vec4 col = c.glass ? glm::vec4(0.75f, 0.9f, 1.f, 0.35f) : ToColorF(c.color);
  // Opaque cubes are forced to full alpha whatever the cell's own alpha is; glass keeps its 0.35.
  col.a = c.glass ? col.a : 1.f;
  auto mat = Material::Make(col);
  mat->transparent = c.glass;
  r->material = mat;
  MakeFallbackCubeBody(*obj, c.velocity);
  Destroy(obj, c.vanish ? 2.f : 3.f);
}

}  // namespace rb
