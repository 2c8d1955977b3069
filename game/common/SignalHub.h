#pragma once
// Process-wide broadcast events that let the parts of the game talk without holding references
// to each other. Subscribe when a component starts or is enabled; unsubscribe with an equal
// listener when it is disabled or destroyed. A raise calls those subscribed when it began.
#include <functional>

#include "engine/core/Event.h"

namespace rb {

class VoxelObject;
class VoxelBakedData;
// Defined by the wallet and the shop with these underlying types:
// Currency { Coin = 0, Gem = 1, Ads = 2 }, ProductType { Weapon = 0, Ragdoll = 1, Map = 2 }.
enum class Currency : int;
enum class ProductType : int;

struct SignalHub {
  // A voxel object started (before anything else it does) / finished meshing with a mesh in place.
  static inline Event<> OnVoxelObjectStartBuild;
  static inline Event<> OnVoxelObjectBuildDone;
  // Every live voxel object calls the command with itself.
  static inline Event<std::function<void(VoxelObject*)>> OnHasCommand;
  // The in-game quality settings were applied.
  static inline Event<> OnSettingUpdate;
  // The music / effects volume was applied and stored.
  static inline Event<> OnBGMVolumeChange;
  static inline Event<> OnSFXVolumeChange;
  // A rewarded ad was asked for and none was ready.
  static inline Event<> OnAdsFailedToShown;
  // A balance changed by a signed delta; the wallet already holds the new balance.
  static inline Event<Currency, int> OnCurrencyChange;
  // A room's scene was asked to load.
  static inline Event<> OnGameLoad;
  // A voxel model was destroyed completely.
  static inline Event<const VoxelBakedData*> OnCompletelyDestroy;
  static inline Event<> OnRagdollDestroy;
  // A shop item became owned.
  static inline Event<ProductType> OnPurchaseSuccess;
  // A payment (currency or rewarded ad, watched to the end or not) was processed.
  static inline Event<> OnPaymentProcess;
};

}  // namespace rb
