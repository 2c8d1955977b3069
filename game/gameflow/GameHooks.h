#pragma once
// Connects the voxel models to the room controller, the destruction progress, the sound
// manager, the service manager and the quality switches, and the loose-cube pool to the room's
// gravity steps. The composition root calls it once; scenario tests call it too.
namespace rb {

void ConnectGameHooks();

}  // namespace rb
