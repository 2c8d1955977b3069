/*
 * Fills the voxel models' hook table with small functions that pass counts, positions, sounds and
 * log entries on to the room, the progress counters and the services. The room and the sound
 * manager are looked up at each call, so the hooks follow a change of room without being set
 * again, and a call that finds neither is dropped.
 */
#include "game/gameflow/GameHooks.h"

#include "game/common/QualitySettings.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"
#include "game/settings/SoundManager.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"

namespace rb {

void ConnectGameHooks() {
  VoxelObjectHooks::addTotalVoxel = [](int n) { DestructProgress::TotalVoxel += n; };
  VoxelObjectHooks::onVoxelBreak = [](int n) {
    if (GameplayScene* g = GameplayScene::Instance()) g->OnVoxelBreak(n);
  };
  VoxelObjectHooks::createRewardAtPosition = [](const glm::vec3& p) {
    if (GameplayScene* g = GameplayScene::Instance()) g->CreateRewardAtPosition(p);
  };
  VoxelObjectHooks::destructProgress = [](int n) { DestructProgress::Destruct(n); };
  VoxelObjectHooks::playSound = [](const std::string& name, const glm::vec3& point, float volume) {
    if (SoundManager* s = SoundManager::instance()) s->Play(name, "Game", true, point, true, volume);
  };
  VoxelObjectHooks::analytics = [](const std::string& name, const std::string& message) {
    if (message.empty())
      ServiceManager::TryLog(name);
    else
      ServiceManager::TryLog(name, "Message", message);
  };
  VoxelObjectHooks::objectShadowEnable = [] { return QualitySettings::ObjectShadowEnable; };
  VoxelObjectHooks::objectReceiveShadowEnable = [] { return QualitySettings::ObjectReceiveShadowEnable; };

  // GameplayScene::ResetGlobals() clears this event, so the connection has to be made again after
  // it.
  GameplayScene::OnLooseGravityStep.Add([] { VoxelPool::UpdateGravity(); });
}

}  // namespace rb
