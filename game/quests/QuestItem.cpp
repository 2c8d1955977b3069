/*
 * Turns game signals such as broken voxels, destroyed models and currency changes into progress
 * reports for the day's quests. Loading checks the authored lists first, because goals and targets
 * are later picked straight out of them. StartObserve stores the observer's callback and connects
 * the signals; a matching signal updates the quest's own state and calls Report, and the observer
 * then asks OnProgressUpdate for the amount. Each override of StartObserve runs the base version
 * first, so the callback is in place before anything can report.
 */
#include "game/quests/QuestItem.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"
#include "game/common/WorldEventSystem.h"
#include "game/economy/CurrencyItem.h"
#include "game/gameflow/DestructProgress.h"
#include "game/quests/QuestController.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"

namespace rb {

RB_ASSET_KIND(QuestGoBehaviour);
RB_ASSET(BackToGameGo);
RB_ASSET_KIND(QuestItem);
RB_ASSET(DestroyComboQuest);
RB_ASSET(DestroyWithWeaponQuest);
RB_ASSET(PlayInRoomQuest);
RB_ASSET(SpendMonneyQuest);
RB_ASSET(UseWeaponsQuest);

// The set is static and holds raw Weapon pointers, so it would otherwise carry entries over a
// fresh start.
RB_FRESH_START(UseWeaponsQuest) { UseWeaponsQuest::usedWeapon.clear(); }

namespace {
// "{0}" and "{1}" replaced by the arguments.
std::string Format2(std::string pattern, const std::string& a0, const std::string& a1 = {}) {
  auto put = [&](const std::string& tag, const std::string& v) {
    // The search resumes behind the inserted value, so a value that contains its own tag cannot
    // make the loop run forever.
    for (auto p = pattern.find(tag); p != std::string::npos; p = pattern.find(tag, p + v.size()))
      pattern.replace(p, tag.size(), v);
  };
  put("{0}", a0);
  put("{1}", a1);
  return pattern;
}
}  // namespace

// The screen is only switched off, not destroyed, so it can be shown again. Without a controller
// the button does nothing.
void BackToGameGo::OnGo() {
  if (QuestController* c = QuestController::Instance()) c->gameObject().SetActive(false);
}

// --- base -------------------------------------------------------------------------------------

void QuestItem::Reflect(Fields& f) {
  // OnLoaded and the overrides' RequireEntries calls repeat such field names in their error paths,
  // so a renamed field has to change in both places.
  f("trackingEventName", trackingEventName);
  f("questIcon", questIcon);
  f("iconName", iconName);
  f("questGoBehaviour", questGoBehaviour);
  f("rewardType", rewardType);
}

void QuestItem::OnLoaded() {
  if (!rewardType) throw AssetError(assetPath, "/rewardType", "a quest needs the currency it pays");
}

// Each list that goes to TodayEntry has to pass through here on loading: TodayEntry takes the seed
// modulo the list's length, and a length of zero would divide by zero.
void QuestItem::RequireEntries(std::size_t size, const char* field) const {
  if (size == 0) throw AssetError(assetPath, std::string("/") + field, "needs at least one entry (today's is picked from it)");
}

void QuestItem::StartObserve(Action a) {
  action = std::move(a);
  // worldListening_ keeps a second call from adding a second listener, which would count each
  // event twice and lose the first handle. With an empty event name just the callback is stored,
  // and the derived quest connects its own signals.
  if (!trackingEventName.empty() && !worldListening_) {
    worldHandle_ = WorldEventSystem::AddListener(trackingEventName, [this] { Report(); });
    worldListening_ = true;
  }
}

void QuestItem::StopObserve() {
  if (worldListening_) WorldEventSystem::RemoveListener(trackingEventName, worldHandle_);
  worldListening_ = false;
  listening_.clear();
  // With no callback left, a later Report does nothing.
  action = nullptr;
}

// On the 12th the seed is 444, so a list of five gives index 4.
int QuestItem::daySeed() { return TimeSystem::Today().day * 37; }
// On 12 March the seed is 7 * 15 = 105, so a list of four gives index 1.
int QuestItem::dateSeed() {
  LocalDate d = TimeSystem::Today();
  return 7 * (d.day + d.month);
}

// The floor is raised when the remainder is above one half, or exactly one half over an odd floor:
// 2.5 stays 2, 3.5 becomes 4, and -2.5 (floor -3) becomes -2.
int QuestItem::RoundHalfEven(double x) {
  double r = std::floor(x);
  double diff = x - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return static_cast<int>(r);
}

// --- destroy one model with one weapon --------------------------------------------------------

void DestroyComboQuest::TargetInfo::Reflect(Fields& f) {
  f("model", model);
  f("name", name);
}

void DestroyComboQuest::Reflect(Fields& f) {
  QuestItem::Reflect(f);
  f("rewardValue", rewardValue);
  f("TargetInfos", TargetInfos);
  f("weapons", weapons);
}

void DestroyComboQuest::OnLoaded() {
  QuestItem::OnLoaded();
  RequireEntries(TargetInfos.size(), "TargetInfos");
  RequireEntries(weapons.size(), "weapons");
  // The error path carries the index of the bad entry: a second target without a model is reported
  // at /TargetInfos/1/model.
  for (std::size_t i = 0; i < TargetInfos.size(); ++i)
    if (!TargetInfos[i].model) throw AssetError(assetPath, "/TargetInfos/" + std::to_string(i) + "/model", "needs a model");
}

// Null when today's entry has no weapon set; QuestName then shows "?".
Weapon* DestroyComboQuest::TargetWeapon() const { return TodayEntry(weapons, daySeed()).get(); }

std::string DestroyComboQuest::QuestName() const {
  Weapon* w = TargetWeapon();
  return "Find and destroy <color=#EAAC23>" + Target().name + "</color> with <color=red>" + (w ? w->name : "?") +
         "</color>";
}

void DestroyComboQuest::StartObserve(Action a) {
  QuestItem::StartObserve(std::move(a));
  listening_.push_back(SignalHub::OnCompletelyDestroy.Connect([this](const VoxelBakedData* model) {
    // Both are compared by pointer, and the weapon is the one held when the signal arrives, not
    // the one that did the earlier damage.
    if (model != Target().model.get() || WeaponControl::CurrentWeapon() != TargetWeapon()) return;
    listening_.clear();  // done: one find is the whole quest
    Report();
  }));
}

// --- break voxels with one weapon -------------------------------------------------------------

void DestroyWithWeaponQuest::Reflect(Fields& f) {
  QuestItem::Reflect(f);
  f("requirementsValue", requirementsValue);
  f("requirementsWeapon", requirementsWeapon);
  f("rewardMultiplier", rewardMultiplier);
}

void DestroyWithWeaponQuest::OnLoaded() {
  QuestItem::OnLoaded();
  RequireEntries(requirementsValue.size(), "requirementsValue");
  RequireEntries(requirementsWeapon.size(), "requirementsWeapon");
}

Weapon* DestroyWithWeaponQuest::TargetWeapon() const { return TodayEntry(requirementsWeapon, dateSeed()).get(); }

std::string DestroyWithWeaponQuest::QuestName() const {
  Weapon* w = TargetWeapon();
  return Format2("Break <color=green>{0}</color> blocks with <color=red>{1}</color>", std::to_string(Goal()),
                 w ? w->name : "?");
}

// The quest is linear, so this count is added to the stored progress on every report.
int DestroyWithWeaponQuest::OnProgressUpdate() { return DestructProgress::CachingDestroyedVoxel; }

void DestroyWithWeaponQuest::StartObserve(Action a) {
  QuestItem::StartObserve(std::move(a));
  listening_.push_back(DestructProgress::OnDestruct.Connect([this] {
    // The null test matters when today's entry has no weapon: without it, holding nothing would
    // equal the missing target and count.
    if (WeaponControl::CurrentWeapon() && WeaponControl::CurrentWeapon() == TargetWeapon()) Report();
  }));
}

// --- play in different rooms ------------------------------------------------------------------

void PlayInRoomQuest::Reflect(Fields& f) {
  QuestItem::Reflect(f);
  f("rewardMultiplier", rewardMultiplier);
  f("goalList", goalList);
}

void PlayInRoomQuest::OnLoaded() {
  QuestItem::OnLoaded();
  RequireEntries(goalList.size(), "goalList");
}

std::string PlayInRoomQuest::QuestName() const {
  return Format2("Play in <color=green>{0}</color> different rooms", std::to_string(Goal()));
}

// Restores the rooms from the stored comma-separated list, then listens for rooms that are not in
// it yet. A room counts on the first destruction in it, not on entering.
void PlayInRoomQuest::StartObserve(Action a) {
  QuestItem::StartObserve(std::move(a));
  playedRooms.clear();
  const std::string stored = Read(StoredKeys::PlayInRoomQuest);
  if (!stored.empty()) {
    std::size_t start = 0;
    while (start <= stored.size()) {
      std::size_t comma = stored.find(',', start);
      std::string name = stored.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      // Skips empty pieces, so "a,,b" gives two rooms.
      if (!name.empty()) playedRooms.insert(name);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // Rooms from earlier days are reported at once, so the new day's card starts at their number.
    // This runs inside StartObserve, so the observer must be ready for a report by then.
    Report();
  }
  // With the goal already met there is nothing left to listen for.
  if (static_cast<int>(playedRooms.size()) >= Goal()) return;
  listening_.push_back(DestructProgress::OnDestruct.Connect([this] {
    const std::string room = Engine::Get().activeScene().name;
    // insert tells whether the room is new, so further destruction in the same room neither writes
    // nor reports.
    if (room.empty() || !playedRooms.insert(room).second) return;
    std::string joined;
    // The set is sorted, so playing in "b" and then "a" stores "a,b".
    for (const auto& r : playedRooms) joined += (joined.empty() ? "" : ",") + r;
    Write(StoredKeys::PlayInRoomQuest, joined);
    if (static_cast<int>(playedRooms.size()) >= Goal()) listening_.clear();
    Report();  // last: the report may start today's quests over
  }));
}

// --- spend a currency -------------------------------------------------------------------------

void SpendMonneyQuest::Reflect(Fields& f) {
  QuestItem::Reflect(f);
  f("currencies", currencies);
  f("requiredAmounts", requiredAmounts);
  f("rewardList", rewardList);
}

void SpendMonneyQuest::OnLoaded() {
  QuestItem::OnLoaded();
  RequireEntries(currencies.size(), "currencies");
  RequireEntries(requiredAmounts.size(), "requiredAmounts");
  RequireEntries(rewardList.size(), "rewardList");
}

// Goal, currency and reward all use daySeed, so lists of equal length give entries at the same
// index and stay matched.
const CurrencyItem& SpendMonneyQuest::SpentCurrency() const { return *TodayEntry(currencies, daySeed()); }

std::string SpendMonneyQuest::QuestName() const {
  return Format2("Spend <color=green>{0}</color> <color=#EAAC23>{1}</color> today", std::to_string(Goal()),
                 SpentCurrency().currencyName);
}

// Hands over the collected amount and resets it, so the same spending is not added twice. Call it
// once per report.
int SpendMonneyQuest::OnProgressUpdate() {
  int d = lastDelta;
  lastDelta = 0;
  return d;
}

void SpendMonneyQuest::StartObserve(Action a) {
  QuestItem::StartObserve(std::move(a));
  listening_.push_back(SignalHub::OnCurrencyChange.Connect([this](Currency c, int amount) {
    // Spending arrives as a negative change: -50 adds 50 to lastDelta, while income and other
    // currencies are ignored.
    if (amount >= 0 || c != SpentCurrency().currencyType) return;
    lastDelta += -amount;
    Report();
  }));
}

// --- use different weapons in a room ----------------------------------------------------------

void UseWeaponsQuest::Reflect(Fields& f) {
  QuestItem::Reflect(f);
  f("rewardMultiplier", rewardMultiplier);
  f("goalList", goalList);
}

void UseWeaponsQuest::OnLoaded() {
  QuestItem::OnLoaded();
  RequireEntries(goalList.size(), "goalList");
}

std::string UseWeaponsQuest::QuestName() const {
  return Format2("Use <color=green>{0}</color> different weapons in a room", std::to_string(Goal()));
}

void UseWeaponsQuest::StartObserve(Action a) {
  QuestItem::StartObserve(std::move(a));
  usedWeapon.clear();
  // The count belongs to one room, so each game load starts it over. Progress is kept as a
  // maximum: two weapons in one room and one in the next still show two.
  listening_.push_back(SignalHub::OnGameLoad.Connect([] { usedWeapon.clear(); }));
  listening_.push_back(DestructProgress::OnDestruct.Connect([this] {
    if (static_cast<int>(usedWeapon.size()) > Goal()) {
      listening_.clear();
      return;
    }
    const Weapon* w = WeaponControl::CurrentWeapon();
    // A weapon reports only the first time it is used since the set was last emptied.
    if (w && usedWeapon.insert(w).second) Report();
  }));
}

}  // namespace rb
