#pragma once
// Break points of a voxel model. A BreakCallback next to a VoxelObject watches chosen faces of
// the grid and chosen cells: a watched face "breaks" once every voxel it had at the first check
// is gone (the model has been cut free there), a chosen cell raises its own event when emptied.
// The model checks after every hit and melt (VoxelBreakPoints::CheckBreakPoint).
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/AuthoredEvent.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "game/voxel/VoxelTypes.h"

namespace rb {

class VoxelObject;

struct SpecificBreakPoint {
  int Key = 0;    // flat cell index
  AuthoredEvent<> Value;  // raised when the cell is emptied
  void Reflect(Fields& f);
};

class BreakCallback : public Component {
 public:
  void Reflect(Fields& f) override;
  void Start() override;

  AuthoredEvent<> onBreak;
  bool breakAtStartX = false, breakAtEndX = false;
  bool breakAtStartY = false, breakAtEndY = false;
  bool breakAtStartZ = false, breakAtEndZ = false;
  Ref<VoxelObject> voxelObject;
  std::vector<SpecificBreakPoint> specificBreakPoints;
  bool breakKinematicCheck = false;
  AuthoredEvent<> breakKinematic;
  bool haveAny = false;

  // Raises onBreak, detaches from the model and removes itself (once).
  void Break();
  // With break points authored and all of them used up: detaches and removes itself quietly.
  void CheckAnyLeft();
  // Next frame: raises and drops the first specific break point, then CheckAnyLeft.
  void TriggerFirstBreakPoint();
  // Raises every specific break point's event, dropping none.
  void TriggerBreakPoint();

  bool Gone() const { return IsDestroying(); }

 private:
  void Detach();
  Routine FirstBreakPointNextFrame();
};

// The model side of the break points.
struct VoxelBreakPoints {
  enum class Face { StartX, EndX, StartY, EndY, StartZ, EndZ };
  // Flat indices of the active cells of one face, in the face's fixed order.
  static std::vector<int> FaceCells(const OptimizedVoxelData& grid, Face face);
  // Drops, from the last entry to the first, every entry whose cell is empty; true when the list
  // is empty afterwards.
  static bool CheckThroughList(const OptimizedVoxelData& grid, std::vector<int>& blocks);
  // The full check against the model's BreakCallback (specific points, kinematic event, faces).
  static void CheckBreakPoint(VoxelObject& vo);
};

}  // namespace rb
