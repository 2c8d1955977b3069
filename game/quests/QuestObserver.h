#pragma once
// The one long-lived quest observer: picks the day's five quests from the authored groups by
// the date, makes each report its progress into DailyQuest, and raises the quest red dot when a
// quest reaches its goal. It lives for the whole run (kept across rooms).
//
// The day's list depends only on the month and day of the month (not the year), so every device
// shows the same quests on the same date:
//   seed = 7 x month + 7 x day. For each group in order: seed a generator with `seed`, draw in
//   [0, group size), take that quest of the group (and out of the pool of all quests). Then, for
//   i = 0, 1, ... until five are taken: seed with 11 x day + 11 x month + i, draw in
//   [0, pool size), take that quest of the pool.
// The list so gives five quests when the groups hold at least five in all and are at most five.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/common/Singleton.h"
#include "game/quests/QuestItem.h"

namespace rb {

class QuestController;

class QuestObserver : public Singleton<QuestObserver> {
 public:
  // Authored: groups of quests; the first pick comes from each group, the rest from all.
  std::vector<std::vector<AssetRef<QuestItem>>> questTypeDefine;
  Ref<QuestController> initialTraceQuestController;

  // Run time.
  std::vector<QuestItem*> observingQuest;
  int cachedSeed = -1;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Indices into the pool of every quest (group by group) picked for the date.
  static std::vector<int> PickForDate(const std::vector<int>& groupSizes, int month, int day);
  static int DateSeed(int month, int day) { return 7 * month + 7 * day; }

  const std::vector<QuestItem*>& TodayQuestList();
  void LoadDailyQuest();
  void ClearQuest();
  void OnQuestClaimed(QuestItem* quest);
  void QuestProgressUpdate(QuestItem* quest);
  // When the day changed since the quests were observed: observe today's instead (their
  // progress starts over). Returns whether it did.
  bool FollowDayChange();

  // Position of a quest in today's list, -1 when not observed.
  int IndexOf(const QuestItem* quest) const;

 private:
  std::vector<QuestItem*> cachedQuestList_;
  bool started_ = false;
};

}  // namespace rb
