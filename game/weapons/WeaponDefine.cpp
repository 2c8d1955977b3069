/*
 * Checks the weapon catalogue when it loads and looks weapons up by position or by name. Get and
 * Find both build on Group, which turns a group number into the key at that position.
 */
#include "game/weapons/WeaponDefine.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"

namespace rb {

RB_ASSET(WeaponDefine);

void WeaponDefine::Reflect(Fields& f) { f("weaponMap", weaponMap); }

void WeaponDefine::OnLoaded() {
  // A missing weapon would only show up as a crash in the weapon box: name it here.
  const auto& data = weaponMap.Data();
  // The error path names the exact entry, such as /weaponMap/data/1/Value/0 for the first weapon
  // of the second group.
  for (std::size_t g = 0; g < data.size(); ++g)
    for (std::size_t i = 0; i < data[g].Value.size(); ++i)
      if (!data[g].Value[i])
        throw AssetError(assetPath, "/weaponMap/data/" + std::to_string(g) + "/Value/" + std::to_string(i),
                         "empty weapon entry");
}

// Returns a new list of raw pointers; the catalogue's asset references remain in weaponMap.
std::vector<Weapon*> WeaponDefine::Group(int group) const {
  std::vector<Weapon*> out;
  auto keys = weaponMap.Keys();
  if (group < 0 || group >= static_cast<int>(keys.size())) return out;
  for (auto& w : weaponMap[keys[static_cast<std::size_t>(group)]]) out.push_back(w.get());
  return out;
}

Weapon* WeaponDefine::Get(int group, int index) const {
  auto g = Group(group);
  if (index < 0 || index >= static_cast<int>(g.size())) return nullptr;
  return g[static_cast<std::size_t>(index)];
}

// Either output pointer may be null, and both targets are left untouched when no name matches.
Weapon* WeaponDefine::Find(const std::string& name, int* group, int* index) const {
  for (int gi = 0; gi < GroupCount(); ++gi) {
    auto g = Group(gi);
    for (int i = 0; i < static_cast<int>(g.size()); ++i)
      if (g[static_cast<std::size_t>(i)]->name == name) {
        if (group) *group = gi;
        if (index) *index = i;
        return g[static_cast<std::size_t>(i)];
      }
  }
  return nullptr;
}

}  // namespace rb
