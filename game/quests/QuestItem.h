#pragma once
// A quest is a shared data asset: what it counts, its goal and reward, and the name shown on its
// card. The day's five quests are picked from the authored ones by the date (QuestObserver);
// each listens to the game's signals from StartObserve to StopObserve and calls the observer's
// callback with itself whenever it has progress to report (OnProgressUpdate gives the amount).
//
// "Today's entry" of a list is the entry at index (seed mod length), with daySeed (day of the
// month x 37) or dateSeed (7 x (day of the month + month)) from the local date, so every device
// shows the same quest on the same date.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Event.h"

namespace rb {

class CurrencyItem;
class VoxelBakedData;
class Weapon;

// What a quest card's go button does.
class QuestGoBehaviour : public Asset {
 public:
  virtual void OnGo() = 0;
};

// Closes the quest screen, so the player is back in the room.
class BackToGameGo : public QuestGoBehaviour {
 public:
  void OnGo() override;
};

class QuestItem : public Asset {
 public:
  using Action = std::function<void(QuestItem*)>;

  // Run time: the observer's callback while observed.
  Action action;
  // Authored.
  std::string trackingEventName;  // the world event the plain quest counts
  std::string questIcon;          // the card's icon (an emoji or a sprite name)
  // The icon sprite's asset name, which picks the card's background ("weapon", "ragdoll",
  // "shop", "map"); empty: the file name of questIcon.
  std::string iconName;
  AssetRef<QuestGoBehaviour> questGoBehaviour;
  AssetRef<CurrencyItem> rewardType;

  void Reflect(Fields& f) override;
  void OnLoaded() override;

  virtual int RewardsValue() const = 0;
  virtual std::string QuestName() const = 0;
  virtual int Goal() const = 0;
  virtual bool IsLinearProgress() const { return true; }
  virtual const std::string& Icon() const { return questIcon; }
  // The amount to report now (added when linear, else the new value kept as a maximum).
  virtual int OnProgressUpdate() { return 1; }
  virtual void StartObserve(Action a);
  virtual void StopObserve();

  // From the local date.
  static int daySeed();
  static int dateSeed();
  // The entry at seed mod size (the list must not be empty).
  template <class T>
  static const T& TodayEntry(const std::vector<T>& list, int seed) {
    return list[static_cast<std::size_t>(((seed % static_cast<int>(list.size())) + static_cast<int>(list.size())) %
                                         static_cast<int>(list.size()))];
  }
  // x rounded to the nearest integer, halves to the even one.
  static int RoundHalfEven(double x);

 protected:
  void Report() {
    if (action) action(this);
  }
  // Throws when an authored list is empty (today's entry could not be taken).
  void RequireEntries(std::size_t size, const char* field) const;
  std::vector<Connection> listening_;

 private:
  Event<>::Handle worldHandle_ = 0;
  bool worldListening_ = false;
};

// Destroy one named model completely with one weapon (both today's entries).
class DestroyComboQuest : public QuestItem {
 public:
  struct TargetInfo {
    AssetRef<VoxelBakedData> model;
    std::string name;
    void Reflect(Fields& f);
  };
  int rewardValue = 0;
  std::vector<TargetInfo> TargetInfos;
  std::vector<AssetRef<Weapon>> weapons;

  void Reflect(Fields& f) override;
  void OnLoaded() override;
  int RewardsValue() const override { return rewardValue; }
  std::string QuestName() const override;
  int Goal() const override { return 1; }
  void StartObserve(Action a) override;

  const TargetInfo& Target() const { return TodayEntry(TargetInfos, daySeed()); }
  Weapon* TargetWeapon() const;
};

// Break a number of voxels with one weapon.
class DestroyWithWeaponQuest : public QuestItem {
 public:
  std::vector<int> requirementsValue;
  std::vector<AssetRef<Weapon>> requirementsWeapon;
  float rewardMultiplier = 1.f;

  void Reflect(Fields& f) override;
  void OnLoaded() override;
  int RewardsValue() const override { return RoundHalfEven(static_cast<double>(rewardMultiplier) * Goal()); }
  std::string QuestName() const override;
  int Goal() const override { return TodayEntry(requirementsValue, dateSeed()); }
  int OnProgressUpdate() override;
  void StartObserve(Action a) override;

  Weapon* TargetWeapon() const;
};

// Play in a number of different rooms (rooms played on earlier days count too).
class PlayInRoomQuest : public QuestItem {
 public:
  std::set<std::string> playedRooms;  // run time
  float rewardMultiplier = 1.f;
  std::vector<int> goalList;

  void Reflect(Fields& f) override;
  void OnLoaded() override;
  int RewardsValue() const override { return RoundHalfEven(static_cast<double>(rewardMultiplier) * Goal()); }
  std::string QuestName() const override;
  int Goal() const override { return TodayEntry(goalList, dateSeed()); }
  bool IsLinearProgress() const override { return false; }
  int OnProgressUpdate() override { return static_cast<int>(playedRooms.size()); }
  void StartObserve(Action a) override;
};

// Spend an amount of one currency today.
class SpendMonneyQuest : public QuestItem {
 public:
  std::vector<AssetRef<CurrencyItem>> currencies;
  std::vector<int> requiredAmounts;
  std::vector<int> rewardList;
  int lastDelta = 0;  // run time

  void Reflect(Fields& f) override;
  void OnLoaded() override;
  int RewardsValue() const override { return TodayEntry(rewardList, daySeed()); }
  std::string QuestName() const override;
  int Goal() const override { return TodayEntry(requiredAmounts, daySeed()); }
  int OnProgressUpdate() override;
  void StartObserve(Action a) override;

  const CurrencyItem& SpentCurrency() const;
};

// Use a number of different weapons in one room.
class UseWeaponsQuest : public QuestItem {
 public:
  static inline std::set<const Weapon*> usedWeapon;
  float rewardMultiplier = 1.f;
  std::vector<int> goalList;

  void Reflect(Fields& f) override;
  void OnLoaded() override;
  int RewardsValue() const override { return RoundHalfEven(static_cast<double>(rewardMultiplier) * Goal()); }
  std::string QuestName() const override;
  int Goal() const override { return TodayEntry(goalList, daySeed()); }
  bool IsLinearProgress() const override { return false; }
  int OnProgressUpdate() override { return static_cast<int>(usedWeapon.size()); }
  void StartObserve(Action a) override;
};

}  // namespace rb
