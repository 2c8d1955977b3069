/*
 * Decides when parts of a voxel model count as broken and raises the authored events for it. Start
 * links the callback to the model beside it; CheckBreakPoint then follows that link and handles
 * specific cells, the kinematic event and watched faces, in that order. Listeners may destroy the
 * callback at any step, so it is held through a Ref and tested again after each event.
 */
#include "game/voxel/BreakCallback.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

void SpecificBreakPoint::Reflect(Fields& f) { f("Key", Key)("Value", Value); }

RB_METHOD(BreakCallback, Break);

void BreakCallback::Reflect(Fields& f) {
  f("breakAtStartX", breakAtStartX)("breakAtEndX", breakAtEndX);
  f("breakAtStartY", breakAtStartY)("breakAtEndY", breakAtEndY);
  f("breakAtStartZ", breakAtStartZ)("breakAtEndZ", breakAtEndZ);
  f("specificBreakPoints", specificBreakPoints)("breakKinematicCheck", breakKinematicCheck);
  f("onBreak", onBreak)("breakKinematic", breakKinematic);
}

void BreakCallback::Start() {
  VoxelObject* vo = GetComponent<VoxelObject>();
  voxelObject = vo;
  if (vo) vo->breakCallback = this;
  // Latched here so that CheckAnyLeft can tell a list that has been used up from one that was
  // empty from the start; the latter must not remove the callback.
  haveAny = !specificBreakPoints.empty();
}

void BreakCallback::Detach() {
  // Clears the model's link only if it still points here, so a callback assigned since is left in
  // place.
  if (VoxelObject* vo = voxelObject.Get(); vo && vo->breakCallback.Get() == this) vo->breakCallback.Reset();
  Destroy(this);
}

void BreakCallback::Break() {
  if (Gone()) return;
  onBreak.Raise();
  Detach();
}

void BreakCallback::CheckAnyLeft() {
  if (Gone()) return;
  if (haveAny && specificBreakPoints.empty()) Detach();
}

void BreakCallback::TriggerFirstBreakPoint() { StartRoutine(FirstBreakPointNextFrame()); }

Routine BreakCallback::FirstBreakPointNextFrame() {
  co_await NextFrame();
  // The list may have been emptied during the frame of waiting.
  if (specificBreakPoints.empty()) co_return;
  Event<> ev = specificBreakPoints.front().Value;
  specificBreakPoints.erase(specificBreakPoints.begin());
  ev.Raise();
  CheckAnyLeft();
}

void BreakCallback::TriggerBreakPoint() {
  // Copies: a listener may edit the list.
  std::vector<Event<>> events;
  for (auto& p : specificBreakPoints) events.push_back(p.Value);
  for (auto& e : events) e.Raise();
}

RB_COMPONENT(BreakCallback);

// ---------------------------------------------------------------------------------------------

std::vector<int> VoxelBreakPoints::FaceCells(const OptimizedVoxelData& grid, Face face) {
  const glm::ivec3 s = grid.Size;
  std::vector<int> out;
  auto add = [&](int x, int y, int z) {
    // Expects x, y and z inside the grid, as the loops below guarantee; the index is used without
    // a range check.
    int i = VoxelIndex::To1D(x, y, z, s);
    if (grid.Blocks[static_cast<std::size_t>(i)].Active()) out.push_back(i);
  };
  // With a size of zero an End face would start at coordinate -1, so an empty grid returns before
  // any cell is read.
  if (s.x <= 0 || s.y <= 0 || s.z <= 0) return out;
  switch (face) {
    case Face::StartX:
    case Face::EndX: {
      // For a grid of 2 x 3 x 4, EndX fixes x at 1 and visits 3 * 4 = 12 cells. Edge cells belong
      // to more than one face.
      int x = face == Face::StartX ? 0 : s.x - 1;
      for (int y = 0; y < s.y; ++y)
        for (int z = 0; z < s.z; ++z) add(x, y, z);
      break;
    }
    case Face::StartY:
    case Face::EndY: {
      int y = face == Face::StartY ? 0 : s.y - 1;
      for (int x = 0; x < s.x; ++x)
        for (int z = 0; z < s.z; ++z) add(x, y, z);
      break;
    }
    case Face::StartZ:
    case Face::EndZ: {
      int z = face == Face::StartZ ? 0 : s.z - 1;
      for (int x = 0; x < s.x; ++x)
        for (int y = 0; y < s.y; ++y) add(x, y, z);
      break;
    }
  }
  return out;
}

bool VoxelBreakPoints::CheckThroughList(const OptimizedVoxelData& grid, std::vector<int>& blocks) {
  // Going backwards keeps the indices still to be visited valid after an erase. A dropped cell
  // stays dropped, even if its voxel is filled again later.
  for (std::size_t i = blocks.size(); i-- > 0;) {
    int cell = blocks[i];
    bool empty = cell < 0 || static_cast<std::size_t>(cell) >= grid.Blocks.size() ||
                 !grid.Blocks[static_cast<std::size_t>(cell)].Active();
    if (empty) blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return blocks.empty();
}

void VoxelBreakPoints::CheckBreakPoint(VoxelObject& vo) {
  Ref<BreakCallback> bc = dynamic_cast<BreakCallback*>(vo.breakCallback.Get());
  if (!bc || bc->Gone()) return;
  const OptimizedVoxelData& grid = vo.data;

  // Specific cells, last to first; a cell outside the grid counts as gone.
  auto& points = bc->specificBreakPoints;
  for (std::size_t i = points.size(); i-- > 0;) {
    // The previous event may have destroyed the callback or shortened its list, so both are tested
    // before the entry is read.
    if (!bc || i >= points.size()) break;
    int cell = points[i].Key;
    bool empty = cell < 0 || static_cast<std::size_t>(cell) >= grid.Blocks.size() ||
                 !grid.Blocks[static_cast<std::size_t>(cell)].Active();
    if (!empty) continue;
    // The event is copied and its entry erased before raising, so a listener that edits the list
    // cannot disturb the call, and a nested check does not find the same point again.
    Event<> ev = points[i].Value;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
    ev.Raise();
  }
  if (!bc || bc->Gone()) return;
  // Raised on every check that gets this far while the flag is set, whether or not a cell was
  // emptied.
  if (bc->breakKinematicCheck) bc->breakKinematic.Raise();
  if (!bc) return;
  bc->CheckAnyLeft();
  if (!bc || bc->Gone()) return;

  struct Watched {
    bool on;
    Face face;
    std::optional<std::vector<int>>* list;
  };
  const Watched faces[] = {
      {bc->breakAtStartX, Face::StartX, &vo.startXBlocks}, {bc->breakAtEndX, Face::EndX, &vo.endXBlocks},
      {bc->breakAtStartY, Face::StartY, &vo.startYBlocks}, {bc->breakAtEndY, Face::EndY, &vo.endYBlocks},
      {bc->breakAtStartZ, Face::StartZ, &vo.startZBlocks}, {bc->breakAtEndZ, Face::EndZ, &vo.endZBlocks},
  };
  for (const Watched& w : faces) {
    if (!w.on) continue;
    // The list is filled from the grid as it stands at this check and kept on the model, so voxels
    // added to the face later are not waited for. A face with no active voxel at that moment
    // breaks immediately.
    if (!*w.list) *w.list = FaceCells(grid, w.face);
    if (CheckThroughList(grid, **w.list)) {
      bc->Break();
      // Break removes the callback, so the remaining faces are not examined.
      return;
    }
  }
}

}  // namespace rb
