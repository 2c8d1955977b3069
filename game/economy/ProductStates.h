#pragma once
// The run-time state of shop products (weapons, ragdolls, rooms) and shop entries in the game
// being played: whether the player watched the rewarded ad a product asks for, whether the shop
// locked it because it is not owned, and the callbacks of the purchase in progress on an entry.
// Products and entries are shared assets, cached for the whole process and used by every engine;
// keeping this state beside them instead of on them means a new game starts from what is
// authored, and a reloaded asset cannot carry a previous game's unlocks.
#include <functional>
#include <map>
#include <string>

namespace rb {

class Asset;

class ProductStates {
 public:
  struct State {
    bool adWatched = false;      // the rewarded ad was watched to the end
    bool lockedByStore = false;  // the shop catalogue locked it (not owned)
    // An entry's purchase in progress: the last one started replaces the callbacks.
    std::function<void()> onPurchaseSuccess;
    std::function<void()> onPurchaseUsingAd;
  };
  // The state of a product or entry, created fresh on first use. Keyed by the asset's path (one
  // state per loaded file), or by the object for assets made in code.
  static State& Of(const Asset& product);
  // Forgets every state (a new game).
  static void Reset();

 private:
  static std::string KeyOf(const Asset& product);
  static inline std::map<std::string, State> states_;
};

}  // namespace rb
