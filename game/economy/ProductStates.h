#pragma once
// The run-time lock state of shop products (weapons, ragdolls, rooms) in the game being played:
// whether the player watched the rewarded ad a product asks for, and whether the shop locked it
// because it is not owned. Products are shared assets, cached for the whole process and used by
// every engine; keeping this state beside them instead of on them means a new game starts from
// what is authored, and a reloaded asset cannot carry a previous game's unlocks.
#include <map>
#include <string>

namespace rb {

class Asset;

class ProductStates {
 public:
  struct State {
    bool adWatched = false;      // the rewarded ad was watched to the end
    bool lockedByStore = false;  // the shop catalogue locked it (not owned)
  };
  // The state of a product, created fresh on first use. Keyed by the asset's path (one state per
  // loaded file), or by the object for products made in code.
  static State& Of(const Asset& product);
  // Forgets every state (a new game).
  static void Reset();

 private:
  static std::string KeyOf(const Asset& product);
  static inline std::map<std::string, State> states_;
};

}  // namespace rb
