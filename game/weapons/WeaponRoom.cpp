#include "game/weapons/WeaponRoom.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "game/common/Pool.h"
#include "game/gameflow/GameplayScene.h"

namespace rb {

namespace {
// Keeps nothing alive by itself, so Current returns it only after g_currentHost has shown that the
// component still exists.
WeaponRoom* g_current = nullptr;
Ref<Component> g_currentHost;  // reads null once the room's component is gone
}  // namespace

namespace {
// The room controller as the weapons see it.
class GameplaySceneRoom : public WeaponRoom {
 public:
  GameplayScene* scene = nullptr;
  bool IsViewMode() const override { return scene->isViewMode; }
  void PlaySfx(const std::shared_ptr<AudioClip>& clip) override { scene->PlaySfx(clip); }
  void StopSfx() override { scene->StopSfx(); }
  Pool* EffectPool(std::string_view name) override { return scene->fxPools.Get(name); }
  Camera* MainCamera() override {
    Camera* c = scene->mainCamera.Get();
    return c ? c : Camera::main();
  }
  Component* Host() override { return scene; }
};
}  // namespace

WeaponRoom* WeaponRoom::Current() {
  Component* host = g_currentHost.Get();
  if (host && !host->IsDestroying()) return g_current;
  GameplayScene* scene = GameplayScene::Instance();
  if (!scene || scene->IsDestroying()) return nullptr;
  // One shared adapter, pointed at the present controller on each call that gets here, so a
  // pointer kept by a caller follows the latest scene.
  static GameplaySceneRoom adapter;
  adapter.scene = scene;
  return &adapter;
}

void WeaponRoom::BecomeCurrent() {
  g_current = this;
  g_currentHost = Ref<Component>(Host());
}

void WeaponRoom::LeaveCurrent() {
  // A newer room may have taken over already, and an older one that leaves later must not clear
  // it.
  if (g_current != this) return;
  g_current = nullptr;
  g_currentHost.Reset();
}

RB_COMPONENT(WeaponRoomStandIn);

WeaponRoomStandIn::WeaponRoomStandIn() = default;
WeaponRoomStandIn::~WeaponRoomStandIn() = default;

void WeaponRoomStandIn::Reflect(Fields& f) {
  f("effectPools", effectPools);
  f("sfxSource", sfxSource);
  f("isViewMode", isViewMode);
}

void WeaponRoomStandIn::Awake() {
  pools_.Make(effectPools, *this, "effectPools");
  BecomeCurrent();
}

void WeaponRoomStandIn::OnDestroy() { LeaveCurrent(); }

void WeaponRoomStandIn::PlaySfx(const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  // Recorded before the source is looked up, so a room without one still shows what was requested.
  playedSfx.push_back(clip->name());
  if (AudioSource* s = sfxSource.Get()) s->PlayOneShot(clip);
}

void WeaponRoomStandIn::StopSfx() {
  ++stopSfxCount;
  if (AudioSource* s = sfxSource.Get()) s->Stop();
}

Camera* WeaponRoomStandIn::MainCamera() { return Camera::main(); }

}  // namespace rb
