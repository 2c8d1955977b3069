#pragma once
// Queries into the physics world, layer names and the collision matrix. Every query takes a layer
// mask (bit i = layer i) and a trigger option, and writes into caller-owned buffers.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Asset.h"

namespace rb {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

enum class QueryTriggers { UseGlobal, Ignore, Collide };

// Every layer except "Ignore Raycast" (layer 2): what a query tests when given no mask.
constexpr int kDefaultRaycastLayers = ~(1 << 2);
constexpr int kAllLayers = ~0;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider is attached to, if any
  GameObject* gameObject = nullptr;  // the collider's object
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
  Transform* transform() const;
};

// Names of the 32 layers and which pairs collide; loaded from assets/physics/layers.json.
//   { "type": "PhysicsLayers", "names": ["Default", ...32 entries, "" = unused],
//     "ignore": [["LayerA", "LayerB"], ...], "notes": [...] }   pairs listed in "ignore" never collide.
class PhysicsLayers : public Asset {
 public:
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> ignore;
  std::vector<std::string> notes;  // what each game layer is for
  void Reflect(Fields& f) override;
  void OnLoaded() override;
  // Makes these names and this matrix the current ones.
  void Apply() const;
};

class LayerMask {
 public:
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  // Mask of the named layers; unknown names are logged and skipped.
  static int GetMask(std::initializer_list<std::string_view> names);
};

class Physics {
 public:
  static inline glm::vec3 gravity{0.f, -9.81f, 0.f};
  // Solver iterations given to bodies created afterwards. Each island of touching or jointed
  // bodies is solved with the largest count among its own bodies. Bullet has no separate
  // velocity passes: the velocity count is kept for the game but does not change the solve.
  static inline int defaultSolverIterations = 10;
  static inline int defaultSolverVelocityIterations = 1;
  // What QueryTriggers::UseGlobal means.
  static inline bool queriesHitTriggers = true;
  // MeshCollider::SetMeshAsync cooks on the calling thread instead of a worker. The swap comes
  // at the same physics step either way (see cookLandingSteps).
  static inline bool cookOnCallingThread = false;
  // A mesh handed to SetMeshAsync collides from the start of this many-th physics step after the
  // request (1: the next step), never sooner and never later: that step waits for the worker if
  // it is not done. A replay so never depends on how fast the workers were.
  static inline int cookLandingSteps = 2;

  // Back to a fresh run of the program: default gravity, solver iterations and trigger queries,
  // and the collision matrix reloaded from the layer asset on its next use.
  static void ResetSettings();

  // Loads the layer asset (path under assets/) and applies it; throws AssetError.
  static void LoadLayers(const std::string& path = "physics/layers.json");
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);

  // Nearest hit along a ray (direction need not be unit length).
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      int layerMask = kDefaultRaycastLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  static bool Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit,
                       int layerMask = kDefaultRaycastLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  // Every collider along the ray, at most cap, one hit per collider; returns the number written.
  // The hits are NOT sorted: they come in the order the broadphase reports them.
  static int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* buf,
                        int cap, int layerMask = kDefaultRaycastLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  // Sweeps a sphere; the nearest hit. Colliders already overlapping the start sphere may be missed
  // (use an overlap query for those).
  static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                         RaycastHit& hit, int layerMask = kDefaultRaycastLayers,
                         QueryTriggers q = QueryTriggers::UseGlobal);
  // Sweeps a box; every collider hit, at most cap (not sorted); returns the number written.
  static int BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                        const glm::quat& orientation, float maxDistance, RaycastHit* buf, int cap,
                        int layerMask = kDefaultRaycastLayers, QueryTriggers q = QueryTriggers::UseGlobal);
  // Colliders touching the shape, each once, at most cap; returns the number written (never more
  // than cap). `found`, when given, receives how many there were in all.
  static int OverlapSphere(const glm::vec3& center, float radius, Collider** buf, int cap,
                           int layerMask = kAllLayers, QueryTriggers q = QueryTriggers::UseGlobal, int* found = nullptr);
  static int OverlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius, Collider** buf, int cap,
                            int layerMask = kAllLayers, QueryTriggers q = QueryTriggers::UseGlobal, int* found = nullptr);
  static int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, Collider** buf, int cap,
                        const glm::quat& orientation = glm::quat(1.f, 0.f, 0.f, 0.f), int layerMask = kAllLayers,
                        QueryTriggers q = QueryTriggers::UseGlobal, int* found = nullptr);
};

}  // namespace rb
