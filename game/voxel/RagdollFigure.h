#pragma once
// A jointed figure made of voxel models: the parts (head, torso, upper and lower arms and legs)
// are children of the figure's object, each a VoxelObject with its own body, and every part but
// the torso hangs on its neighbour through a joint with a break force.
//
// The figure stands held (its bodies kinematic, its joints off) until the first damage to any
// part, until a part is lost, or until nothing is left under its feet; then it goes limp: the
// bodies fall, the joints start holding from the pose they are in, and each later blow pushes the
// part it struck. A part that loses too many
// voxels bursts into cubes and takes its joints with it; a joint pulled harder than its break
// force tears. Once `brokenToDestroy` joints are gone, or the torso or the head is, the figure
// counts as destroyed: SignalHub::OnRagdollDestroy is raised once.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

class Joint;
class VoxelObject;

class RagdollFigure : public Component {
 public:
  void Reflect(Fields& f) override;
  void Start() override;
  void Update() override;

  // ---- authored
  Ref<VoxelObject> torso;
  Ref<VoxelObject> head;
  bool standUntilHit = true;   // false: limp from the start (it falls where it is placed)
  float hitPush = 4.f;         // speed given to a struck part per unit of the blow's strength
  float maxHitPush = 200.f;    // cap of that speed
  int brokenToDestroy = 3;     // joints gone at which the figure counts as destroyed
  int solverIterations = 20;   // solver passes for the figure's bodies once limp
  float supportCheck = 0.25f;  // seconds between looks for what it stands on while held (0: never)

  // ---- run-time state
  std::vector<Ref<VoxelObject>> parts;  // every VoxelObject below the figure, found at start
  std::vector<Ref<Joint>> joints;       // every joint below the figure, found at start
  bool released = false;
  bool destroyed = false;

  // Lets the figure go limp (idempotent); until every part has its collision shape, it waits.
  void Release();
  // Joints that have broken or gone with their part.
  int BrokenJoints() const;
  int PartsLeft() const;

 private:
  void OnPartHit(const Ref<VoxelObject>& part, const glm::vec3& point, float strength);
  bool Damaged() const;
  bool ShapesReady() const;
  bool Supported() const;
  bool releaseWanted_ = false;
  float nextSupportCheck_ = 0.f;
  std::vector<Connection> hitConnections_;
};

}  // namespace rb
