#pragma once
// The weapon catalogue: ordered groups (keyed by the group's icon), each an ordered list of
// weapons. The order is the weapon box's; weapons are addressed by (group, index) elsewhere.
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "game/common/FakeMap.h"
#include "game/weapons/Weapon.h"

namespace rb {

class WeaponDefine : public Asset {
 public:
  FakeMap<std::string, std::vector<AssetRef<Weapon>>> weaponMap;

  void Reflect(Fields& f) override;
  void OnLoaded() override;

  int GroupCount() const { return static_cast<int>(weaponMap.Count()); }
  // The weapons of a group in order; empty for an index out of range.
  std::vector<Weapon*> Group(int group) const;
  // Null when out of range.
  Weapon* Get(int group, int index) const;
  // The first weapon with this name, and where it sits; null when none has it.
  Weapon* Find(const std::string& name, int* group = nullptr, int* index = nullptr) const;
};

}  // namespace rb
