#pragma once
// What the ragdoll egg leaves behind: on the spawner its zone lets go of, this stands one of the
// figures in `ragdolls` (drawn at random among those the shop has not locked) upright on whatever
// lies under the spawner, turned toward the camera give or take `chaostic` degrees, and then
// removes the spawner's object. Beside a wall it stands one reach away from it, toward the camera.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"

namespace rb {

class GameObject;
class Template;

class RagdollDrop : public Component {
 public:
  void Reflect(Fields& f) override;
  void Start() override;

  std::vector<AssetRef<Template>> ragdolls;
  float chaostic = 30.f;    // random yaw either way, degrees
  float probeHeight = 4.f;  // the ground is looked for from this far above the spawner, down
  float probeDepth = 60.f;  // ... to this far below it
  float reach = 8.f;        // the figure's half span: kept clear of the room's walls
  float height = 29.f;

  // The figure stood up (null when nothing could be placed).
  GameObject* Drop();
};

}  // namespace rb
