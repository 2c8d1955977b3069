#pragma once
// The floor under a room that takes away what falls out of it (through a window, a hole in the
// floor, a wall broken open): a voxel model disappears through its own routine, so the room's
// progress counts it; anything else (a loose cube, a prop, a ragdoll's part) is switched off. Put
// it on a trigger (or solid) collider below the room, wider than the room.
#include "engine/core/Component.h"

namespace rb {

class Collider;
class GameObject;

class UnderLayer : public Component {
 public:
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider* other) override;

  // Things taken away so far (dumps and tests).
  int modelsRemoved = 0;
  int objectsRemoved = 0;

 private:
  void TakeAway(Collider* collider);
};

}  // namespace rb
