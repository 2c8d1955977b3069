#pragma once
// Bodies of voxel models that stay kinematic until a blast frees them.
namespace rb {

class Rigidbody;

// Makes a kinematic body dynamic when it carries a voxel model that is not meant to stay
// kinematic in explosions. True when it was released.
bool ReleaseKinematicVoxelBody(Rigidbody& body);

}  // namespace rb
