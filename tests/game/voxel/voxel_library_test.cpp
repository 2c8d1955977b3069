// The model template catalogue: loads by path, picks uniformly, refuses empty lists.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Random.h"
#include "game/voxel/VoxelObjectLibrary.h"

using namespace rb;

namespace {
// Writes a small catalogue to a scratch folder, points the asset database at it and loads it by
// relative path. Random picks must then reach each listed template, and a catalogue with an empty
// template list must fail to load. The asset roots are shared state, so the test saves them first
// and puts them back at the end.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}
}  // namespace

TEST(VoxelObjectLibrary, LoadsAndPicksEveryEntry) {
  std::string dir = rbtest::ScratchDir("voxel-library");
  for (const char* n : {"a", "b", "c"})
    Write(dir + "/" + n + ".json", std::string(R"({"type": "Template", "object": {"name": ")") + n + R"("}})");
  Write(dir + "/lib.json", R"({"type": "VoxelObjectLibrary", "voxelAssetList": ["a.json", "b.json", "c.json"],
      "voxelObjectsWithoutChildren": ["b.json"], "ragdollAssestList": ["c.json"]})");
  // Only voxelAssetList is empty here, so the error can come from no other list.
  Write(dir + "/empty.json", R"({"type": "VoxelObjectLibrary", "voxelAssetList": [],
      "voxelObjectsWithoutChildren": ["b.json"], "ragdollAssestList": ["c.json"]})");
  auto roots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  auto lib = AssetDatabase::Load<VoxelObjectLibrary>("lib.json");
  Random::Seed(5);
  std::set<const Template*> seen;
  // Addresses are collected, so a size of 3 means three separate templates were each picked.
  for (int i = 0; i < 200; ++i) lib->Get([&](const Template& t) { seen.insert(&t); });
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(&lib->GetRandomObjectWithoutChildren(), lib->voxelObjectsWithoutChildren[0].get());
  EXPECT_EQ(&lib->GetRandomRagdoll(), lib->ragdollAssestList[0].get());
  try {
    AssetDatabase::Load("empty.json");
    ADD_FAILURE() << "an empty template list loaded";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("/voxelAssetList"), std::string::npos) << e.what();
  }
  AssetDatabase::Clear();
  AssetDatabase::SetRoots(roots);
}
