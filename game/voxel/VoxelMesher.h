#pragma once
// Greedy meshing of a voxel grid: coplanar faces of equal colour merge into rectangles, one job
// item per grid slice. BuildMesh turns the quads into the vertex layout the renderer draws.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/voxel/VoxelJobs.h"
#include "game/voxel/VoxelMesh.h"
#include "game/voxel/VoxelTypes.h"

namespace rb {

struct MeshQuad {
  glm::vec3 bottomLeft{0}, topLeft{0}, topRight{0}, bottomRight{0};
  TempBlock mask;  // face colour and normal (+1 faces toward -d, -1 toward +d)
};

// Lifetime class of a mesh job's buffers (authored per object; all map to the heap here).
enum class JobAllocator { Temp = 0, TempJob = 1, Persistent = 2 };

// Number of job items for a grid: one per slice plane along each axis, sx + sy + sz + 3.
inline int MeshItemCount(glm::ivec3 s) { return s.x + s.y + s.z + 3; }

// Grid cells as the mesher's cell records: active cells get `active` 1 and their colour.
std::vector<TempBlock> CullVoxels(const OptimizedVoxelData& chunk);

// The plain slice-mask mesher, as the algorithm reads: for every slice one TempBlock mask (a
// single array reused from slice to slice), filled cell by cell, merged width first, then height.
// The yardstick the production mesher must match quad for quad, and its benchmark baseline.
// `out` is cleared first and keeps its capacity.
void ReferenceGreedyMesh(const OptimizedVoxelData& chunk, std::vector<MeshQuad>& out);
std::vector<MeshQuad> ReferenceGreedyMesh(const OptimizedVoxelData& chunk);

// The job's output buffer: storage for `capacity` quads that is not cleared when it grows (a
// checkerboard's buffer runs to tens of megabytes), kept when the job is reused.
class QuadBuffer {
 public:
  QuadBuffer() = default;
  QuadBuffer(const QuadBuffer&) = delete;
  QuadBuffer& operator=(const QuadBuffer&) = delete;
  ~QuadBuffer();
  void Reserve(std::size_t n);  // contents are lost when it grows
  void Release();
  MeshQuad* data() { return data_; }
  const MeshQuad* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

 private:
  MeshQuad* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// The job's copy of the grid's cells (colour and alpha), flat-index order, kept when the job is
// reused.
class ColorBuffer {
 public:
  ColorBuffer() = default;
  ColorBuffer(const ColorBuffer&) = delete;
  ColorBuffer& operator=(const ColorBuffer&) = delete;
  ~ColorBuffer();
  Color32* Fit(std::size_t n);  // storage for n cells; contents unspecified
  void Release();
  const Color32* data() const { return data_; }

 private:
  Color32* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// A parallel run uses the workers only for grids with at least this many faces. The per-face work
// (colours, merging, writing quads) is what two threads share well; the per-cell work of a large
// grid with few faces (a 128^3 terrain, a block with a hundred holes: a couple of milliseconds) is
// bound by memory, and on two cores waking the workers and handing out slices cost as much as
// they saved, so the caller's thread does it all and a parallel run is never the slower one.
inline constexpr std::size_t kParallelMeshMinFaces = 200000;
// The first pass over the cells (solid bits, faces, colours), before the faces are known, is
// split over the workers only for grids larger than 128^3: below, it is a memory-bound
// millisecond.
inline constexpr std::size_t kParallelScanMinCells = std::size_t(1) << 22;

// The mesh job. Setup copies the grid (so the caller may go on editing its own) and does nothing
// else. Prepare, in batches of z-layers, builds per-axis bit rows of the solid cells, counts the
// faces and sees whether all solid cells share one colour, then sizes the quad buffer for the
// exact number of faces, which bounds the quads any slice can emit. Execute(item) meshes one
// slice on bit masks (face culling, width runs and height checks are word operations; colours
// are compared once per face into "same as the next cell" bit rows) and reserves its run of slots
// with one atomic add.
class VoxelRenderJobParallel {
 public:
  void Setup(const OptimizedVoxelData& chunk);
  void Prepare(bool parallel = false);
  void Execute(int index);
  // Prepare, then every item (spread over the engine's workers when parallel and the grid is
  // large enough to gain from it).
  void Run(bool parallel);

  int ItemCount() const { return MeshItemCount(chunkSize); }
  int QuadCount() const;  // quads written (never more than the buffer holds)
  bool Overflowed() const { return overflow_.load(); }
  std::size_t Capacity() const { return capacity_; }
  void ReleaseBlocks();

  glm::ivec3 chunkSize{0};
  QuadBuffer quads;
  std::atomic<int> quadIndex{0};

 private:
  struct Scratch;
  const std::uint64_t* Row(int d, int layer, int j) const {
    return rows_[d].data() + (std::size_t(layer) * chunkSize[(d + 2) % 3] + j) * words_[d];
  }
  template <bool OneWord, bool Uniform>
  void MergePass(Scratch& s, int d, int layer, int normal, int plane);
  void Flush(Scratch& s, int d, int plane);

  ColorBuffer cells_;                   // copy of the grid's cells
  std::vector<std::uint64_t> rows_[3];  // rows_[d][layer][v] = bits along u of solid cells
  int words_[3] = {0, 0, 0};
  bool uniformColor_ = false;  // every solid cell has the same colour (all four bytes)
  Color32 firstColor_{};
  std::atomic<bool> overflow_{false};
  std::size_t capacity_ = 0;
  std::size_t faces_ = 0;  // counted by Prepare
  bool parallel_ = false;  // this run uses the workers
  static bool WorthParallel(std::size_t faces);
};

// Quads for a grid, computed at once (tests, baking, benchmarks).
std::vector<MeshQuad> GreedyMesh(const OptimizedVoxelData& chunk, bool parallel = false);

// Builds the mesh of q quads in slot order: 4 vertices, 6 indices, 4 colours and 4 uvs per quad.
// A 16-bit mesh that would need more than 65,536 vertices is built with 32-bit indices instead
// (and says so in the log): wrapping indices would draw garbage.
VoxelMesh BuildMesh(const MeshQuad* quads, std::size_t count, bool use32BitInt);

// The surface of a grid for collision: the same faces as the shown mesh, merged regardless of
// colour, so a flat side of a model is a couple of triangles instead of one quad per colour run.
// Same local space and winding as BuildMesh; vertices are not shared between quads.
struct CollisionSurface {
  std::vector<glm::vec3> positions;
  std::vector<std::uint32_t> indices;
};
CollisionSurface BuildCollisionSurface(const OptimizedVoxelData& chunk);

// Prepares, runs and collects one background mesh job.
class MeshBuilderParallel {
 public:
  MeshBuilderParallel() = default;
  MeshBuilderParallel(const MeshBuilderParallel&) = delete;
  MeshBuilderParallel& operator=(const MeshBuilderParallel&) = delete;
  ~MeshBuilderParallel() { Dispose(); }

  // Copies the grid and schedules the job; returns at once. `meshIndexes` is the object's
  // arrayLength (kept for the authored interface; the buffer is sized from the faces).
  void StartMeshDrawing(const OptimizedVoxelData& chunk, glm::ivec4 meshIndexes, JobAllocator allocator,
                        bool parallel);
  bool IsCompleted() const;
  // Waits for the job, then builds the mesh; none on failure (logged).
  std::optional<VoxelMesh> GetVoxelObject(bool use32BitInt);
  void Dispose();

 private:
  std::unique_ptr<VoxelRenderJobParallel> job_;
  voxeljobs::Handle handle_;
};

}  // namespace rb
