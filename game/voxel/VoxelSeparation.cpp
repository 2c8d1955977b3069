/*
 * Finds the cells of a model that lost contact with its main body and turns them into loose cubes.
 * CheckSeprate runs the routine: a job works on a copy of the active flags, ReplaceByVoxel empties
 * the cells it returns, and the model is rebuilt at the end. When nothing was cut, no event is
 * raised and no rebuild is started.
 */
#include "game/voxel/VoxelSeparation.h"


#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/SeparationJob.h"
#include "game/voxel/VoxelObject.h"

namespace rb {

RB_FRESH_START(VoxelSeparation) { VoxelSeparation::OnPiecesCut.Clear(); }


void VoxelSeparation::CheckSeprate(VoxelObject& vo) {
  vo.separationI.Stop();
  vo.separationI = vo.StartRoutine(RemoveSepratedVoxel(&vo));
}

Routine VoxelSeparation::RemoveSepratedVoxel(VoxelObject* vo) {
  std::vector<glm::ivec3> result;
  {
    RemoveSeparatedVoxelsJob job;
    job.blocks = RemoveSeparatedVoxelsJob::ActiveFlags(vo->data);
    job.width = vo->data.Size.x;
    job.height = vo->data.Size.y;
    job.depth = vo->data.Size.z;
    // The job lives on this block's stack and is captured by reference, so it must complete before
    // its result is moved out.
    Jobs::Schedule([&job] { job.Execute(); }).Complete();
    result = std::move(job.result);
  }
  ReplaceByVoxel(*vo, result);
  if (result.empty()) co_return;
  Log::Info("RemoveSepratedVoxel: ", result.size());
  OnPiecesCut.Raise(*vo, int(result.size()));
  result = {};
  // A rebuild already under way is left to finish before the next one is started.
  if (vo->recalculationI.IsRunning()) {
    // Named: this compiler destroys a capturing temporary inside co_await twice.
    Wait built = WaitUntil([vo] { return !vo->recalculationI.IsRunning(); });
    co_await built;
  }
  vo->StartRebuild();
}

void VoxelSeparation::ReplaceByVoxel(VoxelObject& vo, const std::vector<glm::ivec3>& points) {
  const int s = std::max(vo.destructScale, 1);
  const glm::ivec3 size = vo.data.Size;
  ThrownCube cube;
  cube.size = vo.transform().lossyScale().x * float(s);
  cube.velocity = vo.mainRb ? vo.mainRb->velocity() : glm::vec3(0.f);
  cube.burst = NewCubeBurst();
  int count = 0;
  CubeThrower* thrower = CubeThrower::Current();
  for (const glm::ivec3& p : points) {
    if (p.x < 0 || p.y < 0 || p.z < 0 || p.x >= size.x || p.y >= size.y || p.z >= size.z) continue;
    OptimizedVoxel& cell = vo.data.Blocks[static_cast<std::size_t>(VoxelIndex::To1D(p.x, p.y, p.z, size))];
    // With s = 2, cell (2, 4, 0) throws a cube and (3, 4, 0) does not, yet both are emptied and
    // counted. Without a thrower the cells vanish with no cube.
    if (p.x % s == 0 && p.y % s == 0 && p.z % s == 0 && thrower) {
      cube.position = vo.CellToWorld(p);
      cube.color = cell.color;
      ++vo.cubesThrown;
      thrower->ThrowCube(vo, cube);
    }
    ++vo.destroyCount;
    cell.color.a = 0;
    ++count;
  }
  VoxelGameLink::Current().OnVoxelBreak(count);
  VoxelGameLink::Current().AddDestroyedVoxel(count);
}
}  // namespace rb
