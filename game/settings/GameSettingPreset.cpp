#include "game/settings/GameSettingPreset.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"

namespace rb {

RB_ASSET(GameSettingPreset);

void GameSettingPreset::Reflect(Fields& f) {
  f("VoxelShadowEnable", VoxelShadowEnable);
  f("ObjectShadowEnable", ObjectShadowEnable);
  f("ObjectReceiveShadowEnable", ObjectReceiveShadowEnable);
  f("AllShadowEnable", AllShadowEnable);
  f("VoxelPoolSize", VoxelPoolSize);
  f("defaultSolverIterations", defaultSolverIterations);
}

void GameSettingPreset::OnLoaded() {
  // The pool always needs one cube to hand out, and a body needs one solver pass.
  if (VoxelPoolSize < 1) throw AssetError(assetPath, "/VoxelPoolSize", "must be at least 1");
  if (defaultSolverIterations < 1) throw AssetError(assetPath, "/defaultSolverIterations", "must be at least 1");
}

}  // namespace rb
