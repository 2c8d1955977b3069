#pragma once
// One quality level the player can choose on the settings panel. The presets form an ordered
// array in GlobalData, lowest quality first.
#include "engine/assets/Asset.h"

namespace rb {

class GameSettingPreset : public Asset {
 public:
  bool VoxelShadowEnable = true;          // loose cubes cast shadows
  bool ObjectShadowEnable = true;         // voxel models may cast shadows
  bool ObjectReceiveShadowEnable = true;  // voxel models receive shadows
  bool AllShadowEnable = true;            // lights with a LightingSetting cast shadows
  int VoxelPoolSize = 1000;               // number of loose cubes
  int defaultSolverIterations = 10;       // physics solver iterations for new bodies

  void Reflect(Fields& f) override;
};

}  // namespace rb
