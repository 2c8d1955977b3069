#pragma once
// The kinds of things the shop sells.
#include <string>
#include <vector>

namespace rb {

enum class ProductType : int { Weapon = 0, Ragdoll = 1, Map = 2 };

// Lets authored JSON write "Weapon" / "Ragdoll" / "Map" as well as 0 / 1 / 2.
const std::vector<std::string>& EnumNames(ProductType*);
const char* ProductTypeName(ProductType t);

}  // namespace rb
