#pragma once
// The physics layer masks the weapons cast against: the global configuration's masks when it
// exists, else the masks of the standard layer names.
namespace rb::weapon_layers {

int Destruct();          // destructible voxel models
int RigidNonDestruct();  // loose rigid props
int Ground();            // floor, walls, ceiling

}  // namespace rb::weapon_layers
