#pragma once
// How the game's subsystems are connected to each other, owned by the engine (a module) so the
// connections live exactly as long as the game: the voxel models report to the room's progress,
// rewards, sounds and analytics and follow the quality switches; rooms change scenes behind the
// loading panel; the global data object runs the services' start-up steps; the loose-cube pool
// follows the room's gravity steps; the scene pieces ask the shop which templates are locked.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "game/gameflow/LoadingPanel.h"
#include "game/mechanics/ObjectLocks.h"
#include "game/services/ServiceManager.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

// The voxel models' link to the room around them.
class GameVoxelLink : public VoxelGameLink {
 public:
  void AddTotalVoxel(int voxels) override;
  void OnVoxelBreak(int voxels) override;
  void CreateRewardAtPosition(const glm::vec3& point) override;
  void AddDestroyedVoxel(int voxels) override;
  void PlayOneOf(const std::vector<std::string>& names, const glm::vec3& point, float volume) override;
  void Analytics(const std::string& name, const std::string& message) override;
  bool ObjectShadowEnable() override;
  bool ObjectReceiveShadowEnable() override;
};

// The global data's start-up steps: the services' own, and the shop's locks from the stored
// paid states right after the wallet loads.
class GameStartupSteps : public ServiceStartup {
 public:
  void InitShopState(GlobalData& data) override;
};

// The shop's locks on object templates (ragdolls), as the spawners see them.
class ProductObjectLocks : public ObjectLocks {
 public:
  bool IsLocked(const Template& object) const override;
};

class GameLinks : public EngineModule {
 public:
  // Installs every link; the destructor takes them out again.
  GameLinks();
  ~GameLinks() override;
  GameLinks(const GameLinks&) = delete;
  GameLinks& operator=(const GameLinks&) = delete;

 private:
  GameVoxelLink voxels_;
  GameStartupSteps startup_;
  LoadingPanelPresenter rooms_;  // rooms are left and entered behind the loading panel
  ProductObjectLocks locks_;
  Connection gravity_;
};

}  // namespace rb
