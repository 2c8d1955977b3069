// The game's generated models as the game reads them: each VOX file through the project's reader
// and each baked model through the asset database has the size and voxel count of the model list.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "game/voxel/VoxReader.h"
#include "game/voxel/VoxelBakedData.h"

TEST(ModelAssets, EveryListedModelReadsBackWithItsSizeAndVoxels) {
  std::ifstream in(std::string(RUBBLE_ASSET_DIR) + "/models/models.json");
  ASSERT_TRUE(in);
  auto list = nlohmann::json::parse(in)["models"];
  ASSERT_GE(list.size(), 30u);
  for (const auto& e : list) {
    std::string name = e["name"].get<std::string>();
    SCOPED_TRACE(name);
    glm::ivec3 size(e["size"][0].get<int>(), e["size"][1].get<int>(), e["size"][2].get<int>());
    auto voxels = e["voxels"].get<std::size_t>();

    rb::VoxFile vox = rb::ReadVoxFile(std::string(RUBBLE_GEN_ASSET_DIR) + "/" + e["file"].get<std::string>());
    EXPECT_EQ(vox.version, 150);
    ASSERT_EQ(vox.models.size(), 1u);
    EXPECT_EQ(vox.models[0].size, size);
    EXPECT_EQ(vox.models[0].voxels.size(), voxels);
    EXPECT_TRUE(vox.ownPalette);

    auto baked = rb::AssetDatabase::Load<rb::VoxelBakedData>("models/" + name + ".rbm");
    EXPECT_EQ(baked->modelSize, size);
    std::size_t active = 0;
    for (const auto& b : baked->blocks) active += b.active ? 1 : 0;
    EXPECT_EQ(active, voxels);
    EXPECT_FALSE(baked->safeMesh.vertices.empty());
  }
}
