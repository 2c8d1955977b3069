/*
 * Hands out random model templates from three authored lists. Loading refuses a list without
 * entries, and the getters share one pick that checks again and also throws on an unset entry, so
 * a caller gets a usable reference or an exception.
 */
#include "game/voxel/VoxelObjectLibrary.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Random.h"

namespace rb {

RB_ASSET(VoxelObjectLibrary);

void VoxelObjectLibrary::Reflect(Fields& f) {
  f("voxelAssetList", voxelAssetList);
  f("voxelObjectsWithoutChildren", voxelObjectsWithoutChildren);
  f("ragdollAssestList", ragdollAssestList);
}

void VoxelObjectLibrary::OnLoaded() {
  // Every pick needs a non-empty list; an empty one is an authoring error, found at load.
  if (voxelAssetList.empty()) throw AssetError(assetPath, "/voxelAssetList", "needs at least one template");
  if (voxelObjectsWithoutChildren.empty())
    throw AssetError(assetPath, "/voxelObjectsWithoutChildren", "needs at least one template");
  if (ragdollAssestList.empty()) throw AssetError(assetPath, "/ragdollAssestList", "needs at least one template");
}

namespace {
const Template& Pick(const std::vector<AssetRef<Template>>& list, const char* name) {
  if (list.empty()) throw std::logic_error(std::string("VoxelObjectLibrary.") + name + " is empty");
  const auto& r = list[std::size_t(Random::Range(0, int(list.size())))];
  // Loading checks only that a list has entries, not that they are set, so an unset reference
  // shows up here, when it happens to be drawn.
  if (!r) throw std::logic_error(std::string("VoxelObjectLibrary.") + name + " has an empty entry");
  return *r;
}
}  // namespace

void VoxelObjectLibrary::Get(const std::function<void(const Template&)>& onGotObject) const {
  const Template& t = Pick(voxelAssetList, "voxelAssetList");
  // The pick comes first, so a bad list throws even when no callback was given.
  if (onGotObject) onGotObject(t);
}

const Template& VoxelObjectLibrary::GetRandomObjectWithoutChildren() const {
  return Pick(voxelObjectsWithoutChildren, "voxelObjectsWithoutChildren");
}

const Template& VoxelObjectLibrary::GetRandomRagdoll() const { return Pick(ragdollAssestList, "ragdollAssestList"); }

}  // namespace rb
