/*
 * Finds or creates an asset's state in a node-based map, so a reference from Of stays valid while
 * other states are added and ends with Reset.
 */
#include "game/economy/ProductStates.h"

#include <sstream>

#include "engine/assets/Asset.h"
#include "engine/core/FreshStart.h"

namespace rb {

RB_FRESH_START(ProductStates) { ProductStates::Reset(); }

std::string ProductStates::KeyOf(const Asset& product) {
  if (!product.assetPath.empty()) return product.assetPath;
  std::ostringstream key;
  key << "@" << static_cast<const void*>(&product);
  return key.str();
}

ProductStates::State& ProductStates::Of(const Asset& product) { return states_[KeyOf(product)]; }

void ProductStates::Reset() { states_.clear(); }

}  // namespace rb
