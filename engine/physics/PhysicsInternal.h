#pragma once
// Private to engine/physics: the Bullet side of bodies, shapes and joints. Include only from
// engine/physics .cpp files.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Bullet's headers do not build clean under our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#pragma GCC diagnostic pop

#include "engine/core/Object.h"
#include "engine/jobs/Jobs.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace rb {

// A mesh collider's shape built ahead of time (see CookCollisionMesh). Bullet points into `mesh`,
// so the two travel together.
class CookedCollisionMesh {
 public:
  std::shared_ptr<const MeshCollider::MeshData> mesh;  // cleaned of bad triangles
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  std::unique_ptr<btCollisionShape> shape;  // unscaled BVH (concave), hull for `scale`, or empty
  bool convex = false;
  bool concave = false;  // shape is a btBvhTriangleMeshShape
  glm::vec3 scale{1.f};
  std::size_t extraIndices = 0;  // indices past the last whole triangle
  std::size_t badTriangles = 0;
};

// One replacement on its way to a collider. Only the main thread reads or writes `owner`; the
// job writes `result`, which is read once `job` has completed.
struct MeshCollider::PendingCook {
  MeshCollider* owner = nullptr;  // null once superseded or destroyed
  JobHandle job;                  // empty when cooked on the calling thread
  std::shared_ptr<CookedCollisionMesh> result;
  std::uint64_t landStep = 0;     // the world step whose start swaps it in (waiting for the job)
};

}  // namespace rb

namespace rb::physics_detail {

// Builds the mesh shape pieces of `data` (already valid) into `out`.
void BuildMeshShape(const MeshCollider::MeshData* data, bool convex, const glm::vec3& scale,
                    CookedCollisionMesh& out);

// Points farther apart than this are not touching.
constexpr float kContactSlopDistance = 0.01f;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// The Bullet shape of one collider, built for the collider's world scale.
struct ShapeRec {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> inner;  // a scaled mesh wraps the unscaled BVH shape
  std::unique_ptr<btTriangleIndexVertexArray> triangles;
  std::shared_ptr<const MeshCollider::MeshData> mesh;  // kept alive while Bullet points into it
  std::shared_ptr<const MeshCollider::MeshData> builtMesh;
  glm::vec3 builtScale{0.f};
  bool dirty = true;
  bool concave = false;
};

// Kinematic bodies report their pose through a motion state so Bullet derives their velocity.
struct KinematicState : btMotionState {
  btTransform pose;
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
};

// One object in the Bullet world: a Rigidbody with its colliders, or one static collider.
struct BodyRec {
  std::uint64_t id = 0;
  Rigidbody* body = nullptr;        // null for a static collider
  Collider* staticCollider = nullptr;
  Rigidbody* rider = nullptr;       // the body a trigger collider moves with
  std::vector<Collider*> colliders;  // compound child order
  std::vector<std::uint64_t> colliderVersions;
  std::unique_ptr<btCollisionObject> object;  // btRigidBody for bodies
  std::unique_ptr<btCompoundShape> compound;
  KinematicState motion;
  std::uint64_t version = 0;  // transform version last synced
  int layer = 0;
  int layerUnion = 0;  // layers of all its colliders (the broadphase and queries prefilter on it)
  std::uint64_t layerSig = 0;  // the colliders' layers in order: a change re-filters the pairs
  bool inWorld = false;
  bool dirty = true;
  bool trigger = false;
  bool hasMove = false;
  bool warnedConcave = false;
  bool moved = false;  // a static object that has been moved stays awake
  int triggerRiders = 0;  // trigger colliders attached to this body (each its own object)
  glm::vec3 movePos{0.f};
  glm::quat moveRot{1.f, 0.f, 0.f, 0.f};
  glm::vec3 preStepVelocity{0.f};
  glm::vec3 linVel{0.f}, angVel{0.f};  // velocities set while the body was not built
  // Interpolation: the poses after the last two steps (prev, then cur). `blended` is set while
  // the transform shows a pose between (or past) them rather than cur.
  glm::vec3 prevPos{0.f}, curPos{0.f};
  glm::quat prevRot{1.f, 0.f, 0.f, 0.f}, curRot{1.f, 0.f, 0.f, 0.f};
  bool poseValid = false;
  bool blended = false;
  bool moveDriven = false;  // a kinematic body's last step came from MovePosition/MoveRotation
  // The contact callbacks some component of its colliders' objects (or its body's) may hear,
  // valid while listenStamp matches (see Contacts.cpp); a change of colliders invalidates it.
  std::uint64_t listenStamp = ~0ull;
  std::uint8_t listenMask = 0;
  int slot = -1;                        // index in the world's list
  btRigidBody* rigid() const { return static_cast<btRigidBody*>(object.get()); }
  Transform& transform() const { return body ? body->transform() : staticCollider->transform(); }
  Collider* ColliderAt(int childIndex) const;
};

struct JointRec {
  std::unique_ptr<btTypedConstraint> constraint;
  btRigidBody* a = nullptr;
  btRigidBody* b = nullptr;
  bool dirty = true;
  float springForce = 0.f;  // a spring joint's force in the last step (it breaks above breakForce)
};

// One solver run of a step: its iteration count and how many bodies it moved.
struct SolvedBatch {
  int iterations = 0;
  int bodies = 0;
};

class World {
 public:
  World();
  ~World();

  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddBody(Rigidbody* b);
  void RemoveBody(Rigidbody* b);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);
  void MarkDirty(BodyRec* r);
  void Step(float dt);
  // Shows interpolated bodies between (or past) their last two poses; alpha is Time::fixedAlpha.
  void Interpolate(float alpha);
  // A collider's object (or an ancestor) changed parent: join the body now above it.
  void Reparented(Collider* c);
  // Builds whatever changed since the last step (queries call it so fresh objects are found).
  void Sync();
  void EnsureBuilt(BodyRec* r);
  void RebuildBody(BodyRec* r);
  void BuildShape(Collider* c, const glm::vec3& scale);
  void Relink(BodyRec* r);  // removes and re-adds (layer or kind change)
  void UpdateDamping(Rigidbody* b);
  void ApplyBodyProps(BodyRec* r);
  bool Collides(int layerA, int layerB) const;

  // Mesh replacements cooking on workers: kept here until their job ends, swapped into their
  // collider at the start of the first step after (or at once by CompleteCooks).
  void AddCook(std::shared_ptr<MeshCollider::PendingCook> cook);
  void ApplyCooks(bool wait);
  int pendingCookCount() const { return static_cast<int>(cooks_.size()); }
  std::uint64_t stepCount() const { return stepCount_; }

  btDiscreteDynamicsWorld* dynamics() { return world_.get(); }
  // The solver runs of the last step, in order (islands are solved with their bodies' counts).
  const std::vector<SolvedBatch>& lastSolvedBatches() const;
  int objectCount() const { return static_cast<int>(recs_.size()); }
  int contactPairCount() const { return static_cast<int>(pairs_.size()); }

  // Query filtering for a candidate object: does the collider at child index pass?
  static Collider* Resolve(const btCollisionObject* o, int childIndex);
  static bool Accept(Collider* c, int mask, bool hitTriggers);

 private:
  void PushPoses();
  void WriteBack();
  void BuildJoints();
  void CheckJoints();
  // Removes the joint's constraint, tells its object's components (OnJointBreak) and destroys it.
  void BreakJoint(const Ref<Joint>& joint);
  void SpringForces();
  void SettlePose(BodyRec* r, const glm::vec3& p, const glm::quat& q);
  void RecordPose(BodyRec* r, const glm::vec3& p, const glm::quat& q);
  void Contacts();
  void RemoveFromWorld(BodyRec* r);
  void WakeAround(btCollisionObject* o);
  void AddToWorld(BodyRec* r);
  void Insert(BodyRec* r);
  void Erase(BodyRec* r);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::vector<BodyRec*> recs_;  // in insertion order (deterministic)
  std::vector<BodyRec*> dirty_;
  std::unordered_map<BodyRec*, std::unique_ptr<BodyRec>> owned_;  // static colliders' objects
  std::uint32_t matrixVersion_ = 0;
  std::vector<Joint*> joints_;
  std::uint64_t nextId_ = 1;
  std::vector<char> scratch_;

  // A collider pair in touch that some component may hear about (pairs nobody hears are not
  // kept at all).
  struct PairState {
    Ref<Collider> a, b;
    bool trigger = false;
    std::uint64_t frame = 0;  // the last step it was seen touching
    int event = -1;           // its event of that step, if one is delivered
  };
  struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
      return std::hash<std::uint64_t>()(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
    }
  };
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, PairState, PairHash> pairs_;
  void InstallCook(MeshCollider* m, CookedCollisionMesh& cooked);
  std::vector<std::shared_ptr<MeshCollider::PendingCook>> cooks_;
  // Shapes replaced by a cook, freed once the bodies that used them have been rebuilt.
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes_;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> retiredTriangles_;
  std::vector<std::shared_ptr<const MeshCollider::MeshData>> retiredMeshes_;
  std::uint64_t stepCount_ = 0;
  // Objects added to or taken out of the Bullet world, or contact points dropped: each can end
  // a contact without a step of the narrowphase (see Contacts).
  std::uint64_t worldEdits_ = 0;
  // What the last walk over the manifolds saw: the listeners' stamp and worldEdits_ then.
  bool contactsWalked_ = false;
  std::uint64_t contactsStamp_ = 0, contactsEdits_ = 0;
};

World* CurrentWorld();

}  // namespace rb::physics_detail
