/*
 * Turns the authored layer names into bit masks, serves the quality presets by index and drives
 * the game's start-up. Awake claims the single instance and builds the masks, so they are ready
 * before Start hands control to the installed GameStartup steps: wallet, shop state, then
 * services. The coin report comes last, because it sends through the same steps and needs the
 * services set up first.
 */
#include "game/settings/GlobalData.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "game/common/StoredKeys.h"

namespace rb {

// Drops the installed steps, so Startup() falls back to the defaults until SetStartup is called
// again.
RB_FRESH_START(GlobalDataStartup) { GlobalData::SetStartup(nullptr); }

RB_COMPONENT(GlobalData);

namespace {
GameStartup* g_startup = nullptr;
}  // namespace

void GlobalData::SetStartup(GameStartup* steps) { g_startup = steps; }

// The defaults are built on the first call and live until the program ends, so the returned
// reference holds even when nothing is installed. Installed steps are not owned and must outlive
// their use here.
GameStartup& GlobalData::Startup() {
  static GameStartup defaults;
  return g_startup ? *g_startup : defaults;
}

void GlobalData::Reflect(Fields& f) {
  f("destructLayerNames", destructLayerNames, NameOf("layer"));
  f("rigidWithNonDestructLayerNames", rigidWithNonDestructLayerNames, NameOf("layer"));
  f("convexBoxLayerNames", convexBoxLayerNames, NameOf("layer"));
  f("justDestructNames", justDestructNames, NameOf("layer"));
  f("groundLayerNames", groundLayerNames, NameOf("layer"));
  f("gameSettingPresets", gameSettingPresets);
  f("weaponDefine", weaponDefine);
  f("voxelObjectLibrary", voxelObjectLibrary);
  f("shopData", shopData);
}

// A copy that fails to claim the instance leaves its masks at 0. Missing presets are only logged,
// and an unset slot stays in the array so that the other indices keep their meaning.
void GlobalData::Awake() {
  if (!ClaimInstance()) return;
  ResolveLayerMasks();
  if (gameSettingPresets.empty()) Log::Error("GlobalData: gameSettingPresets is empty; quality settings cannot be applied");
  for (std::size_t i = 0; i < gameSettingPresets.size(); ++i)
    if (!gameSettingPresets[i]) Log::Error("GlobalData: gameSettingPresets/", i, " is not set");
}

void GlobalData::ResolveLayerMasks() {
  auto mask = [](const char* field, const std::vector<std::string>& names) {
    int m = 0;
    for (const std::string& n : names) {
      int layer = LayerMask::NameToLayer(n);
      if (layer < 0)
        Log::Error("GlobalData: ", field, ": unknown physics layer \"", n, "\"");
      else
        m |= 1 << layer;
    }
    return m;
  };
  destructLayer = mask("destructLayerNames", destructLayerNames);
  rigidWithNonDestructLayer = mask("rigidWithNonDestructLayerNames", rigidWithNonDestructLayerNames);
  convexBoxLayer = mask("convexBoxLayerNames", convexBoxLayerNames);
  justDestruct = mask("justDestructNames", justDestructNames);
  groundLayer = mask("groundLayerNames", groundLayerNames);
}

void GlobalData::Start() {
  if (Instance() != this) return;  // a copy that is on its way out
  GameStartup& steps = Startup();
  steps.LoadWallet();
  steps.InitShopState(*this);
  steps.InitServices(*this);
  LogPlayerCoinsLastSession();
}

void GlobalData::LogPlayerCoinsLastSession() {
  const int playing = Read(StoredKeys::CoinsFromPlaying);
  const int quest = Read(StoredKeys::CoinsFromQuest);
  GameStartup& steps = Startup();
  bool sent = steps.LogEvent("coinsFromPlaying", "coins", playing);
  // The call stands before "&& sent" so that the quest event goes out even when the first one
  // failed.
  sent = steps.LogEvent("coinsFromQuest", "coins", quest) && sent;
  if (!sent) Log::Info("Analytics service is not ready; coins of the last session were not reported");
  // Both counters are cleared whether or not the events were sent, so the next session counts from
  // 0.
  Write(StoredKeys::CoinsFromPlaying, 0);
  Write(StoredKeys::CoinsFromQuest, 0);
}

const GameSettingPreset* GlobalData::Preset(int index) const {
  if (index < 0 || index >= PresetCount()) return nullptr;
  return gameSettingPresets[static_cast<std::size_t>(index)].get();
}

}  // namespace rb
