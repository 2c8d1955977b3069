#pragma once
// Connects the voxel models to the room: their voxel totals and destruction batches go to the
// progress counters, their break sounds and reward drops to the room controller, their failure
// reports to analytics. Hooks someone else already set are left alone. Safe to call again.
namespace rb {

void ConnectRoomHooks();

}  // namespace rb
