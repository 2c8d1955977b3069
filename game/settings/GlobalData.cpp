#include "game/settings/GlobalData.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "game/common/StoredKeys.h"

namespace rb {

RB_COMPONENT(GlobalData);

GlobalData::Hooks& GlobalData::hooks() {
  static Hooks h;
  return h;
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
  Hooks& h = hooks();
  if (h.loadWallet) h.loadWallet();
  if (h.initShopState) h.initShopState(*this);
  if (h.initServices) h.initServices(*this);
  LogPlayerCoinsLastSession();
}

void GlobalData::LogPlayerCoinsLastSession() {
  const int playing = Read(StoredKeys::CoinsFromPlaying);
  const int quest = Read(StoredKeys::CoinsFromQuest);
  auto& send = hooks().logEvent;
  bool sent = false;
  if (send) {
    sent = send("coinsFromPlaying", "coins", playing);
    sent = send("coinsFromQuest", "coins", quest) && sent;
  }
  if (!sent) Log::Info("Analytics service is not ready; coins of the last session were not reported");
  Write(StoredKeys::CoinsFromPlaying, 0);
  Write(StoredKeys::CoinsFromQuest, 0);
}

const GameSettingPreset* GlobalData::Preset(int index) const {
  if (index < 0 || index >= PresetCount()) return nullptr;
  return gameSettingPresets[static_cast<std::size_t>(index)].get();
}

}  // namespace rb
