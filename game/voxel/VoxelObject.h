#pragma once
// The destructible voxel model component. At start it turns its baked model into a live grid,
// makes the child "VoxelModel" that carries the mesh, renderer and colliders, and meshes itself;
// hits remove voxels around the hit point, throw loose cubes and rebuild the mesh on workers.
//
// The parts of the game this component reports to or leans on (progress counters, rewards,
// sounds, analytics, quality switches) sit behind VoxelGameLink, and the loose-cube pool behind
// CubeThrower; with nothing installed the component works on its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/AuthoredEvent.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "game/voxel/IDestroyAble.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/voxel/VoxelMesher.h"
#include "game/voxel/VoxelTypes.h"

namespace rb {

class Material;
class MaterialPalette;
class Mesh;
class MeshRenderer;
class MeshCollider;
class Rigidbody;
class Template;
class VoxelObject;

enum class PivotType { Standard = 0, Center = 1, Min = 2 };
enum class GenerationType { Normal = 0, Safe = 1, Fast = 2 };
const std::vector<std::string>& EnumNames(PivotType*);
const std::vector<std::string>& EnumNames(GenerationType*);

struct DestructionGeneralSettings {
  float minCollisionMag = 0.35f;   // a hit whose strength is not above this is ignored
  bool physicsOnCollision = false;  // the first hit turns a static object into a dynamic body
  void Reflect(Fields& f);
};

struct DestructionSoundSettings {
  std::vector<std::string> collisionClip{"Destruction1"};
  float soundVolumeScale = 100.f;
  void Reflect(Fields& f);
};

// One loose cube a hit or a full destruction throws.
struct ThrownCube {
  glm::vec3 position{0.f};  // world centre of the cell
  float size = 1.f;         // uniform world scale
  glm::vec3 velocity{0.f};
  Color32 color;            // the cell's colour (palette lookup key)
  bool glass = false;       // transparent material; `vanish` says whether it goes after 2 s
  bool vanish = false;
  std::uint32_t burst = 0;  // cubes of one hit share it (see NewCubeBurst)
};

// A fresh id for the cubes one hit throws together. They start packed, overlapping by the chaos
// margin, and fly off with one velocity: the pool lets them pass through each other instead of
// shoving each other apart (which, for a blast's thousand cubes, cost more than the whole rest of
// a frame).
std::uint32_t NewCubeBurst();

// What a voxel model reports to the game around it and asks of it: the room's progress (total
// and broken voxels), reward drops at a hit point, named sounds, analytics events and the quality
// switches for model shadows. Each call has a default that lets a model work on its own (and is
// where tests start from); the composition root installs the game's.
class VoxelGameLink {
 public:
  virtual ~VoxelGameLink() = default;
  // The installed link, or the defaults; never null.
  static VoxelGameLink& Current();
  // Not owned; null returns to the defaults.
  static void Install(VoxelGameLink* link);

  // Room progress: a model's voxels counted in when it builds, each batch broken by a hit (with
  // its point, where a reward may drop), and voxels destroyed by any means.
  virtual void AddTotalVoxel(int /*voxels*/) {}
  virtual void OnVoxelBreak(int /*voxels*/) {}
  virtual void CreateRewardAtPosition(const glm::vec3& /*point*/) {}
  virtual void AddDestroyedVoxel(int /*voxels*/) {}
  // One of the named sounds, drawn at random, at a world point with a volume scale (and a random
  // pitch). The default plays nothing and draws nothing.
  virtual void PlayOneOf(const std::vector<std::string>& /*names*/, const glm::vec3& /*point*/, float /*volume*/) {}
  // An analytics event with its "Message" parameter (or none when empty). Default: a log line.
  virtual void Analytics(const std::string& name, const std::string& message);
  virtual bool ObjectShadowEnable() { return true; }
  virtual bool ObjectReceiveShadowEnable() { return true; }
};

// Where the cubes a hit knocks out go: the shared loose-cube pool installs itself while it lives.
// With none installed a hit makes short-lived physical cubes directly.
class CubeThrower {
 public:
  virtual ~CubeThrower() = default;
  static CubeThrower* Current();
  // Not owned; null: none.
  static void Install(CubeThrower* thrower);

  virtual void ThrowCube(VoxelObject& from, const ThrownCube& cube) = 0;
};

class VoxelObject : public Component, public IDestroyAble {
 public:
  VoxelObject();
  ~VoxelObject() override;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // ---- settings: model and look
  AssetRef<VoxelBakedData> voxelBakedData;
  AssetRef<Material> material;
  AssetRef<MaterialPalette> palette;
  float objectScale = 1.f;
  PivotType pivotType = PivotType::Standard;
  bool shadowCasting = true;
  bool isCoverInBlack = false;
  bool notBuildOnStart = false;
  bool debug = false;
  // colliders and physics
  bool createCollider = true;
  bool useConvexCollider = false;
  bool isConcave = false;
  bool addVoxelCollider = false;
  float collisionScale = 1.f;
  bool startWithPhysics = false;
  float totalMass = 10.f;
  float drag = 0.f;
  float angularDrag = 0.05f;
  int constraints = 0;     // RigidbodyConstraints flags
  int interpolation = 1;   // RigidbodyInterpolation: None, Interpolate, Extrapolate
  int collisionMode = 0;   // CollisionDetectionMode: Discrete, Continuous, ...
  bool kinematicOnExplode = false;
  // mesh generation
  GenerationType generationType = GenerationType::Safe;
  int loadingTime = 1;
  bool use32BitInt = false;
  bool scheduleParallel = false;
  JobAllocator allocator = JobAllocator::Persistent;
  bool delayRecalculation = true;
  // destruction
  bool destructible = false;
  int destructScale = 1;  // values below 1 are raised to 1 (with a warning) when loaded
  float impactSizeScale = 1.f;
  int minSpace = 300;
  bool isGlass = false;
  bool badModel = false;
  AssetRef<Template> particle;
  DestructionGeneralSettings destructionGS;
  DestructionSoundSettings destructionSS;
  bool destroyWhenFullyDestroyed = true;
  bool destroyDestructionPercentage = false;
  // Authored reactions (scene data binds them to methods by name) as well as code listeners.
  AuthoredEvent<glm::vec3, float> onDestruction;
  AuthoredEvent<> onFullyDestructed;
  AuthoredEvent<glm::vec3, float, float> onDestructionPercentage;

  // ---- run-time state
  OptimizedVoxelData data;
  glm::ivec3 length{0};
  glm::ivec4 arrayLength{0};
  MeshRenderer* meshFiler = nullptr;  // on the "VoxelModel" child
  std::shared_ptr<Mesh> currentMesh;  // what meshFiler shows
  int initialVoxelCount = 0;
  int destroyCount = 0;
  int destructionCount = 0;
  float destructionPercentage = 0.f;
  bool activeRb = false;
  bool isDestroyed = false;
  bool pivotSet = false;
  Rigidbody* mainRb = nullptr;
  MeshCollider* mainCollider = nullptr;
  MeshCollider* subCollider = nullptr;
  Ref<Component> mainHybridRb;   // HybridRigidBody (support link)
  Ref<Component> breakCallback;  // BreakCallback (break-point watcher)
  RoutineHandle recalculationI;
  RoutineHandle separationI;
  std::unique_ptr<MeshBuilderParallel> parallelBuilder;
  std::unique_ptr<MeshBuilderParallel> safeBuilder;
  std::optional<std::vector<int>> startXBlocks, endXBlocks, startYBlocks, endYBlocks, startZBlocks, endZBlocks;
  // Counts for tools and tests: rebuilds started, loose cubes thrown.
  int rebuildCount = 0;
  int cubesThrown = 0;

  // ---- build pipeline
  void DrawVoxelFileBaked();
  void FinishModel();
  void ProcessPivot();
  void OnSettingUpdate();
  void OnHasCommand(std::function<void(VoxelObject*)> hasCommand);
  int GetVoxelCount() const;
  bool ReadyToWarmup() const { return !data.Blocks.empty(); }
  void WarmUp();
  void ForceJobDispose();
  GameObject* VoxelModel() const;  // the first child, once built

  // ---- mesh routine; keeps the started rebuild in recalculationI
  Routine CreateVoxelMesh(bool forceSafe);
  void StartRebuild();

  // ---- damage
  void OnGotExplosion(int baseStrength, float sqrRadius, const glm::vec3& from) override;
  void OnGotShot(float strength, const glm::vec3& point, const glm::vec3& normal, int impactSize) override;
  void OnVoxelCollision(const Collision& collision, float _collisionScale, int impactSize, float strengh) override;
  void OnMelting(const glm::vec3& point, float radius, float sizeScaleImpact) override;
  bool IsVoxelObject() const override { return true; }
  void JustDamaged(float strength, const glm::vec3& point, const glm::vec3& normal, int impactSize, float force);
  void ComputeCollision(float relativeVel, const glm::vec3& point, const glm::vec3& normal, bool overrideMax,
                        int impactSize, bool isChaos, float strengh);
  Routine CreateDestruction(float relativeVel, glm::vec3 point, glm::vec3 normal, int impactSize, bool isChaos,
                            float strengh, bool isLocalPoint);
  void MeltDown(const glm::vec3& point, float radius, float sizeScaleImpact);
  void FullDestroy(const glm::vec3& velocity);
  void FullDestroy() { FullDestroy(glm::vec3(0.f)); }
  void ForceDisappear();
  // Flat indices of the active cells around a grid-space point (block by block).
  std::vector<int> BetterPerformanceGetNearestVoxels(const glm::vec3& localPoint, int radius) const;
  // Separation and break points (VoxelSeparation, VoxelBreakPoints).
  void CheckSeprate();
  void CheckBreakPoint();

  // World point -> grid space of the mesh object, and a cell centre -> world.
  glm::vec3 WorldToGrid(const glm::vec3& world) const;
  glm::vec3 CellToWorld(glm::ivec3 cell) const;
  // Grid-space point of a hit moved half a cell along the hit's direction (world space unless
  // `localDirection`), into the cell the hit landed on.
  glm::vec3 HitCellPoint(const glm::vec3& localPoint, const glm::vec3& direction, bool localDirection) const;

 private:
  Routine RebuildAfter(RoutineHandle previous);
  void SendAnalytics(const std::string& name, const std::string& message = {});
  void ThrowCube(const ThrownCube& c);
  void ReportBroken(int count, const glm::vec3& point);
  bool BelowThresholds() const;
  // Render side.
  void AddRenderer(GameObject& model);
  void ApplyShadowSettings();
  void ShowMesh(const std::shared_ptr<Mesh>& mesh);
  glm::vec3 MeshBoundsPoint(bool minCorner) const;
  void MakeFallbackCube(const ThrownCube& c);
  void SpawnParticle(const glm::vec3& point, const glm::vec3& normal, const glm::vec4& color);
  // Mesh handed to the colliders (positions and indices of the mesh shown).
  void GiveMeshToColliders(bool mainToo);
  void ClearColliderMeshes();
  std::shared_ptr<Mesh> ToMesh(VoxelMesh&& m) const;
  static bool MeshEmpty(const Mesh& m);
  static const std::vector<glm::vec3>& MeshPositions(const Mesh& m);
  static const std::vector<std::uint32_t>& MeshIndices(const Mesh& m);
};

// Lets any body damage the voxel models it strikes.
class VoxelCollider : public Component {
 public:
  void Reflect(Fields& f) override;
  void OnCollisionEnter(const Collision& c) override;
  float collisionScale = 1.f;
  int impactSize = 1;
};

// Placed next to a VoxelObject: waits for its grid, then warms it up and removes itself.
class WarmUpObject : public Component {
 public:
  void Start() override;

 private:
  Routine Run();
};

// The voxel query on its own: active cells of `grid` in blocks of s x s x s around the centre
// cell whose every offset lies strictly inside radius r. Cost follows the sphere, not the grid.
void CalculateVoxelsJob(const OptimizedVoxelData& grid, glm::ivec3 nearest, int radius, int destructScale,
                        std::vector<int>& aroundPoints);
// The same query written the plain way: a copy of the whole grid per query. The yardstick.
void CalculateVoxelsCopyAll(const OptimizedVoxelData& grid, glm::ivec3 nearest, int radius, int destructScale,
                            std::vector<int>& aroundPoints);
// Cells found and cubes a hit would throw for them (one per s^3 list entries).
inline int CubesForList(int listLength, int destructScale) {
  int s3 = destructScale * destructScale * destructScale;
  return listLength <= 0 ? 0 : (listLength + s3 - 1) / s3;
}

}  // namespace rb
