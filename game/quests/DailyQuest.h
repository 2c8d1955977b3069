#pragma once
// Today's quest progress and claimed chests, kept in the key-value store and started over when
// the day of the month changes (a month later on the same day counts as the same day).
//
// "DailyQuestProgress" holds five 32-bit little-endian signed counters in quest order followed by
// a 32-bit check word over them (a record of the five counters alone still reads), and
// "DailyQuestChest" one byte per chest indexed by its required quest count, both encoded with
// the device-keyed ByteEncoder. The encoder carries no check of its own: a record written on
// another device decodes to noise, which the check word and the flags' 0/1 tell apart. A counter of kClaimed means the quest's reward was taken and
// ignores every further report.
//
// A stored record that cannot be read (damaged, written on another device) starts the day's
// quests (or chests) over with one error line; its text is first copied aside under a key of its
// own ("DailyQuestProgress_Unreadable", then "..._2", ...; never deleted), so nothing is lost.
// The other record is read as usual.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/common/ByteEncoder.h"
#include "game/common/StoredKeys.h"

namespace rb {

class DailyQuest {
 public:
  static constexpr int QUEST_COUNT = 5;
  static constexpr int CHEST_COUNT = 6;
  static constexpr int kClaimed = -1;
  // Counters stop growing here; a stored value outside [kClaimed, kMaxProgress] (or a chest byte
  // other than 0 and 1) marks a record that decoded to noise, as one from another device does.
  static constexpr int kMaxProgress = 1'000'000'000;

  static inline std::vector<int> questProgress = std::vector<int>(QUEST_COUNT, 0);
  static inline Bytes claimedChest = Bytes(CHEST_COUNT, 0);

  // Reloads when the stored day is not today's day of the month, then returns the counters.
  static const std::vector<int>& GetTodayProgress();
  // The counter without any day check; 0 for an index out of range.
  static int GetQuestProgressUnsafe(int index);
  // Adds delta / keeps the larger value; nothing while the quest is claimed or out of range.
  static void UpdateProgressDelta(int index, int delta);
  static void UpdateProgress(int index, int value);
  static void MarkQuestClaimed(int index);
  static void MarkChestClaimed(int index);
  static bool IsChestClaimed(int index);

  static void LoadProgress();
  static void SaveProgress();

  static constexpr std::size_t kPlainRecordBytes = 20;    // five counters
  static constexpr std::size_t kCheckedRecordBytes = 24;  // and the check word
  // The image of five counters with its check word, and its inverse: empty when readable (out
  // is then set), else why not.
  static Bytes PackProgress(const std::vector<int>& values);
  static std::string UnpackProgress(const Bytes& bytes, std::vector<int>& out);

  // Where the last unreadable record was kept (empty when none this run).
  static const std::string& KeptUnder() { return keptUnder_; }

  static void Reset();

 private:
  static bool ReadRecord(const StringKey& key, const std::function<std::string(const Bytes&)>& check);
  static std::string KeepAside(const std::string& baseKey, const std::string& text);
  static inline std::string keptUnder_;
};

}  // namespace rb
