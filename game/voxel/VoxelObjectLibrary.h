#pragma once
// The catalogue of destructible model templates that scene pieces spawn at random.
#include <functional>
#include <stdexcept>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/SceneLoader.h"

namespace rb {

class VoxelObjectLibrary : public Asset {
 public:
  void Reflect(Fields& f) override;
  void OnLoaded() override;

  // Calls onGotObject with a uniformly random entry of voxelAssetList before returning.
  void Get(const std::function<void(const Template&)>& onGotObject) const;
  const Template& GetRandomObjectWithoutChildren() const;
  const Template& GetRandomRagdoll() const;

  std::vector<AssetRef<Template>> voxelAssetList;
  std::vector<AssetRef<Template>> voxelObjectsWithoutChildren;
  std::vector<AssetRef<Template>> ragdollAssestList;
};

}  // namespace rb
