// VOX files (the model generator's output, and any file a modder drops in): the reader, then the
// conversion of every model into a grid.
#include "FuzzTarget.h"
#include "engine/assets/AssetError.h"
#include "game/voxel/VoxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scratch = rbfuzz::Setup("vox");
  try {
    rb::VoxFile f = rb::ParseVox(data, size, "fuzz.vox");
    for (int m = 0; m < static_cast<int>(f.models.size()); ++m) {
      rb::VoxModelInput in = rb::ToModelInput(f, m);
      rb::VoxToVoxelData::GenerateVoxelData(in);
    }
  } catch (const rb::AssetError&) {
  }
  return 0;
}
