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
  // The pool always needs one cube to hand out, and a body needs one solver pass.
  f("VoxelPoolSize", VoxelPoolSize, AtLeast(1));
  f("defaultSolverIterations", defaultSolverIterations, AtLeast(1));
}


}  // namespace rb
