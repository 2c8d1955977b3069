#pragma once
// Marks a model as part of the room's shell (floor, walls, ceiling). It can be shot and broken
// like any model, but machines that grab and move models (the presses) leave it where it is.
#include "engine/core/Component.h"

namespace rb {

class GameObject;

class RoomStructure : public Component {
 public:
  // True when the object or one of its ancestors is marked.
  static bool IsStructure(const GameObject& g);
};

}  // namespace rb
