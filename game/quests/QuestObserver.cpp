/*
 * Picks the day's quests from the authored groups by date, observes them and turns their reports
 * into saved progress. Start loads the stored progress before observing, since a quest may report
 * from within StartObserve. Each report goes through QuestProgressUpdate, which first moves on to
 * the new day's list if the date has changed. A quest's position in observingQuest is also its
 * index in DailyQuest, for progress and claims alike, so the order of that list matters.
 */
#include "game/quests/QuestObserver.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/SeededRandom.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"
#include "game/quests/DailyQuest.h"
#include "game/quests/NotifyDot.h"
#include "game/quests/QuestController.h"

namespace rb {

RB_COMPONENT(QuestObserver);

void QuestObserver::Reflect(Fields& f) {
  f("questTypeDefine", questTypeDefine);
  f("initialTraceQuestController", initialTraceQuestController);
}

void QuestObserver::Awake() { ClaimInstance(); }

// Takes one quest from each non-empty group until the day is full, then fills the free places from
// what is left. Indices run flat over all groups: sizes {2, 3} start at 0 and 2, so offset 1 in
// the second group is index 3. A picked index leaves the pool and cannot come twice; with too few
// quests the result is shorter.
std::vector<int> QuestObserver::PickForDate(const std::vector<int>& groupSizes, int month, int day) {
  std::vector<int> pool;  // flat indices still to pick from
  std::vector<int> groupStart;
  int total = 0;
  for (int size : groupSizes) {
    groupStart.push_back(total);
    for (int k = 0; k < size; ++k) pool.push_back(total + k);
    total += size;
  }
  std::vector<int> out;
  SeededRandom rng(0);
  const int seed = DateSeed(month, day);
  for (std::size_t g = 0; g < groupSizes.size() && static_cast<int>(out.size()) < DailyQuest::QUEST_COUNT; ++g) {
    if (groupSizes[g] <= 0) continue;
    // Seeding again for each group makes the offset depend on the date and the group's size, not
    // on the groups before it.
    rng.Seed(seed);
    const int pick = groupStart[g] + rng.Range(0, groupSizes[g]);
    out.push_back(pick);
    pool.erase(std::find(pool.begin(), pool.end(), pick));
  }
  for (int i = 0; static_cast<int>(out.size()) < DailyQuest::QUEST_COUNT && !pool.empty(); ++i) {
    // The step number is part of the seed: on 5 March the draws use 88, 89, 90 and so on.
    rng.Seed(11 * day + 11 * month + i);
    const int k = rng.Range(0, static_cast<int>(pool.size()));
    out.push_back(pool[static_cast<std::size_t>(k)]);
    pool.erase(pool.begin() + k);
  }
  return out;
}

const std::vector<QuestItem*>& QuestObserver::TodayQuestList() {
  const LocalDate today = TimeSystem::Today();
  const int seed = DateSeed(today.month, today.day);
  if (seed == cachedSeed) return cachedQuestList_;
  cachedSeed = seed;
  cachedQuestList_.clear();
  std::vector<int> sizes;
  std::vector<QuestItem*> flat;
  for (const auto& group : questTypeDefine) {
    sizes.push_back(static_cast<int>(group.size()));
    for (const auto& q : group) flat.push_back(q.get());
  }
  for (int i : PickForDate(sizes, today.month, today.day)) cachedQuestList_.push_back(flat[static_cast<std::size_t>(i)]);
  return cachedQuestList_;
}

void QuestObserver::Start() {
  // An instance that is not the registered one leaves started_ unset, so FollowDayChange does
  // nothing on it either.
  if (Instance() != this) return;
  started_ = true;
  DailyQuest::LoadProgress();
  LoadDailyQuest();
}

void QuestObserver::OnDestroy() {
  if (Instance() == this) ClearQuest();
  Singleton<QuestObserver>::OnDestroy();
}

void QuestObserver::LoadDailyQuest() {
  const auto& list = TodayQuestList();
  const std::size_t n = std::min(list.size(), DailyQuest::questProgress.size());
  for (std::size_t i = 0; i < n; ++i) {
    QuestItem* q = list[i];
    if (!q) continue;
    // Listed before StartObserve, because a quest with stored progress reports at once and IndexOf
    // has to find it.
    observingQuest.push_back(q);
    q->StartObserve([this](QuestItem* quest) { QuestProgressUpdate(quest); });
  }
  if (QuestController* c = initialTraceQuestController.Get()) c->InitView();
}

void QuestObserver::ClearQuest() {
  for (QuestItem* q : observingQuest)
    if (q) q->StopObserve();
  observingQuest.clear();
}

int QuestObserver::IndexOf(const QuestItem* quest) const {
  auto it = std::find(observingQuest.begin(), observingQuest.end(), quest);
  return it == observingQuest.end() ? -1 : static_cast<int>(it - observingQuest.begin());
}

bool QuestObserver::FollowDayChange() {
  if (!started_ || Read(StoredKeys::Day) == TimeSystem::Today().day) return false;
  // The old quests are let go first; otherwise a quest picked on both days would be listed twice.
  ClearQuest();
  DailyQuest::LoadProgress();
  LoadDailyQuest();
  return true;
}

void QuestObserver::OnQuestClaimed(QuestItem* quest) {
  const int index = IndexOf(quest);
  if (index < 0) return;
  DailyQuest::MarkQuestClaimed(index);
  DailyQuest::SaveProgress();
}

void QuestObserver::QuestProgressUpdate(QuestItem* quest) {
  // A linear quest's amount is taken now, so none of it stays behind in the quest.
  const bool linear = quest->IsLinearProgress();
  int delta = linear ? quest->OnProgressUpdate() : 0;
  // The first report after midnight starts today's list; it counts there if the quest is in it.
  FollowDayChange();
  const int index = IndexOf(quest);
  // The day change may have dropped this quest from the list, and its report is then discarded.
  if (index < 0) return;
  if (linear)
    DailyQuest::UpdateProgressDelta(index, delta);
  else
    DailyQuest::UpdateProgress(index, quest->OnProgressUpdate());
  DailyQuest::SaveProgress();
  if (DailyQuest::GetQuestProgressUnsafe(index) >= quest->Goal()) NotifyDot::SetNotifyEvent(NotifyEventType::Quest, true);
}

}  // namespace rb
