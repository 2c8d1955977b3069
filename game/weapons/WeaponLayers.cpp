/*
 * Picks each layer mask at the moment of the call: a configured mask wins only if it is non-zero,
 * so an unset one falls back to the named layer just like a missing configuration.
 */
#include "game/weapons/WeaponLayers.h"

#include "engine/physics/Physics.h"
#include "game/settings/GlobalData.h"

namespace rb::weapon_layers {

int Destruct() {
  if (GlobalData* g = GlobalData::Instance(); g && g->destructLayer) return g->destructLayer;
  return LayerMask::GetMask({"Destruct"});
}

int RigidNonDestruct() {
  if (GlobalData* g = GlobalData::Instance(); g && g->rigidWithNonDestructLayer) return g->rigidWithNonDestructLayer;
  return LayerMask::GetMask({"RigidWithNonDestruct"});
}

int Ground() {
  if (GlobalData* g = GlobalData::Instance(); g && g->groundLayer) return g->groundLayer;
  return LayerMask::GetMask({"Ground"});
}

}  // namespace rb::weapon_layers
