#pragma once
// The game's physics layers by number, for code that puts objects on a layer. Authored data
// writes the same layers by name ("layer": "Destruct"); the names and the collision matrix are in
// assets/physics/layers.json, and a test holds the two lists together.
#include <array>
#include <string_view>

namespace rb::layers {

inline constexpr int Default = 0;
inline constexpr int UI = 5;
// The visible model of a concave voxel object: only destroyed, never pushed (its SubCollider
// carries the body).
inline constexpr int JustDestruct = 8;
// Colliders of destructible voxel models: what the weapons' ray casts and overlaps look for.
inline constexpr int Destruct = 9;
// Floor, walls and ceiling of a room.
inline constexpr int Ground = 10;
// Loose rigid bodies that cannot be destroyed, the loose voxel cubes among them.
inline constexpr int RigidWithNonDestruct = 11;
// Convex box colliders that the spider silk can grab.
inline constexpr int ConvexBox = 12;
// Gathered cubes while something holds them; they collide with nothing.
inline constexpr int HeldVoxel = 13;
inline constexpr int Ragdoll = 14;
inline constexpr int Bullet = 15;  // projectiles
inline constexpr int Prop = 16;    // gas tanks, balloons
inline constexpr int Trigger = 17;  // zones

struct NamedLayer {
  int layer;
  std::string_view name;
};
// Every constant above with the name the layer table gives it.
inline constexpr std::array<NamedLayer, 12> kNamed = {{{Default, "Default"},
                                                       {UI, "UI"},
                                                       {JustDestruct, "JustDestruct"},
                                                       {Destruct, "Destruct"},
                                                       {Ground, "Ground"},
                                                       {RigidWithNonDestruct, "RigidWithNonDestruct"},
                                                       {ConvexBox, "ConvexBox"},
                                                       {HeldVoxel, "HeldVoxel"},
                                                       {Ragdoll, "Ragdoll"},
                                                       {Bullet, "Bullet"},
                                                       {Prop, "Prop"},
                                                       {Trigger, "Trigger"}}};

}  // namespace rb::layers
