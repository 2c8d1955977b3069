/*
 * Offers the player a different room and acts on the answer. Setup draws a random scene index from
 * the rooms that exist, keeps it in randomMapIndex and shows the panel; the yes handler later
 * loads that same index. Start and OnDestroy attach and detach the two button handlers as a pair.
 */
#include "game/gameflow/ChangeRoomPanel.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/gameflow/DestructProgress.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_COMPONENT(ChangeRoomPanel);

void ChangeRoomPanel::Reflect(Fields& f) {
  f("yesButton", yesButton);
  f("noButton", noButton);
  f("mapImage", mapImage);
  f("mapIcons", mapIcons);
  f("randomMapIndex", randomMapIndex, NameOf("scene"));
}

void ChangeRoomPanel::Start() {
  if (auto* yes = yesButton.Get()) yes->onClick.Add(this, &ChangeRoomPanel::OnYes);
  if (auto* no = noButton.Get()) no->onClick.Add(this, &ChangeRoomPanel::OnNo);
}

void ChangeRoomPanel::OnDestroy() {
  if (auto* yes = yesButton.Get()) yes->onClick.Remove(this, &ChangeRoomPanel::OnYes);
  if (auto* no = noButton.Get()) no->onClick.Remove(this, &ChangeRoomPanel::OnNo);
}

void ChangeRoomPanel::Setup() {
  // Rooms are scenes 1 to 6; while the build list holds fewer, offer only rooms that exist.
  int count = Engine::Get().scenes().sceneCountInBuildSettings();
  // Build indices start at 0, so the highest is count - 1: with 4 scenes last is 3, and with only
  // scene 0 it is 0, which leaves the panel as it was.
  int last = std::min(kLastRoom, count - 1);
  if (last < kFirstRoom) {
    Log::Warning("ChangeRoomPanel: the build list has no room to offer");
    return;
  }
  randomMapIndex = Random::Range(kFirstRoom, last + 1);
  // Room 1 uses mapIcons[0]; a list too short for the room gives an empty picture.
  auto i = static_cast<std::size_t>(randomMapIndex - 1);
  shownIcon_ = i < mapIcons.size() ? mapIcons[i] : std::string();
  if (auto* img = mapImage.Get()) img->SetEmoji(shownIcon_);
  gameObject().SetActive(true);
}

void ChangeRoomPanel::OnYes() {
  // The voxel counters are static and survive the scene change, so without this the old room's
  // destruction would count in the next one.
  DestructProgress::ClearCounters();
  Engine::Get().scenes().LoadScene(randomMapIndex);
  ServiceManager::SetCounterInter();
  ServiceManager::ShowInter();
}

void ChangeRoomPanel::OnNo() {
  gameObject().SetActive(false);
  ServiceManager::ShowInter();
}

}  // namespace rb
