/*
 * Routes what the voxel models, the global data and the spawners ask for to the room scene, the
 * destruction counters, the sound manager, analytics, the quality switches and the shop. GameLinks
 * puts the addresses of its own members into the subsystems' global slots when it is built and
 * takes them out when it is destroyed. Calls for the room or for sound look up the current
 * instance at that moment and do nothing when there is none.
 */
#include "game/root/GameLinks.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/common/QualitySettings.h"
#include "game/economy/ShopData.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/settings/GlobalData.h"
#include "game/settings/SoundManager.h"
#include "game/voxel/VoxelPool.h"

namespace rb {

void GameVoxelLink::AddTotalVoxel(int voxels) { DestructProgress::TotalVoxel += voxels; }

void GameVoxelLink::OnVoxelBreak(int voxels) {
  if (GameplayScene* g = GameplayScene::Instance()) g->OnVoxelBreak(voxels);
}

void GameVoxelLink::CreateRewardAtPosition(const glm::vec3& point) {
  if (GameplayScene* g = GameplayScene::Instance()) g->CreateRewardAtPosition(point);
}

void GameVoxelLink::AddDestroyedVoxel(int voxels) { DestructProgress::Destruct(voxels); }

void GameVoxelLink::PlayOneOf(const std::vector<std::string>& names, const glm::vec3& point, float volume) {
  // Leaving here keeps the index below valid, and an empty list takes no number from the random
  // sequence.
  if (names.empty()) return;
  const std::string& name = names[std::size_t(Random::Range(0, int(names.size())))];
  if (SoundManager* s = SoundManager::instance()) s->Play(name, "Game", true, point, true, volume);
}

void GameVoxelLink::Analytics(const std::string& name, const std::string& message) {
  if (message.empty())
    ServiceManager::TryLog(name);
  else
    ServiceManager::TryLog(name, "Message", message);
}

bool GameVoxelLink::ObjectShadowEnable() { return QualitySettings::ObjectShadowEnable; }

bool GameVoxelLink::ObjectReceiveShadowEnable() { return QualitySettings::ObjectReceiveShadowEnable; }

void GameStartupSteps::InitShopState(GlobalData& data) {
  // A scene built without a build list (the asset checker) skips the room index check.
  const int scenes = Engine::Exists() ? Engine::Get().scenes().sceneCountInBuildSettings() : 0;
  if (ShopData* shop = data.shopData.get()) shop->InitState(scenes > 0 ? scenes : -1);
  else Log::Error("GlobalData: shopData is not set; every weapon and room is free to use");
}

bool ProductObjectLocks::IsLocked(const Template& object) const { return ShopItemDataForObject::IsLocked(&object); }

GameLinks::GameLinks() {
  // The slots hold plain addresses of these members, so this object must stay where it is while
  // they are installed.
  VoxelGameLink::Install(&voxels_);
  ObjectLocks::Install(&locks_);
  GlobalData::SetStartup(&startup_);
  GameplayScene::SetPresenter(&rooms_);
  gravity_ = GameplayScene::OnLooseGravityStep.Connect([] { VoxelPool::UpdateGravity(); });
}

GameLinks::~GameLinks() {
  // A slot is cleared if it still points at this object's member; a link that something else has
  // installed since then stays in place.
  if (&VoxelGameLink::Current() == &voxels_) VoxelGameLink::Install(nullptr);
  if (&GlobalData::Startup() == &startup_) GlobalData::SetStartup(nullptr);
  if (&GameplayScene::Presenter() == &rooms_) GameplayScene::SetPresenter(nullptr);
  if (&ObjectLocks::Current() == &locks_) ObjectLocks::Install(nullptr);
}

}  // namespace rb
