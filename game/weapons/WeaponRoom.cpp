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
  Pool* BulletFxPool() override { return scene->bulletFXPool.get(); }
  Pool* LazerFxPool() override { return scene->lazerFXPool.get(); }
  Camera* MainCamera() override {
    Camera* c = scene->mainCamera.Get();
    return c ? c : Camera::main();
  }
  Component* Host() override { return scene; }
};
}  // namespace

// The host is checked before g_current is handed out, because that raw pointer does not notice
// when its room is destroyed.
WeaponRoom* WeaponRoom::Current() {
  Component* host = g_currentHost.Get();
  if (host && !host->IsDestroying()) return g_current;
  GameplayScene* scene = GameplayScene::Instance();
  if (!scene || scene->IsDestroying()) return nullptr;
  // One adapter serves every call and is aimed at the scene found this time, so an earlier result
  // follows the latest scene too. Ask for the room again instead of keeping the pointer.
  static GameplaySceneRoom adapter;
  adapter.scene = scene;
  return &adapter;
}

void WeaponRoom::BecomeCurrent() {
  g_current = this;
  g_currentHost = Ref<Component>(Host());
}

// A room that has already been replaced changes nothing: if A starts, then B, and A is destroyed,
// B stays current.
void WeaponRoom::LeaveCurrent() {
  if (g_current != this) return;
  g_current = nullptr;
  g_currentHost.Reset();
}

RB_COMPONENT(WeaponRoomStandIn);

WeaponRoomStandIn::WeaponRoomStandIn() = default;
WeaponRoomStandIn::~WeaponRoomStandIn() = default;

void WeaponRoomStandIn::Reflect(Fields& f) {
  f("bulletFXTemplate", bulletFXTemplate);
  f("lazerFXTemplate", lazerFXTemplate);
  f("sfxSource", sfxSource);
  f("isViewMode", isViewMode);
}

void WeaponRoomStandIn::Awake() {
  // Pools hand their objects out in rotation: at most 40 tracers exist and the newest shot
  // reuses the oldest one; one laser beam is reused by every laser shot.
  if (bulletFXTemplate) {
    bulletPool_ = std::make_unique<Pool>();
    bulletPool_->Init(*bulletFXTemplate, 40, 20, true, true);
  }
  if (lazerFXTemplate) {
    lazerPool_ = std::make_unique<Pool>();
    lazerPool_->Init(*lazerFXTemplate, 1, 20, true, true);
  }
  BecomeCurrent();
}

void WeaponRoomStandIn::OnDestroy() { LeaveCurrent(); }

void WeaponRoomStandIn::PlaySfx(const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  // Recorded before the source is looked up, so a room without an sfxSource still lists its clips.
  // Null clips are not listed.
  playedSfx.push_back(clip->name());
  if (AudioSource* s = sfxSource.Get()) s->PlayOneShot(clip);
}

void WeaponRoomStandIn::StopSfx() {
  ++stopSfxCount;
  if (AudioSource* s = sfxSource.Get()) s->Stop();
}

// Null when no template was authored, since Awake then creates no pool.
Pool* WeaponRoomStandIn::BulletFxPool() { return bulletPool_.get(); }
Pool* WeaponRoomStandIn::LazerFxPool() { return lazerPool_.get(); }
Camera* WeaponRoomStandIn::MainCamera() { return Camera::main(); }

}  // namespace rb
