// Baked model files (.rbm): the reader, then the grid and mesh the game builds from them.
#include "FuzzTarget.h"
#include "engine/assets/AssetError.h"
#include "game/voxel/VoxelBakedData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = rbfuzz::Setup("baked");
  rb::VoxelBakedData d;
  try {
    rb::ParseBakedModel(data, size, "fuzz.rbm", d);
  } catch (const rb::AssetError&) {
    return 0;
  }
  rb::OptimizedVoxelData grid = d.GetVoxelData();
  (void)grid;
  return 0;
}
