/*
 * Registers the marker component and answers the shell test through a parent-chain lookup.
 */
#include "game/voxel/RoomStructure.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"

namespace rb {

RB_COMPONENT(RoomStructure);

bool RoomStructure::IsStructure(const GameObject& g) { return g.GetComponentInParent<RoomStructure>() != nullptr; }

}  // namespace rb
