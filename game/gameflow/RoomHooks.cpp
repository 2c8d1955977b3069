/*
 * Gives the voxel models a basic link to the room by filling the hooks that are still empty.
 * ConnectGameHooks() assigns the same hooks unconditionally, so running it afterwards replaces
 * these. The sound and shadow hooks are left untouched here.
 */
#include "game/gameflow/RoomHooks.h"

#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

void ConnectRoomHooks() {
  using H = VoxelObjectHooks;
  if (!H::addTotalVoxel) H::addTotalVoxel = [](int n) { DestructProgress::TotalVoxel += n; };
  if (!H::destructProgress) H::destructProgress = [](int n) { DestructProgress::Destruct(n); };
  if (!H::onVoxelBreak)
    H::onVoxelBreak = [](int n) {
      // Looked up per call: between rooms there is no controller and the batch is dropped.
      if (GameplayScene* room = GameplayScene::Instance()) room->OnVoxelBreak(n);
    };
  if (!H::createRewardAtPosition)
    H::createRewardAtPosition = [](const glm::vec3& p) {
      if (GameplayScene* room = GameplayScene::Instance()) room->CreateRewardAtPosition(p);
    };
  if (!H::analytics)
    H::analytics = [](const std::string& name, const std::string& message) {
      if (message.empty())
        ServiceManager::TryLog(name);
      else
        ServiceManager::TryLog(name, "Message", message);
    };
}

}  // namespace rb
