#pragma once
// The ring of loose physical cubes that knocked-out voxels become. Cubes are made when the pool
// starts (and when the quality settings grow it), never during play: every request takes the
// oldest cube of the ring, wherever it is, and moves it to the back. The ring is shared by the
// whole program (one pool per room). Cubes are drawn in a few instanced draw calls by the pool
// object, each with its material's colour.
//
// A pool size below 1 is raised to 1 (with a warning): a room with a pool always has a cube to
// give. With no pool in the scene, Get() returns null.
#include <deque>
#include <memory>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "game/voxel/VoxelObject.h"  // CubeThrower, ThrownCube

namespace rb {

class CubeInstanceRenderer;
class Material;
class Rigidbody;
class Template;

class VoxelPooledObject : public Component {
 public:
  // Extra downward pull for falling cubes (mass-independent acceleration).
  static inline const glm::vec3 DOWN{0.f, -105.f, 0.f};

  void Reflect(Fields& f) override;

  Ref<Rigidbody> body;                 // authored ("self"); found on the object when unset
  std::shared_ptr<Material> material;  // look of this cube; null draws white
  bool castShadows = true;

  Rigidbody* Body();
  // Makes the cube fly: activates it, sets scale, place (no rotation), velocity and material.
  // `burst`: cubes thrown by one hit share it and pass through each other until thrown again;
  // they still hit everything else, cubes of other hits included (0: collides with every cube).
  // (A time limit would only move the cost: when it ran out, the cubes of a blast lying heaped
  // together would all start pushing each other apart in the same step.)
  void Throw(const glm::vec3& position, float size, const glm::vec3& velocity, std::shared_ptr<Material> mat,
             std::uint32_t burst = 0);
  // Deactivates the cube after `seconds` of game time unless it is thrown again first.
  void VanishAfter(float seconds);

 private:
  Routine Vanish(float seconds);
  RoutineHandle vanish_;
};

// The ring of loose cubes. While it lives it is the voxel models' cube thrower.
class VoxelPool : public Component, public CubeThrower {
 public:
  void Reflect(Fields& f) override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  AssetRef<Template> voxelObject;  // the cube that is copied
  int poolSize = 250;
  bool voxelShadowEnable = true;
  // A cube whose centre falls below this height has left the room (thrown out through an opening,
  // or through a wall too fast to be stopped) and is put away at the end of the frame, inactive in
  // the ring, instead of falling for ever. Rooms with a floor that removes what falls through
  // catch them sooner.
  float lostBelowY = -100.f;
  int lostCubes = 0;  // put away so far
  // At most this share of the ring is thrown in one frame; further knocked-out voxels of that
  // frame go without a loose cube. A big blast asks for many times the ring in a few frames:
  // without a cap each of its frames takes the whole ring back, the cubes it threw itself a moment
  // before included, and what is left lying is only the blast's last frame, flung from whatever it
  // reached last (a nuke's, far out through the walls it broke). With the cap the ring keeps the
  // cubes of the last few frames, those that came down on the floor among them.
  float throwsPerFrameShare = 0.25f;

  // The oldest cube, moved to the back of the ring; null when the ring is empty.
  static VoxelPooledObject* Get();
  // Get() for a knocked-out voxel: null once this frame has thrown its share of the ring.
  static VoxelPooledObject* GetForThrow();
  // Deactivates the cube, gives its body the minimum solver iterations and queues it.
  static void Return(VoxelPooledObject* cube);
  // Falling cubes (vertical speed below -0.4) get DOWN as an acceleration for the next step.
  static void UpdateGravity();
  static std::size_t Count() { return pool_.size(); }
  // Front to back, for inspection.
  static const std::deque<Ref<VoxelPooledObject>>& Queue() { return pool_; }

  // Forgets the ring, the cube template and the active pool (a new game).
  static void ResetGlobals();

  // A knocked-out cube flies as the oldest cube of the ring, in its model's palette colour.
  void ThrowCube(VoxelObject& from, const ThrownCube& cube) override;

  // Follows the quality settings: pool size and cube shadows.
  void OnSettingUpdate();

  // Draw calls' worth of cubes last frame (opaque and glass, with and without shadows).
  int drawnCubes = 0;

 private:
  VoxelPooledObject* MakeCube();
  void ApplyShadows();
  static int ClampSize(int n);

  static inline std::deque<Ref<VoxelPooledObject>> pool_;
  static inline std::shared_ptr<Template> template_;
  static inline VoxelPool* active_ = nullptr;
  static inline std::int64_t throwFrame_ = -1;
  static inline std::size_t thrownThisFrame_ = 0;

  CubeInstanceRenderer* batches_[4] = {};  // [glass][shadows]
};

}  // namespace rb
