/*
 * Empties the process-wide listener lists on a fresh start, so that listeners of an earlier game
 * are not called in the next. An event added to SignalHub needs its own Clear() here, since each
 * one is listed by hand.
 */
#include "game/common/SignalHub.h"

#include "engine/core/FreshStart.h"
#include "game/common/WorldEventSystem.h"

namespace rb {

// A new game starts with nobody listening.
RB_FRESH_START(SignalHub) {
  SignalHub::OnVoxelObjectStartBuild.Clear();
  SignalHub::OnVoxelObjectBuildDone.Clear();
  SignalHub::OnHasCommand.Clear();
  SignalHub::OnSettingUpdate.Clear();
  SignalHub::OnBGMVolumeChange.Clear();
  SignalHub::OnSFXVolumeChange.Clear();
  SignalHub::OnAdsFailedToShown.Clear();
  SignalHub::OnCurrencyChange.Clear();
  SignalHub::OnGameLoad.Clear();
  SignalHub::OnCompletelyDestroy.Clear();
  SignalHub::OnRagdollDestroy.Clear();
  SignalHub::OnPurchaseSuccess.Clear();
  SignalHub::OnPaymentProcess.Clear();
}

RB_FRESH_START(WorldEventSystem) { WorldEventSystem::impactEvent.clear(); }

}  // namespace rb
