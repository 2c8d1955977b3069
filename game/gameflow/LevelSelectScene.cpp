/*
 * Drives the menu's room selection: it lists the rooms, keeps one of them selected, slides the
 * list to it and starts it. Taps on entries and the left and right buttons meet in SelectLevel,
 * where choosing the selected entry again leads to Play. Play either shakes a locked room's buy
 * button or shows the loading panel and changes the scene once the panel calls back. Entries can
 * be authored; with an empty list Start builds them from the build list, and the container's
 * position depends on their order in levelItems.
 */
#include "game/gameflow/LevelSelectScene.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/Commons.h"
#include "game/common/SignalHub.h"
#include "game/economy/ShopItemData.h"
#include "game/gameflow/LevelItem.h"
#include "game/gameflow/LoadingPanel.h"
#include "game/services/ServiceManager.h"
#include "game/ui/ConfirmPopup.h"
#include "game/ui/DialogPopup.h"

namespace rb {

RB_FRESH_START(LevelSelectScene) { LevelSelectScene::ResetGlobals(); }

RB_COMPONENT(LevelSelectScene);
RB_METHOD(LevelSelectScene, Play);
RB_METHOD(LevelSelectScene, MoveLeft);
RB_METHOD(LevelSelectScene, MoveRight);

namespace {

// "scenes/living_room.json" -> "Living Room".
std::string DisplayName(const std::string& stem) {
  std::string out;
  bool up = true;
  for (char c : stem) {
    if (c == '_' || c == '-') {
      out += ' ';
      up = true;
      continue;
    }
    // std::toupper is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char. Letters after the first of a word keep their case.
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    up = false;
  }
  return out;
}

}  // namespace

void LevelSelectScene::ResetGlobals() { instance_.Reset(); }

void LevelSelectScene::Reflect(Fields& f) {
  f("levelItem", levelItem);
  f("levelItems", levelItems);
  f("levelContainer", levelContainer);
  f("itemSpacing", itemSpacing, AtLeast(0.0));
  f("swipe", swipe);
  f("sfxSource", sfxSource);
  f("leftButton", leftButton);
  f("rightButton", rightButton);
  f("playButton", playButton);
  f("confirmPopup", confirmPopup);
  f("dialogPopup", dialogPopup);
}

void LevelSelectScene::Start() {
  // Entries find the menu through this instance when they are clicked, so clicks have no effect
  // before it is set.
  instance_ = Ref<LevelSelectScene>(this);
  // Authored entries take precedence; the build list is used when there are none.
  if (levelItems.empty()) MakeEntriesFromBuildList();
  if (auto* b = leftButton.Get()) b->onClick.Add(this, &LevelSelectScene::MoveLeft);
  if (auto* b = rightButton.Get()) b->onClick.Add(this, &LevelSelectScene::MoveRight);
  if (auto* b = playButton.Get()) b->onClick.Add(this, &LevelSelectScene::Play);
  // The second entry (the first when there is only one) is offered a moment after the menu opens.
  Commons::SetTimeout(
      this,
      [this] {
        if (levelItems.empty()) return;
        std::size_t i = std::min<std::size_t>(1, levelItems.size() - 1);
        // A player who was quicker keeps their choice. Without the test for an existing selection,
        // an entry already tapped would be selected a second time, and that means Play.
        if (LevelItem* item = levelItems[i].Get(); item && !selecting_) SelectLevel(item);
      },
      kFirstSelectDelay);
  if (LoadingPanel* panel = LoadingPanel::Instance()) panel->Hide();
}

void LevelSelectScene::OnDestroy() {
  // Stops the slide before the menu goes, so it no longer moves the container.
  slide_.Kill();
  if (auto* b = leftButton.Get()) b->onClick.Remove(this, &LevelSelectScene::MoveLeft);
  if (auto* b = rightButton.Get()) b->onClick.Remove(this, &LevelSelectScene::MoveRight);
  if (auto* b = playButton.Get()) b->onClick.Remove(this, &LevelSelectScene::Play);
  if (instance_.Get() == this) instance_.Reset();
}

void LevelSelectScene::MakeEntriesFromBuildList() {
  ui::RectTransform* container = levelContainer.Get();
  if (!levelItem || !container) {
    Log::Warning("room selection: no entry template or container, so no rooms to choose from");
    return;
  }
  SceneManager& sm = Engine::Get().scenes();
  // Every scene after the menu in the build list is a room.
  for (int index = 1; index < sm.sceneCountInBuildSettings(); ++index) {
    std::string stem = std::filesystem::path(sm.PathOf(index)).stem().string();
    GameObject* g = Instantiate(*levelItem, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f), &container->transform());
    LevelItem* item = g ? g->GetComponent<LevelItem>() : nullptr;
    if (!item) {
      Log::Error("room selection: the entry template ", levelItem.path, " has no LevelItem");
      if (g) Destroy(g);
      // Further copies come from the same template and would fail the same way, so the loop ends
      // at the first.
      return;
    }
    item->Setup(index, DisplayName(stem), "pictures/rooms/" + stem + ".png");
    // LevelItem::Start draws the lock and price from this field, so it has to be set by then.
    item->shopItemData = LevelItem::ShopEntryOf(index);
    // The shop's name for the room, when it sells it.
    if (item->shopItemData && item->levelName) item->levelName->SetText(item->shopItemData->ItemName());
    item->confirmPopup = confirmPopup;
    item->dialogPopup = dialogPopup;
    if (auto* r = g->GetComponent<ui::RectTransform>())
      r->SetAnchoredPosition({itemSpacing * static_cast<float>(levelItems.size()), 0.f});
    levelItems.emplace_back(item);
  }
  // Null brings the list to the second entry at once, the one Start offers a moment later.
  CentreOn(nullptr);
}

void LevelSelectScene::CentreOn(const LevelItem* item) {
  ui::RectTransform* container = levelContainer.Get();
  if (!container || levelItems.empty()) return;
  std::size_t i = 0;
  for (; i < levelItems.size(); ++i)
    if (levelItems[i].Get() == item) break;
  // Reached when the item is not in the list, as with null: take the second entry, or the first
  // when it is the only one.
  if (i == levelItems.size()) i = std::min<std::size_t>(1, levelItems.size() - 1);
  // The container moves against the entry's offset: with a spacing of 300 the third entry (i = 2)
  // needs x = -600. The height stays as it is.
  glm::vec2 to(-itemSpacing * static_cast<float>(i), container->GetAnchoredPosition().y);
  // An earlier slide would go on writing its own positions against the new target.
  slide_.Kill();
  if (!item) {
    container->SetAnchoredPosition(to);
    return;
  }
  Ref<ui::RectTransform> ref(container);
  // Starts from wherever the container is now, so a new choice in mid-slide continues without a
  // jump.
  slide_ = DOAnchorPos([ref] { return ref ? ref->GetAnchoredPosition() : glm::vec2(0.f); },
                       [ref](glm::vec2 p) {
                         if (ref) ref->SetAnchoredPosition(p);
                       },
                       to, 0.25f)
               .SetEase(Ease::OutCubic)
               .SetTarget(this);
}

void LevelSelectScene::SelectLevel(LevelItem* item) {
  if (!item) return;
  LevelItem* current = selecting_.Get();
  if (current) current->SetState(false);
  if (item == current) {
    Play();
  } else {
    selecting_ = Ref<LevelItem>(item);
    item->SetState(true);
    CentreOn(item);
  }
  if (auto* src = sfxSource.Get(); src && swipe) src->PlayOneShot(swipe.ptr);
}

void LevelSelectScene::MoveSelect(int delta) {
  if (levelItems.empty()) return;
  // Without a selection the search leaves this at 0, so a step of +1 goes to the second entry.
  int at = 0;
  for (std::size_t i = 0; i < levelItems.size(); ++i)
    if (levelItems[i].Get() == selecting_.Get()) at = static_cast<int>(i);
  // Keeps the index inside the list: from entry 1 of four, +1 gives 2, and no step reaches below 0
  // or above 3.
  int to = std::clamp(at + delta, 0, static_cast<int>(levelItems.size()) - 1);
  SelectLevel(levelItems[static_cast<std::size_t>(to)].Get());
}

void LevelSelectScene::Play() {
  if (loading_) return;  // the panel is already on its way; one room at a time
  LevelItem* item = selecting_.Get();
  if (!item) {
    ServiceManager::TryLog("scene_select_null");
    return;
  }
  if (item->IsLocking()) {
    // A locked room is not loaded; shaking its buy button shows what is missing.
    item->TryToBreakLock();
    return;
  }
  // Copied out because the callback runs later and should not depend on the entry.
  const int index = item->sceneIndex;
  ServiceManager::TryLog("scene_select_" + std::to_string(index));
  LoadingPanel* panel = LoadingPanel::Instance();
  if (!panel) {
    ServiceManager::TryLog("loading_panel_null");
    return;
  }
  // Set after the last early return, so a locked room or an absent panel leaves Play ready for
  // another try.
  loading_ = true;
  panel->Show([index] {
    Engine::Get().scenes().LoadScene(index);
    // Raised after the load has been requested, so listeners hear of it once the scene change is
    // under way.
    SignalHub::OnGameLoad.Raise();
  });
}

}  // namespace rb
