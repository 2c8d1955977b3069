#pragma once
// The single global configuration object (one per run, survives scene loads): the layer masks
// every weapon and voxel model uses, the quality presets and the shared catalogues. When it
// starts it runs the start-up steps of the wallet, the shop and the services, then reports the
// coins earned in the previous session.
//
// The wallet, shop and service manager take part in the start-up through GameStartup (the
// composition root installs the game's), so this object works, and is testable, without them.
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "game/common/Singleton.h"
#include "game/settings/GameSettingPreset.h"

namespace rb {

class ShopData;
class VoxelObjectLibrary;
class WeaponDefine;

class GlobalData;

// Start-up steps of later subsystems, run in this order when the global data object starts.
// The defaults do nothing.
class GameStartup {
 public:
  virtual ~GameStartup() = default;
  virtual void LoadWallet() {}                       // the player's wallet
  virtual void InitShopState(GlobalData& /*data*/) {}  // owned states -> product locks
  virtual void InitServices(GlobalData& /*data*/) {}   // ads and analytics
  // Sends an analytics event with one int parameter; false when the service is not ready.
  virtual bool LogEvent(const std::string& /*event*/, const std::string& /*param*/, int /*value*/) { return false; }
};

class GlobalData : public Singleton<GlobalData> {
 public:
  // Layer masks, resolved from the layer names below when the object wakes.
  int destructLayer = 0;              // destructible objects: weapons' ray casts and overlaps
  int rigidWithNonDestructLayer = 0;  // rigid bodies that are not destructible
  int convexBoxLayer = 0;             // convex box colliders
  int justDestruct = 0;               // objects that are only destroyed, never pushed
  int groundLayer = 0;                // the ground

  // Authored: the physics layer names (assets/physics/layers.json) that make up each mask.
  std::vector<std::string> destructLayerNames{"Destruct"};
  std::vector<std::string> rigidWithNonDestructLayerNames{"RigidWithNonDestruct"};
  std::vector<std::string> convexBoxLayerNames{"ConvexBox"};
  std::vector<std::string> justDestructNames{"JustDestruct"};
  std::vector<std::string> groundLayerNames{"Ground"};

  // Authored: the quality presets, lowest first, and the catalogues (weapons, voxel model
  // templates, shop). The catalogue owners read these through their own types.
  std::vector<AssetRef<GameSettingPreset>> gameSettingPresets;
  AssetRef<WeaponDefine> weaponDefine;
  AssetRef<VoxelObjectLibrary> voxelObjectLibrary;
  AssetRef<ShopData> shopData;  // the shop catalogue

  // Store keys of the per-session coin counters.
  static constexpr const char* CoinsFromPlaying = "CoinsFromPlaying";
  static constexpr const char* CoinsFromQuest = "CoinsFromQuest";

  // The start-up steps (not owned; null: the defaults). Never null when read.
  static void SetStartup(GameStartup* steps);
  static GameStartup& Startup();

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;

  // Reports the stored coin counters of the last session to analytics and resets both to 0.
  void LogPlayerCoinsLastSession();

  // The preset at an index, or null when the index is outside the array.
  const GameSettingPreset* Preset(int index) const;
  int PresetCount() const { return static_cast<int>(gameSettingPresets.size()); }

 private:
  void ResolveLayerMasks();
};

}  // namespace rb
