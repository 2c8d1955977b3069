/*
 * Keeps loose voxel cubes in one shared queue and reuses them, so a hit moves existing bodies
 * instead of creating new ones. A throw takes the front cube, places it and gives it velocity and
 * material, while the cube itself goes to the back of the queue. The queue, cube template, active
 * pool and per-frame throw count are static, while the four draw batches belong to each pool
 * component. Start must run first, since it fills the queue and installs the pool as the cube
 * thrower. Each LateUpdate rebuilds the batches from the active cubes.
 */
#include "game/voxel/VoxelPool.h"

#include <algorithm>
#include <unordered_map>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/common/QualitySettings.h"
#include "game/common/SignalHub.h"
#include "game/voxel/MaterialPalette.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

RB_FRESH_START(VoxelPool) {
  VoxelPool::ResetGlobals();
}

// ---- VoxelPooledObject ------------------------------------------------------------------------

void VoxelPooledObject::Reflect(Fields& f) { f("body", body)("castShadows", castShadows); }

// Looks the body up on first use and keeps it. The result may be null, so callers test it.
Rigidbody* VoxelPooledObject::Body() {
  if (!body) body = GetComponent<Rigidbody>();
  return body.Get();
}

void VoxelPooledObject::Throw(const glm::vec3& position, float size, const glm::vec3& velocity,
                              std::shared_ptr<Material> mat, std::uint32_t burst) {
  // A reused cube may still have a vanish timer from its previous throw, which would switch it off
  // in the middle of the new flight.
  vanish_.Stop();
  Transform& t = transform();
  t.SetLocalScale(glm::vec3(size));
  t.SetPositionAndRotation(position, glm::quat(1.f, 0.f, 0.f, 0.f));
  gameObject().SetActive(true);
  if (Rigidbody* b = Body()) {
    b->SetVelocity(velocity);
    b->SetPassThroughGroup(burst);
    b->IgnoreUntilReshaped(nullptr);
  }
  material = std::move(mat);
}

// Replaces a running timer. Nothing starts on an inactive cube, so this has to come after Throw,
// which activates the cube and stops its timer.
void VoxelPooledObject::VanishAfter(float seconds) {
  vanish_.Stop();
  if (isActiveAndEnabled()) vanish_ = StartRoutine(Vanish(seconds));
}

Routine VoxelPooledObject::Vanish(float seconds) {
  co_await WaitSeconds(seconds);
  // The cube is only switched off. It keeps its place in the queue for a later throw.
  gameObject().SetActive(false);
}

RB_COMPONENT(VoxelPooledObject);

// ---- VoxelPool --------------------------------------------------------------------------------

namespace {

// Materials for cubes of models without a palette, one per colour.
const std::shared_ptr<Material>& PlainMaterial(Color32 c) {
  static std::unordered_map<std::uint32_t, std::shared_ptr<Material>> cache;
  // Packs red, green and blue into one number: (1, 2, 3) gives 1 + 512 + 196608 = 197121. Alpha is
  // left out because the material is made opaque anyway.
  std::uint32_t key = std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16;
  auto& m = cache[key];
  if (!m) m = Material::Make(glm::vec4(glm::vec3(ToColorF(c)), 1.f));
  return m;
}

void ThrowPoolCube(VoxelObject& vo, const ThrownCube& c) {
  VoxelPooledObject* cube = VoxelPool::GetForThrow();
  // With the frame's budget used up or no live cube left, this cube is simply not thrown.
  if (!cube) return;
  MaterialPalette* palette = vo.palette.get();
  std::shared_ptr<Material> mat;
  static const std::shared_ptr<Material> plainGlass = Material::Make(glm::vec4(0.8f, 0.9f, 1.f, 0.35f));
  if (c.glass) mat = palette ? palette->GetTransparentMaterial() : plainGlass;
  else mat = palette ? palette->GetMaterial(c.color) : PlainMaterial(c.color);
  cube->Throw(c.position, c.size, c.velocity, std::move(mat), c.burst);
  // The cube starts inside its model, whose collision shape still holds the cell it came from
  // until the rebuilt mesh lands: it passes through that shape until then.
  if (Rigidbody* b = cube->Body()) {
    if (vo.mainCollider) b->IgnoreUntilReshaped(vo.mainCollider);
    if (vo.subCollider) b->IgnoreUntilReshaped(vo.subCollider);
  }
  if (c.glass && c.vanish) cube->VanishAfter(2.f);
}

}  // namespace

void VoxelPool::Reflect(Fields& f) {
  f("voxelObject", voxelObject)("poolSize", poolSize)("voxelShadowEnable", voxelShadowEnable)("lostBelowY", lostBelowY);
}

int VoxelPool::ClampSize(int n) {
  if (n >= 1) return n;
  Log::Warning("VoxelPool: a pool size of ", n, " is raised to 1");
  return 1;
}

void VoxelPool::Start() {
  // The quality settings replace whatever size and shadow flag were loaded with the component.
  poolSize = ClampSize(QualitySettings::VoxelPoolSize);
  voxelShadowEnable = QualitySettings::VoxelShadowEnable;
  template_ = voxelObject.ptr;
  if (!template_) Log::Error("VoxelPool on ", gameObject().name, ": no cube template (voxelObject) is set");

  for (int glass = 0; glass < 2; ++glass)
    for (int shadows = 0; shadows < 2; ++shadows) {
      auto* r = gameObject().AddComponent<CubeInstanceRenderer>();
      r->worldSpace = true;
      r->castShadows = shadows != 0;
      auto mat = Material::Make(glm::vec4(1.f));
      mat->transparent = glass != 0;
      r->material = std::move(mat);
      // Index is glass * 2 + shadows: 0 opaque, 1 opaque with shadows, 2 glass, 3 glass with
      // shadows. LateUpdate picks batches by the same formula, so the two must change together.
      batches_[glass * 2 + shadows] = r;
    }

  pool_.clear();
  active_ = this;
  if (template_)
    for (int i = 0; i < poolSize; ++i)
      if (VoxelPooledObject* c = MakeCube()) Return(c);
  SignalHub::OnSettingUpdate.Add(this, &VoxelPool::OnSettingUpdate);
  CubeThrower::Install(this);
}

void VoxelPool::ThrowCube(VoxelObject& from, const ThrownCube& cube) { ThrowPoolCube(from, cube); }

void VoxelPool::OnDestroy() {
  SignalHub::OnSettingUpdate.Remove(this, &VoxelPool::OnSettingUpdate);
  // If another pool has started since, active_ already points to it, and this one must leave the
  // shared pointers alone.
  if (active_ == this) {
    active_ = nullptr;
    if (CubeThrower::Current() == this) CubeThrower::Install(nullptr);
  }
}

void VoxelPool::ResetGlobals() {
  pool_.clear();
  throwFrame_ = -1;
  thrownThisFrame_ = 0;
  template_.reset();
  active_ = nullptr;
}

VoxelPooledObject* VoxelPool::MakeCube() {
  GameObject* obj = Instantiate(*template_, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  if (!obj) return nullptr;
  auto* cube = obj->GetComponent<VoxelPooledObject>();
  // A template without the component still yields a usable cube, with an error logged for each one
  // made.
  if (!cube) {
    Log::Error("VoxelPool: the cube template ", template_->assetPath, " has no VoxelPooledObject");
    cube = obj->AddComponent<VoxelPooledObject>();
  }
  cube->castShadows = voxelShadowEnable;
  return cube;
}

// Rotates the queue: from A, B, C it returns A and leaves B, C, A. The cube thrown longest ago is
// therefore reused first, even if still in flight. Dead entries are dropped on the way, so the
// loop ends, with null when no live cube remains.
VoxelPooledObject* VoxelPool::Get() {
  while (!pool_.empty()) {
    Ref<VoxelPooledObject> c = pool_.front();
    pool_.pop_front();
    if (!c || c->IsDestroying()) continue;  // gone with its scene
    pool_.push_back(c);
    return c.Get();
  }
  return nullptr;
}

VoxelPooledObject* VoxelPool::GetForThrow() {
  if (Time::frameCount != throwFrame_) {
    throwFrame_ = Time::frameCount;
    thrownThisFrame_ = 0;
  }
  const float share = active_ ? active_->throwsPerFrameShare : 1.f;
  // The share of the queue is rounded down but never below one. With 200 cubes and a share of 0.25
  // a frame may throw 50; with 3 cubes, 0.75 becomes 0 and is raised to 1.
  const auto budget = std::max<std::size_t>(1, static_cast<std::size_t>(double(share) * double(pool_.size())));
  if (thrownThisFrame_ >= budget) return nullptr;
  VoxelPooledObject* c = Get();
  if (c) ++thrownThisFrame_;
  return c;
}

// Meant for newly made cubes. Get leaves its cube in the queue, so returning that one as well
// would list it twice.
void VoxelPool::Return(VoxelPooledObject* cube) {
  if (!cube) return;
  cube->gameObject().SetActive(false);
  if (Rigidbody* b = cube->Body()) {
    // Single solver iterations trade contact accuracy for speed, which matters with many small
    // bodies.
    b->SetSolverIterations(1);
    b->SetSolverVelocityIterations(1);
  }
  pool_.push_back(cube);
}

void VoxelPool::UpdateGravity() {
  for (auto& ref : pool_) {
    VoxelPooledObject* c = ref.Get();
    if (!c || !c->gameObject().activeInHierarchy()) continue;
    Rigidbody* b = c->Body();
    // Only cubes already falling faster than 0.4 get the extra pull; resting and rising ones are
    // left alone. As an acceleration it acts the same whatever the cube's mass.
    if (b && b->velocity().y < -0.4f) b->AddForce(VoxelPooledObject::DOWN, ForceMode::Acceleration);
  }
}

void VoxelPool::OnSettingUpdate() {
  const int n = ClampSize(QualitySettings::VoxelPoolSize);
  if (n < poolSize) {
    // Shrinking removes cubes from the front, those due for reuse next, whether or not they are
    // still visible.
    while (static_cast<int>(pool_.size()) > n) {
      Ref<VoxelPooledObject> c = pool_.front();
      pool_.pop_front();
      if (c) Destroy(&c->gameObject());
    }
  } else if (n > poolSize && template_) {
    while (static_cast<int>(pool_.size()) < n) {
      VoxelPooledObject* c = MakeCube();
      // The queue would not grow after a failed creation, so going on would loop forever.
      if (!c) break;
      Return(c);
    }
  }
  poolSize = n;
  // Runs after the resize because cubes made above still took the old flag; ApplyShadows then
  // corrects them along with the rest.
  if (QualitySettings::VoxelShadowEnable != voxelShadowEnable) {
    voxelShadowEnable = QualitySettings::VoxelShadowEnable;
    ApplyShadows();
  }
}

void VoxelPool::ApplyShadows() {
  for (auto& ref : pool_)
    if (VoxelPooledObject* c = ref.Get()) c->castShadows = voxelShadowEnable;
}

void VoxelPool::LateUpdate() {
  for (auto* b : batches_)
    if (b) b->Clear();
  drawnCubes = 0;
  for (auto& ref : pool_) {
    VoxelPooledObject* c = ref.Get();
    if (!c || !c->gameObject().activeInHierarchy()) continue;
    const glm::mat4& world = c->transform().localToWorldMatrix();
    // Column 3 of the matrix holds the world position. With a limit of -20, a cube at -20.5 is
    // switched off but stays queued for reuse.
    if (world[3].y < lostBelowY) {
      // Fallen out of the room: it would fall, awake and simulated, for the rest of the room.
      c->gameObject().SetActive(false);
      ++lostCubes;
      continue;
    }
    const Material* m = c->material.get();
    const bool glass = m && m->transparent;
    CubeInstanceRenderer* b = batches_[(glass ? 2 : 0) + (c->castShadows ? 1 : 0)];
    if (!b) continue;
    // Colour is passed per cube, so cubes of many colours share one white batch material. A cube
    // without a material is drawn opaque and white.
    b->Add(world, m ? m->color : glm::vec4(1.f));
    ++drawnCubes;
  }
}

RB_COMPONENT(VoxelPool);

}  // namespace rb
