// VoxelObject: build pipeline, mesh routine and damage (the physics side; the renderer side is
// in VoxelObjectRender.cpp).
#include "game/voxel/VoxelObject.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FrameTimes.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "game/common/GameLayers.h"
#include "game/common/SignalHub.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/VoxelSeparation.h"

namespace rb {

RB_METHOD(VoxelObject, FullDestroy);
RB_METHOD(VoxelObject, ForceDisappear);

RB_COMPONENT(VoxelObject);
RB_COMPONENT(VoxelCollider);
RB_COMPONENT(WarmUpObject);

// The unnamed pointer parameter carries no value; its type alone selects the overload. The list is
// built on the first call and lives until the program ends, so a returned reference stays valid.
const std::vector<std::string>& EnumNames(PivotType*) {
  static const std::vector<std::string> n{"Standard", "Center", "Min"};
  return n;
}
const std::vector<std::string>& EnumNames(GenerationType*) {
  static const std::vector<std::string> n{"Normal", "Safe", "Fast"};
  return n;
}

void DestructionGeneralSettings::Reflect(Fields& f) {
  f("minCollisionMag", minCollisionMag);
  f("physicsOnCollision", physicsOnCollision);
}

void DestructionSoundSettings::Reflect(Fields& f) {
  f("collisionClip", collisionClip, NameOf("sound"));
  f("soundVolumeScale", soundVolumeScale);
}

VoxelObject::VoxelObject() = default;
VoxelObject::~VoxelObject() = default;

void VoxelObject::Reflect(Fields& f) {
  f("voxelBakedData", voxelBakedData);
  f("material", material);
  f("palette", palette);
  f("objectScale", objectScale);
  f("pivotType", pivotType);
  f("shadowCasting", shadowCasting);
  f("isCoverInBlack", isCoverInBlack);
  f("notBuildOnStart", notBuildOnStart);
  f("debug", debug);
  f("createCollider", createCollider);
  f("useConvexCollider", useConvexCollider);
  f("isConcave", isConcave);
  f("addVoxelCollider", addVoxelCollider);
  f("collisionScale", collisionScale);
  f("startWithPhysics", startWithPhysics);
  f("totalMass", totalMass);
  f("drag", drag);
  f("angularDrag", angularDrag);
  f("constraints", constraints);
  f("interpolation", interpolation);
  f("collisionMode", collisionMode);
  f("kinematicOnExplode", kinematicOnExplode);
  f("generationType", generationType);
  f("loadingTime", loadingTime);
  f("use32BitInt", use32BitInt);
  f("scheduleParallel", scheduleParallel);
  f("allocator", allocator);
  f("delayRecalculation", delayRecalculation);
  f("destructible", destructible);
  f("destructScale", destructScale);
  f("impactSizeScale", impactSizeScale);
  f("minSpace", minSpace);
  f("isGlass", isGlass);
  f("badModel", badModel);
  f("particle", particle);
  f("destructionGS", destructionGS);
  f("destructionSS", destructionSS);
  f("destroyWhenFullyDestroyed", destroyWhenFullyDestroyed);
  f("destroyDestructionPercentage", destroyDestructionPercentage);
  f("onDestruction", onDestruction)("onFullyDestructed", onFullyDestructed);
  f("onDestructionPercentage", onDestructionPercentage);
  // Both corrections run on loading only, so writing the fields out leaves them as they are.
  // destructScale is also the step of the loops in FullDestroy, where 0 would repeat the same cell
  // without end.
  if (f.loading() && destructScale < 1) {
    // A block edge of 0 would never advance the query; a negative one has no meaning.
    Diagnostics::Report(f.file(), f.pointer() + "/destructScale", Log::Join(destructScale, " is below 1; using 1"));
    destructScale = 1;
  }
  // With 0 the mesh routine skips its frame wait and goes straight to GetVoxelObject, which then
  // blocks until the job is done.
  if (f.loading() && loadingTime < 0) loadingTime = 0;
}

// ---------------------------------------------------------------------------------------------
// Build pipeline

void VoxelObject::Start() {
  SignalHub::OnVoxelObjectStartBuild.Raise();
  // Both handlers are added before the notBuildOnStart exit, so an object that is not built here
  // still answers commands and setting changes. OnDestroy takes them off again, since the hub
  // would otherwise keep calling into a dead object.
  SignalHub::OnHasCommand.Add(this, &VoxelObject::OnHasCommand);
  SignalHub::OnSettingUpdate.Add(this, &VoxelObject::OnSettingUpdate);
  if (notBuildOnStart) return;
  destructionCount = 0;
  if (voxelBakedData) {
    DrawVoxelFileBaked();
  } else {
    Log::Error("No VoxelBakedData found on " + gameObject().name + "!");
  }
}

void VoxelObject::OnDestroy() {
  // Dropping the builder also ends a mesh routine that is waiting on it: the routine finds its
  // builder gone and leaves without touching the object further.
  ForceJobDispose();
  SignalHub::OnHasCommand.Remove(this, &VoxelObject::OnHasCommand);
  SignalHub::OnSettingUpdate.Remove(this, &VoxelObject::OnSettingUpdate);
}

void VoxelObject::OnApplicationQuit() { ForceJobDispose(); }


// Creates the child that shows the grid, then fills data from the baked asset and hands over to
// FinishModel. The child keeps a local scale of 1 and objectScale goes on the root, so one unit in
// the child's space is one cell whatever size the object has. WorldToGrid and CellToWorld rely on
// that.
void VoxelObject::DrawVoxelFileBaked() {
  GameObject* model = CreateObject("VoxelModel", &transform());
  Transform& mt = model->transform();
  mt.SetParent(&transform(), false);
  mt.SetLocalPosition({-0.5f, 0.5f, 0.5f});
  mt.SetLocalRotation(glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0)));
  mt.SetLocalScale(glm::vec3(1.f));
  mt.SetAsFirstSibling();

  AddRenderer(*model);

  transform().SetLocalScale(glm::vec3(objectScale));
  length = voxelBakedData->modelSize;
  const int n = length.x * length.y * length.z;
  // Derived from the full cell count: a 10 x 10 x 10 model has n = 1000 and gets (12000, 6000,
  // 12000, 12000).
  arrayLength = glm::ivec4(12 * n, 6 * n, 12 * n, 12 * n);
  data = voxelBakedData->GetVoxelData();
  // Every cell is overwritten, empty ones included, and alpha 255 makes them solid. This has to
  // come before the count below, so that the voxel total covers the whole box.
  if (isCoverInBlack)
    for (auto& c : data.Blocks) c.color = Color32{0, 0, 0, 255};
  initialVoxelCount = GetVoxelCount();
  // The room's progress counts what can be destroyed: an indestructible floor in the total would
  // hold the bar below 100% (at a fifth of the room, below 80%) however much is wrecked.
  if (destructible) VoxelGameLink::Current().AddTotalVoxel(initialVoxelCount);
  FinishModel();
}

namespace {
// A model that moves is thrown by blasts at speeds that carry it through the floor or a wall in
// one step; like the loose cubes it looks ahead along fast moves, whatever mode it was given.
CollisionDetectionMode MovingModelMode(int authored) {
  auto mode = static_cast<CollisionDetectionMode>(authored);
  // Only Discrete is raised to Continuous; any other authored mode passes through unchanged.
  return mode == CollisionDetectionMode::Discrete ? CollisionDetectionMode::Continuous : mode;
}
}  // namespace

// Attaches colliders, layers and the rigid body to the model child, then starts the first mesh
// build. It needs the child made by DrawVoxelFileBaked and a filled data, and does nothing when
// there is no child. The colliders stay without a shape here; CreateVoxelMesh supplies it once a
// mesh exists.
void VoxelObject::FinishModel() {
  if (debug) Log::Info("Creating Mesh...");
  GameObject* model = VoxelModel();
  if (!model) return;
  MeshCollider* made = nullptr;
  if (createCollider || startWithPhysics) {
    made = model->AddComponent<MeshCollider>();
    made->SetConvex(useConvexCollider);
    if (isConcave) {
      model->layer = layers::JustDestruct;
      GameObject* sub = CreateObject("SubCollider", &transform());
      auto* rb = sub->AddComponent<Rigidbody>();
      rb->SetKinematic(true);
      sub->layer = gameObject().layer;
      sub->transform().SetParent(&transform(), true);
      // The helper takes the model's world pose as it is before any pivot shift; ProcessPivot
      // lines it up again after moving the model.
      sub->transform().SetPositionAndRotation(model->transform().position(), model->transform().rotation());
      sub->transform().SetLocalScale(glm::vec3(1.f));
      subCollider = sub->AddComponent<MeshCollider>();
      subCollider->SetConvex(false);
    } else {
      model->layer = layers::RigidWithNonDestruct;
    }
  }
  initialVoxelCount = GetVoxelCount();
  if (addVoxelCollider) model->AddComponent<VoxelCollider>()->collisionScale = collisionScale;
  if (startWithPhysics) {
    mainCollider = made;
    // A moving body gets a convex collider here even if useConvexCollider is off, replacing the
    // value set above.
    if (mainCollider) mainCollider->SetConvex(true);
    mainRb = gameObject().GetComponent<Rigidbody>();
    if (!mainRb) mainRb = gameObject().AddComponent<Rigidbody>();
    mainRb->SetMass(totalMass);
    mainRb->SetDrag(drag);
    mainRb->SetAngularDrag(angularDrag);
    mainRb->SetInterpolation(static_cast<RigidbodyInterpolation>(interpolation));
    mainRb->SetCollisionDetectionMode(MovingModelMode(collisionMode));
    if (constraints != kFreezeNone) mainRb->SetConstraints(constraints);
    activeRb = true;
  } else {
    activeRb = false;
    mainCollider = made;
    // Without physics the root gets a fixed layer and the model takes it over, replacing the layer
    // chosen for it above.
    gameObject().layer = layers::RigidWithNonDestruct;
    if (mainCollider) mainCollider->gameObject().layer = gameObject().layer;
  }
  if (auto* h = GetComponent<HybridRigidBody>()) {
    // Binding comes after the branch above because that is where mainRb is assigned for an object
    // that starts with physics.
    h->OnBinding(mainRb, this);
    mainHybridRb = h;
  }
  // The first build passes true, so it shows the baked mesh whatever generationType says; even a
  // Normal object, which skips later rebuilds, gets its mesh this way.
  recalculationI = StartRoutine(CreateVoxelMesh(true));
  ++rebuildCount;
}

// Moves the model so that the chosen bounds point sits on the root's origin. With a local position
// of (-0.5, 0.5, 0.5) and a bounds point (4, 2, 6), the -90 degree turn about x makes that point
// (4, 6, -2). The first step gives (3.5, 6.5, -1.5), the second (-4, -6, 2), and the turned point
// plus that position is zero.
void VoxelObject::ProcessPivot() {
  if (pivotSet) return;
  // Set before the other exits, so the pivot is decided once, from the first mesh. Rebuilds after
  // damage must not shift the model, although the bounds of what is left have changed.
  pivotSet = true;
  if (pivotType == PivotType::Standard) return;
  GameObject* model = VoxelModel();
  if (!model || !currentMesh) return;
  Transform& mt = model->transform();
  mt.SetPosition(mt.TransformPoint(MeshBoundsPoint(pivotType == PivotType::Min)));
  mt.SetLocalPosition(-mt.localPosition() + glm::vec3(-0.5f, 0.5f, 0.5f));
  // The concave helper was placed on the model before the pivot moved it; it carries the same
  // mesh, so it must sit where the grid is shown.
  if (subCollider) subCollider->transform().SetPositionAndRotation(mt.position(), mt.rotation());
}

void VoxelObject::OnSettingUpdate() {
  if (VoxelModel()) ApplyShadowSettings();
}

void VoxelObject::OnHasCommand(std::function<void(VoxelObject*)> hasCommand) {
  if (hasCommand) hasCommand(this);
}

// Walks the whole grid on each call, so its cost grows with the volume of the model and not with
// the number of cells left.
int VoxelObject::GetVoxelCount() const {
  int n = 0;
  for (const auto& c : data.Blocks) n += c.Active() ? 1 : 0;
  return n;
}

// Runs the cell query once, discarding its result, and then a rebuild with the grid unchanged, so
// both paths have been exercised before the first real hit.
void VoxelObject::WarmUp() {
  (void)BetterPerformanceGetNearestVoxels(glm::vec3(0.f), 1);
  StartRebuild();
}

// Resetting the pointer is the signal a waiting CreateVoxelMesh looks for: after each frame it
// compares the member with the builder it started and stops when they differ. Calling this with no
// builder does nothing.
void VoxelObject::ForceJobDispose() {
  if (safeBuilder) {
    safeBuilder->Dispose();
    safeBuilder.reset();
  } else if (parallelBuilder) {
    parallelBuilder->Dispose();
    parallelBuilder.reset();
  }
}

void VoxelObject::StartRebuild() {
  // The handle is replaced by that of the newest request, so requests form a chain: a second one
  // waits for the first, a third for the second. IsRunning on recalculationI therefore speaks for
  // the last link.
  recalculationI = recalculationI.IsRunning() ? StartRoutine(RebuildAfter(recalculationI))
                                              : StartRoutine(CreateVoxelMesh(false));
  ++rebuildCount;
}

// One rebuild at a time: the builders are per object, so a new rebuild waits for the running one.
Routine VoxelObject::RebuildAfter(RoutineHandle previous) {
  // A named awaitable: this compiler destroys a capturing temporary inside co_await twice.
  Wait done = WaitWhile([previous] { return previous.IsRunning(); });
  co_await done;
  co_await CreateVoxelMesh(false);
}

void VoxelObject::SendAnalytics(const std::string& name, const std::string& message) {
  VoxelGameLink::Current().Analytics(name, message);
}

// ---------------------------------------------------------------------------------------------
// Mesh routine

void VoxelObject::GiveMeshToColliders(bool mainToo) {
  if (!currentMesh) return;
  const bool main = mainToo && mainCollider;
  const bool sub = isConcave && subCollider;
  if (!main && !sub) return;
  // The collision tree of a large model takes far longer to build than a frame: it is cooked on a
  // worker and swapped in at a later physics step. The collider gets the grid's surface merged
  // regardless of colour (the shown mesh splits every colour run into its own quads, which bodies
  // and loose cubes would then test one by one); the worker meshes a copy of the grid as it is now.
  // A model covered in black shows its baked silhouette over a grid filled solid: its collider
  // keeps to what is shown.
  MeshCollider::MeshSource source;
  if (isCoverInBlack) {
    // The lambda holds its own shared pointer, so the mesh stays alive for the worker even if a
    // rebuild replaces currentMesh in the meantime.
    std::shared_ptr<const Mesh> shown = currentMesh;
    source = [shown] {
      auto d = std::make_shared<MeshCollider::MeshData>();
      d->positions = MeshPositions(*shown);
      d->indices = MeshIndices(*shown);
      return std::shared_ptr<const MeshCollider::MeshData>(std::move(d));
    };
  } else {
    auto grid = std::make_shared<const OptimizedVoxelData>(data);
    source = [grid] {
      CollisionSurface surface = BuildCollisionSurface(*grid);
      auto d = std::make_shared<MeshCollider::MeshData>();
      d->positions = std::move(surface.positions);
      d->indices = std::move(surface.indices);
      return std::shared_ptr<const MeshCollider::MeshData>(std::move(d));
    };
  }
  if (main) mainCollider->SetMeshAsync(source);
  if (sub) subCollider->SetMeshAsync(source);
}

void VoxelObject::ClearColliderMeshes() {
  if (!createCollider) return;
  if (mainCollider) mainCollider->SetMesh({}, {});
  if (isConcave && subCollider) subCollider->SetMesh({}, {});
}

// Gets a mesh in one of four ways: none for Normal, the baked one while the asset is held, or one
// built from the grid by safeBuilder or parallelBuilder. It then shows the mesh and passes it to
// the colliders. Failures while obtaining the mesh end in FullDestroy, except when a builder was
// released from outside, in which case the routine just leaves.
Routine VoxelObject::CreateVoxelMesh(bool forceSafe) {
  // The grid is copied after this wait, so cells removed earlier in the same frame are already
  // missing from the mesh being built.
  co_await WaitEndOfFrame();
  const bool safe = forceSafe || generationType == GenerationType::Safe;
  const bool normal = !forceSafe && generationType == GenerationType::Normal;
  std::shared_ptr<Mesh> mesh;
  bool fastPath = false;
  // Times the collection of the finished mesh into the frame's meshing phase (never across a wait).
  std::optional<PhaseTimer> collecting;

  // mesh stays null on this path, so the display step below is skipped and the routine goes
  // straight to the build-done signal.
  if (normal) {
    // The authored choice for models whose look should stay as baked: hits change the grid only.
  } else if (safe) {
    if (voxelBakedData) {
      collecting.emplace(FramePhase::Meshing);
      try {
        VoxelMesh baked = voxelBakedData->safeMesh.GetMesh();
        if (isCoverInBlack) {
          for (auto& c : baked.colors) c = glm::vec4(0, 0, 0, 1);
        } else {
          // Letting go of the asset sends the next safe rebuild to the builder branch, which
          // meshes the damaged grid. A model covered in black keeps the asset, so its safe
          // rebuilds show the same baked silhouette again.
          voxelBakedData = {};
        }
        mesh = ToMesh(std::move(baked));
      } catch (const std::exception& e) {
        Log::Error("baked mesh of ", gameObject().name, " is unusable: ", e.what());
        FullDestroy();
        SendAnalytics("Crash_on_Safe_bake");
        co_return;
      }
    } else {
      safeBuilder = std::make_unique<MeshBuilderParallel>();
      // Kept for comparison only and not dereferenced: during the wait the builder may be deleted
      // through ForceJobDispose, which leaves this pointer dangling.
      MeshBuilderParallel* mine = safeBuilder.get();
      safeBuilder->StartMeshDrawing(data, arrayLength, allocator, scheduleParallel);
      // Always the full wait, however soon the worker is done: the new mesh (and the collider
      // made from it) must appear at the same frame in every replay.
      for (int frames = 0; frames < loadingTime && safeBuilder.get() == mine; ++frames) co_await NextFrame();
      if (safeBuilder.get() != mine) co_return;  // released from outside: the object is going away
      collecting.emplace(FramePhase::Meshing);
      std::optional<VoxelMesh> built = safeBuilder->GetVoxelObject(use32BitInt);
      safeBuilder->Dispose();
      safeBuilder.reset();
      if (built) mesh = ToMesh(std::move(*built));
      if (!mesh) {
        FullDestroy();
        SendAnalytics("Crash_on_Safe");
        co_return;
      }
    }
  } else {
    fastPath = true;
    try {
      parallelBuilder = std::make_unique<MeshBuilderParallel>();
      parallelBuilder->StartMeshDrawing(data, arrayLength, allocator, scheduleParallel);
    } catch (const std::exception&) {
      parallelBuilder.reset();
      FullDestroy();
      SendAnalytics("Build_Mesh_exception");
      Log::Error("Build Mesh exception");
      co_return;
    }
    MeshBuilderParallel* mine = parallelBuilder.get();
    for (int frames = 0; frames < loadingTime && parallelBuilder.get() == mine; ++frames) co_await NextFrame();  // as above
    if (parallelBuilder.get() != mine) {
      SendAnalytics("Build_Mesh_exception");
      Log::Error("Build Mesh exception");
      co_return;
    }
    collecting.emplace(FramePhase::Meshing);
    std::optional<VoxelMesh> built;
    try {
      built = parallelBuilder->GetVoxelObject(use32BitInt);
    } catch (const std::exception&) {
      FullDestroy();
      SendAnalytics("Get_Mesh_exception");
      Log::Error("Get Mesh exception");
      co_return;
    }
    if (!built) {
      FullDestroy();
      SendAnalytics("Mesh_null");
      Log::Error("Mesh null");
      co_return;
    }
    const VoxelMesh& m = *built;
    // Checks the layout BuildMesh promises: whole triangles, and one colour and one uv per vertex.
    // Ten quads give 60 indices and 40 each of positions, colours and uvs. A mesh with no quads
    // passes too and is handled below as a fully destroyed model.
    if (m.indices.size() % 3 != 0 || m.colors.size() != m.positions.size() || m.uvs.size() != m.positions.size()) {
      FullDestroy();
      SendAnalytics("Mesh_prop_null");
      Log::Error("Mesh prop null");
      co_return;
    }
    parallelBuilder->Dispose();
    parallelBuilder.reset();
    mesh = ToMesh(std::move(*built));
  }

  if (mesh) {
    try {
      // No faces means no solid cell is left. The object is then either removed or kept as an
      // empty shell that takes no more shots or collisions. The build-done signal is not raised in
      // this case.
      if (MeshEmpty(*mesh)) {
        onFullyDestructed.Raise();
        ForceJobDispose();
        if (destroyWhenFullyDestroyed) {
          if (!gameObject().IsDestroying()) Destroy(&gameObject());
        } else {
          destructible = false;
          ShowMesh(nullptr);
          ClearColliderMeshes();
        }
        co_return;
      }
      // The order matters: ProcessPivot and GiveMeshToColliders both return early without a
      // currentMesh, and the pivot must be settled before the colliders receive the new shape.
      ShowMesh(mesh);
      ProcessPivot();
      // The safe path always refreshes the main collider; the fast path does so only with
      // createCollider. The concave helper is refreshed in both cases.
      GiveMeshToColliders(!fastPath || createCollider);
      if (debug)
        Log::Info("Finished Building Mesh: verts ", MeshPositions(*mesh).size(), ", triangles ",
                  MeshIndices(*mesh).size(), ", uvs ", MeshPositions(*mesh).size(), ", color ",
                  MeshPositions(*mesh).size());
    } catch (const std::exception& e) {
      // A failure here destroys an object on the safe path. On the fast path it is logged, the
      // object stays, and the routine still raises the build-done signal.
      if (!fastPath) {
        FullDestroy();
        SendAnalytics("Crash_on_Safe");
        co_return;
      }
      SendAnalytics("CreateVoxelMesh_null", e.what());
      Log::Error(e.what());
    }
  }
  SignalHub::OnVoxelObjectBuildDone.Raise();
}

// ---------------------------------------------------------------------------------------------
// Damage

glm::vec3 VoxelObject::WorldToGrid(const glm::vec3& world) const {
  GameObject* model = VoxelModel();
  return model ? model->transform().InverseTransformPoint(world) : world;
}

glm::vec3 VoxelObject::HitCellPoint(const glm::vec3& localPoint, const glm::vec3& direction, bool localDirection) const {
  // A hit lies on the face between a surface cell and the empty one in front of it, so plain
  // rounding picks either of the two; when it picks the empty one, a small impact removes
  // nothing, and held fire on one spot repeats that shot for ever. Half a cell along the shot
  // puts the point inside the surface cell whatever side of the face it was computed on.
  glm::vec3 d = direction;
  if (!localDirection)
    if (GameObject* model = VoxelModel()) d = model->transform().InverseTransformVector(direction);
  // Dividing by the length makes the step half a cell however long the direction is. A hit at x =
  // 4.5 with direction (4, 0, 0) moves by 4 * 0.5 / 4 to 5.0 and picks cell 5, where rounding 4.5
  // to even would pick the empty cell 4. A zero direction leaves the point alone.
  const float len = glm::length(d);
  return len > 1e-6f ? localPoint + d * (0.5f / len) : localPoint;
}

glm::vec3 VoxelObject::CellToWorld(glm::ivec3 cell) const {
  GameObject* model = VoxelModel();
  return model ? model->transform().TransformPoint(glm::vec3(cell)) : glm::vec3(cell);
}

// Returns flat indices into data.Blocks, which the callers use without a range check. Their order
// matters as well: CreateDestruction throws one cube per run of destructScale cubed entries.
std::vector<int> VoxelObject::BetterPerformanceGetNearestVoxels(const glm::vec3& localPoint, int radius) const {
  glm::ivec3 nearest(RoundHalfEven(localPoint.x), RoundHalfEven(localPoint.y), RoundHalfEven(localPoint.z));
  std::vector<int> out;
  CalculateVoxelsJob(data, nearest, radius, destructScale, out);
  return out;
}

void VoxelObject::OnGotShot(float strength, const glm::vec3& point, const glm::vec3& normal, int impactSize) {
  if (destructible) ComputeCollision(strength, point, normal, false, impactSize, false, 1.f);
}

void VoxelObject::OnVoxelCollision(const Collision& collision, float _collisionScale, int impactSize, float strengh) {
  if (!destructible) return;
  float relativeVel = glm::length(collision.relativeVelocity) * _collisionScale;
  glm::vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts[0].point;
  // The direction is opposite to the relative velocity and is not normalised, so cube speed grows
  // with the square of the impact speed. A relative velocity of (0, -11, 0) gives (0, 0.5, 0);
  // with a scale and strength of 1, CreateDestruction throws cubes at 0.5 * 11 * 3 = 16.5 upward.
  ComputeCollision(relativeVel, point, collision.relativeVelocity / -22.f, false, impactSize, false, strengh);
}

void VoxelObject::OnMelting(const glm::vec3& point, float radius, float sizeScaleImpact) {
  MeltDown(point, radius, sizeScaleImpact);
}

// Goes straight to CreateDestruction without the minimum-speed test of ComputeCollision, so even a
// weak strength removes cells.
void VoxelObject::JustDamaged(float strength, const glm::vec3& point, const glm::vec3& normal, int impactSize,
                              float force) {
  try {
    StartRoutine(CreateDestruction(strength, point, normal, impactSize, false, force, false));
  } catch (const std::exception& e) {
    Log::Error("hit on ", gameObject().name, " could not start: ", e.what());
  }
}

void VoxelObject::ComputeCollision(float relativeVel, const glm::vec3& point, const glm::vec3& normal,
                                   bool /*overrideMax*/, int impactSize, bool isChaos, float strengh) {
  // Written as a negated greater-than so that a NaN speed is turned away as well; a speed equal to
  // the minimum does not count either.
  if (!(relativeVel > destructionGS.minCollisionMag)) return;
  try {
    StartRoutine(CreateDestruction(relativeVel, point, normal, impactSize, isChaos, strengh, false));
  } catch (const std::exception& e) {
    Log::Error("hit on ", gameObject().name, " could not start: ", e.what());
  }
}

// Decides when the rest of the object should go at once. Fewer than 150 cells is always enough;
// otherwise the rest must be under minSpace and under 15 percent. With 2000 cells and 1750
// destroyed, 250 remain (12.5 percent): true for a minSpace of 300, false for 200.
bool VoxelObject::BelowThresholds() const {
  const int remaining = initialVoxelCount - destroyCount;
  if (remaining < 150) return true;
  return remaining < minSpace && initialVoxelCount > 0 && double(remaining) / initialVoxelCount < 0.15;
}

void VoxelObject::ReportBroken(int count, const glm::vec3& point) {
  VoxelGameLink& game = VoxelGameLink::Current();
  game.OnVoxelBreak(count);
  game.CreateRewardAtPosition(point);
  game.AddDestroyedVoxel(count);
  // The cast gives null for an unset reference or another type, and the notification is then
  // skipped.
  if (auto* h = dynamic_cast<HybridRigidBody*>(mainHybridRb.Get())) h->OnVoxelDamaged(count);
  if (badModel) CheckSeprate();
  if (breakCallback) CheckBreakPoint();
}

void VoxelObject::CheckSeprate() {
  VoxelSeparation::CheckSeprate(*this);
}

void VoxelObject::CheckBreakPoint() {
  VoxelBreakPoints::CheckBreakPoint(*this);
}

// Handles one hit: cells are taken out of the grid and cubes thrown before the first wait, while
// the mesh follows later through StartRebuild. The vectors are passed by value because the routine
// can outlive the caller's variables once it has been suspended.
Routine VoxelObject::CreateDestruction(float relativeVel, glm::vec3 point, glm::vec3 normal, int impactSize,
                                       bool isChaos, float strengh, bool isLocalPoint) {
  // An object that never got a grid (no model) has nothing to lose: without this it would fall
  // under the remaining-voxel threshold at once and vanish.
  if (data.Blocks.empty()) co_return;
  if (impactSizeScale > 3.f) {
    Log::Error("Impact size scale is too high at " + gameObject().name);
    FullDestroy(normal * relativeVel);
    co_return;
  }
  if (isGlass) {
    FullDestroy(normal * relativeVel);
    co_return;
  }
  // Counts the hits still being processed; the check near the end uses it to let one rebuild serve
  // several of them.
  ++destructionCount;
  const auto& clips = destructionSS.collisionClip;
  if (!clips.empty())
    VoxelGameLink::Current().PlayOneOf(clips, point, std::clamp(relativeVel / destructionSS.soundVolumeScale, 0.1f, 2.f));
  const glm::vec3 localPoint = HitCellPoint(isLocalPoint ? point : WorldToGrid(point), normal, isLocalPoint);
  int removed = 0;
  glm::vec4 hitColor(1, 0, 1, 1);
  const int radius = RoundHalfEven(double(impactSizeScale) * double(impactSize));
  const std::vector<int> list = BetterPerformanceGetNearestVoxels(localPoint, radius);

  const int s = std::max(destructScale, 1);
  const int s3 = s * s * s;
  const float cubeSize = transform().lossyScale().x * float(s) * (isChaos ? 1.1f : 1.f);
  const glm::vec3 cubeVelocity = normal * relativeVel * 3.f * strengh;
  const std::uint32_t burst = NewCubeBurst();
  for (std::size_t p = 0; p < list.size(); ++p) {
    OptimizedVoxel& c = data.Blocks[std::size_t(list[p])];
    if (!c.Active()) continue;
    ++destroyCount;
    hitColor = ToColorF(c.color);
    ++removed;
    // One cube stands for a block of destructScale cubed list entries and is as wide as that
    // block: with a scale of 2, entries 0, 8, 16 and so on each throw a cube two cells wide. The
    // position in the list decides, not the number removed, so an inactive cell at such a position
    // throws none.
    if (p % std::size_t(s3) == 0) {
      ThrownCube cube;
      cube.position = CellToWorld(VoxelIndex::To3D(list[p], data.Size.x, data.Size.y));
      cube.size = cubeSize;
      cube.velocity = cubeVelocity;
      cube.color = c.color;
      cube.burst = burst;
      ThrowCube(cube);
    }
    // Cleared last, since the cube and the particle colour are read from this cell above.
    c = OptimizedVoxel{};
  }

  // Reported before the threshold check because FullDestroy adds only the cells not yet in
  // destroyCount; this hit's share would otherwise go unreported.
  ReportBroken(int(list.size()), point);
  if (BelowThresholds()) {
    FullDestroy(cubeVelocity);
    co_return;
  }
  if (delayRecalculation) co_await NextFrame();
  if (particle && removed > 0) SpawnParticle(point, normal, hitColor);
  if (destroyDestructionPercentage) {
    // Uses a fresh count of the grid: 750 of 1000 cells left gives 0.25. A model that began with
    // no cells counts as fully destroyed, which also avoids a division by zero.
    destructionPercentage = initialVoxelCount > 0 ? 1.f - float(GetVoxelCount()) / float(initialVoxelCount) : 1.f;
    onDestructionPercentage.Raise(point, relativeVel, destructionPercentage);
  } else {
    onDestruction.Raise(point, relativeVel);
  }
  // The first hit can turn a static model into a moving one, and activeRb keeps this from
  // happening twice. The body goes on the model child here, whereas startWithPhysics puts it on
  // the root.
  if (!activeRb && destructionGS.physicsOnCollision) {
    activeRb = true;
    if (mainCollider) mainCollider->SetConvex(true);
    if (GameObject* model = VoxelModel()) {
      auto* rb = model->GetComponent<Rigidbody>();
      if (!rb) rb = model->AddComponent<Rigidbody>();
      rb->SetMass(totalMass);
      rb->SetDrag(drag);
      rb->SetAngularDrag(angularDrag);
      if (constraints != kFreezeNone) rb->SetConstraints(constraints);
      rb->SetInterpolation(static_cast<RigidbodyInterpolation>(interpolation));
      rb->SetCollisionDetectionMode(MovingModelMode(collisionMode));
      mainRb = rb;
    }
  }
  // Of overlapping hits only the one that finds itself alone goes on. With delayRecalculation,
  // hits A and B in one frame raise the count to 2; A resumes, lowers it to 1 and leaves, then B
  // sees 1 and rebuilds. The grid already lacks the cells of both, so one mesh covers them.
  if (destructionCount != 1) {
    --destructionCount;
    co_return;
  }
  if (recalculationI.IsRunning()) {
    // A named awaitable: this compiler destroys a capturing temporary inside co_await twice.
    RoutineHandle running = recalculationI;
    Wait untilBuilt = WaitWhile([running] { return running.IsRunning(); });
    co_await untilBuilt;
  }
  StartRebuild();
  --destructionCount;
}

// Turns a blast into an ordinary hit at the point of the object nearest to it, or destroys what is
// left if little remains. Without a registered collider the point is halfway between the blast and
// the object's origin. An exception on the way destroys the object.
void VoxelObject::OnGotExplosion(int baseStrength, float sqrRadius, const glm::vec3& from) {
  try {
    glm::vec3 point = mainCollider && mainCollider->registered ? mainCollider->ClosestPointOnBounds(from)
                                                                : (from + transform().position()) * 0.5f;
    if (!destructible || data.Blocks.empty()) return;
    glm::vec3 d = from - point;
    float dist = glm::length(d);
    const int remaining = initialVoxelCount - destroyCount;
    // A quarter of the squared radius is the square of half the radius, so with sqrRadius 16 a
    // blast closer than 2 units finishes a small remainder. Farther away, less than a fifth of the
    // cells must be left.
    if (remaining < 2 * minSpace &&
        (dist * dist < sqrRadius * 0.25f || (initialVoxelCount > 0 && double(remaining) / initialVoxelCount < 0.2))) {
      glm::vec3 dir = dist > 0.00001f ? d / dist : glm::vec3(0.f);
      FullDestroy(dir * float(-baseStrength) * 4.f);
      return;
    }
    // The size shrinks with distance: sqrRadius 16, distance 1 and impactSizeScale 1.5 give (4 -
    // 1) * 1.5 = 4.5, which rounds to the even 4.
    const int size = RoundHalfEven((double(std::sqrt(sqrRadius)) - double(dist)) * double(impactSizeScale));
    // A blast inside the collider's bounds can coincide with the nearest point and has no
    // direction. One is drawn at random instead; rejecting points outside the unit ball keeps all
    // directions equally likely, and rejecting tiny ones keeps the normalisation well defined.
    if (glm::dot(d, d) < 1e-10f) {
      do {
        d = glm::vec3(Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f));
      } while (glm::dot(d, d) < 1e-4f || glm::dot(d, d) > 1.f);
      d = glm::normalize(d);
    }
    // d points toward the blast, so the factor -4 turns the push away from it with a fixed length
    // of 4. Distance affects the size of the hit, not this vector.
    glm::vec3 n = glm::length(d) > 0.00001f ? glm::normalize(d) * -4.f : glm::vec3(0.f);
    ComputeCollision(float(baseStrength), point, n, false, size, true, 1.f);
    if (startWithPhysics && mainRb && !(kinematicOnExplode && mainRb->isKinematic())) {
      // A body that is kinematic is released here so the velocity can move it, unless
      // kinematicOnExplode tells it to stay put.
      mainRb->SetKinematic(false);
      mainRb->SetVelocity(n * 3.f);
    }
  } catch (const std::exception& e) {
    Log::Error("explosion on ", gameObject().name, " failed: ", e.what());
    FullDestroy();
  }
}

// Removes cells without throwing cubes or playing a sound, and starts the rebuild directly instead
// of going through CreateDestruction.
void VoxelObject::MeltDown(const glm::vec3& point, float radius, float sizeScaleImpact) {
  const float k = sizeScaleImpact;
  const glm::vec3 localPoint = WorldToGrid(point);
  // sizeScaleImpact blends between ignoring impactSizeScale (0) and applying it in full (1). With
  // impactSizeScale 3, a blend of 0.5 and radius 4, the factor is 1 - 0.5 + 1.5 = 2 and the result
  // is 8 cells.
  const int r = RoundHalfEven(double(1.f - k + impactSizeScale * k) * double(radius));
  const std::vector<int> list = BetterPerformanceGetNearestVoxels(localPoint, r);
  if (list.empty()) return;
  for (int idx : list) data.Blocks[std::size_t(idx)].color.a = 0;
  destroyCount += int(list.size());
  ReportBroken(int(list.size()), point);
  if (BelowThresholds()) {
    FullDestroy();
    return;
  }
  if (recalculationI.IsRunning()) {
    // A running build works on a copy of the grid from before the melt, so it is dropped rather
    // than awaited. The routine is stopped first; otherwise it could wake, find its builder gone
    // and report a failed build.
    recalculationI.Stop();
    ForceJobDispose();
  }
  StartRebuild();
}

std::uint32_t NewCubeBurst() {
  static std::uint32_t next = 0;
  // After 4294967295 the counter wraps to 0 and is stepped on to 1. It is a plain static, so calls
  // must come from one thread.
  if (++next == 0) ++next;  // 0 means "no burst"
  return next;
}

// Breaks everything that is left into cubes and removes the object. Later calls return at once,
// but isDestroyed is set only after the cubes are thrown and the rest is counted, so a call that
// fails before that point can be repeated.
void VoxelObject::FullDestroy(const glm::vec3& velocity) {
  if (isDestroyed) return;
  try {
    const std::uint32_t burst = NewCubeBurst();
    const int s = std::max(destructScale, 1);
    const float cubeSize = transform().lossyScale().x * float(s);
    const glm::ivec3 g = data.Size;
    if (!data.Blocks.empty())
      for (int x = 0; x < g.x; x += s)
        for (int y = 0; y < g.y; y += s)
          for (int z = 0; z < g.z; z += s) {
            const OptimizedVoxel& c = data.Blocks[std::size_t(VoxelIndex::To1D(x, y, z, g))];
            if (!isGlass && !c.Active()) continue;
            ThrownCube cube;
            cube.position = CellToWorld({x, y, z});
            cube.size = cubeSize;
            cube.velocity = velocity;
            cube.color = c.color;
            cube.burst = burst;
            if (isGlass) {
              cube.glass = true;
              cube.vanish = Random::Range(0, 2) == 0;
            }
            ThrowCube(cube);
          }
    // A support destroyed whole has given way: the pieces resting on it get its shock, as they
    // would had it broken (a shade whose pole shatters falls instead of hanging where it was).
    if (auto* h = GetComponent<HybridRigidBody>()) h->GiveWay();
    Destroy(&gameObject());
    // Only the cells that earlier hits did not report, so the progress total does not count them
    // twice.
    const int broken = initialVoxelCount - destroyCount;
    VoxelGameLink::Current().OnVoxelBreak(broken);
    VoxelGameLink::Current().AddDestroyedVoxel(broken);
    isDestroyed = true;
    // Raised only while the baked asset is still held; the first successful build releases it
    // unless the model is covered in black.
    if (voxelBakedData) SignalHub::OnCompletelyDestroy.Raise(voxelBakedData.get());
  } catch (const std::exception& e) {
    Log::Error("full destruction of ", gameObject().name, " failed: ", e.what());
    SendAnalytics("Full_destroy_exception");
  }
}

// Removes the object without cubes, sound or a break event. The cells left are still added to the
// destroyed total, so the progress can be completed.
void VoxelObject::ForceDisappear() {
  Destroy(&gameObject());
  if (isDestroyed) return;  // the rest was counted already
  isDestroyed = true;
  VoxelGameLink::Current().AddDestroyedVoxel(initialVoxelCount - destroyCount);
}

void MakeFallbackCubeBody(GameObject& obj, const glm::vec3& velocity) {
  obj.AddComponent<BoxCollider>();
  obj.AddComponent<Rigidbody>()->SetVelocity(velocity);
}

void VoxelObject::ThrowCube(const ThrownCube& c) {
  // Counted before a thrower is looked up, so the number includes fallback cubes.
  ++cubesThrown;
  if (CubeThrower* thrower = CubeThrower::Current()) {
    thrower->ThrowCube(*this, c);
    return;
  }
  MakeFallbackCube(c);
}

// ---------------------------------------------------------------------------------------------
// VoxelCollider and WarmUpObject

void VoxelCollider::Reflect(Fields& f) {
  f("collisionScale", collisionScale);
  f("impactSize", impactSize);
}

void VoxelCollider::OnCollisionEnter(const Collision& c) {
  if (!c.gameObject) return;
  // The search goes up through the parents because colliders sit on the model child while the
  // VoxelObject is on the root.
  if (auto* vo = c.gameObject->GetComponentInParent<VoxelObject>()) vo->OnVoxelCollision(c, collisionScale, impactSize, 1.f);
}

void WarmUpObject::Start() { StartRoutine(Run()); }

Routine WarmUpObject::Run() {
  Ref<VoxelObject> vo = GetComponent<VoxelObject>();
  if (!vo) {
    Diagnostics::Report(*this, "", "has no VoxelObject next to it");
    co_return;
  }
  // A named awaitable: this compiler destroys a capturing temporary inside co_await twice.
  Wait ready = WaitUntil([vo] { return !vo || vo->ReadyToWarmup(); });
  co_await ready;
  if (vo) vo->WarmUp();
  // Removes this component alone; the object it sits on stays.
  Destroy(this);
}

// ---------------------------------------------------------------------------------------------
// What the model is connected to

namespace {
VoxelGameLink g_defaultLink;
VoxelGameLink* g_link = nullptr;
CubeThrower* g_thrower = nullptr;
}  // namespace

// Always returns a usable link, falling back to the default one, so callers need no null check.
// CubeThrower::Current can return null and must be checked.
VoxelGameLink& VoxelGameLink::Current() { return g_link ? *g_link : g_defaultLink; }
// Stores a bare pointer without taking ownership: whoever installs a link must keep it alive until
// another one, or null, is installed.
void VoxelGameLink::Install(VoxelGameLink* link) { g_link = link; }

void VoxelGameLink::Analytics(const std::string& name, const std::string& message) {
  if (message.empty())
    Log::Info("analytics event ", name);
  else
    Log::Info("analytics event ", name, " Message=", message);
}

CubeThrower* CubeThrower::Current() { return g_thrower; }
void CubeThrower::Install(CubeThrower* thrower) { g_thrower = thrower; }

RB_FRESH_START(VoxelGameLink) {
  // With both pointers cleared, nothing installed earlier is used again: calls go to the default
  // link, and cubes take the fallback path until a thrower is installed.
  VoxelGameLink::Install(nullptr);
  CubeThrower::Install(nullptr);
}

}  // namespace rb
