#pragma once
// Every key the game keeps in the persistent key-value store, with its type and the value read
// when it is absent. Owners read and write through these so that names and defaults live in one
// place. Keys with a suffix (an item, achievement or spawner name) are made with Key().
#include <string>
#include <string_view>

#include "game/common/KeyValueStore.h"

namespace rb {

struct IntKey {
  std::string_view name;
  int defaultValue;
};
struct FloatKey {
  std::string_view name;
  float defaultValue;
};
struct StringKey {
  std::string_view name;
  std::string_view defaultValue;
};
// A family of int keys: prefix + a name.
struct IntKeyFamily {
  std::string_view prefix;
  int defaultValue;
  std::string Key(std::string_view suffix) const { return std::string(prefix) + std::string(suffix); }
};

namespace StoredKeys {
// Encoded wallet record: player name and currency balances ("" means a new wallet is made).
inline constexpr StringKey PlayerGlobalInfo{"PlayerGlobalInfo", ""};
// A wallet record that could not be read, moved aside when the next change saves a new one.
inline constexpr StringKey PlayerGlobalInfoUnreadable{"PlayerGlobalInfo_Unreadable", ""};
// Paid state of one shop item, "PaidState_" + item name; kOwned means owned.
inline constexpr IntKeyFamily PaidState{"PaidState_", 0};
inline constexpr int kOwned = -1;
// Coins picked up in rooms / granted by quests and the chest since last reported to analytics.
inline constexpr IntKey CoinsFromPlaying{"CoinsFromPlaying", 0};
inline constexpr IntKey CoinsFromQuest{"CoinsFromQuest", 0};
// Day of the month the stored daily-quest progress belongs to.
inline constexpr IntKey Day{"Day", -1};
// Encoded daily-quest progress counters (each a 4-byte little-endian integer).
inline constexpr StringKey DailyQuestProgress{"DailyQuestProgress", ""};
// Encoded claimed flags of the daily chests, one byte each.
inline constexpr StringKey DailyQuestChest{"DailyQuestChest", ""};
// Rooms played today, joined with ",".
inline constexpr StringKey PlayInRoomQuest{"PlayInRoomQuest", ""};
// Progress and claimed milestones of one achievement, + achievement name.
inline constexpr IntKeyFamily AchievementProgress{"Progress_", 0};
inline constexpr IntKeyFamily AchievementMilestone{"Milestone_", 0};
// Time milestone of the last free spin (written by TimeSystem::SetTimeMilestone; absent = never).
inline constexpr StringKey LastTimeGotFreeSpin{"LastTimeGotFreeSpin", ""};
// The privacy answer the consent form stores: 3 once answered, and 1 when personalised ads are
// allowed (written by the engine's LocalConsent under these names).
inline constexpr IntKey ConsentState{"rb.consent.status", 0};
inline constexpr IntKey ConsentPersonalised{"rb.consent.personalised", 0};
// Index of the chosen quality preset.
inline constexpr IntKey GameSettingPreset{"GameSettingPreset", 2};
// Music and effects volumes, 0 to 1.
inline constexpr FloatKey BGMVolume{"BGMVolume", 1.f};
inline constexpr FloatKey SFXVolume{"SFXVolume", 1.f};
// 1 once the keyed random spawner has placed its first-time object, "firstTime" + spawner key.
inline constexpr IntKeyFamily FirstTimeSpawn{"firstTime", 0};
// Step reached in the painting tutorial.
inline constexpr IntKey PaintTutorialStep{"PaintTutorialStep", 0};
}  // namespace StoredKeys

// Typed reads and writes against a store (the process-wide one by default).
inline int Read(const IntKey& k, IKeyValueStore& s = KeyValueStore()) { return s.GetInt(std::string(k.name), k.defaultValue); }
inline float Read(const FloatKey& k, IKeyValueStore& s = KeyValueStore()) {
  return s.GetFloat(std::string(k.name), k.defaultValue);
}
inline std::string Read(const StringKey& k, IKeyValueStore& s = KeyValueStore()) {
  return s.GetString(std::string(k.name), std::string(k.defaultValue));
}
inline int Read(const IntKeyFamily& k, std::string_view suffix, IKeyValueStore& s = KeyValueStore()) {
  return s.GetInt(k.Key(suffix), k.defaultValue);
}
inline void Write(const IntKey& k, int v, IKeyValueStore& s = KeyValueStore()) { s.SetInt(std::string(k.name), v); }
inline void Write(const FloatKey& k, float v, IKeyValueStore& s = KeyValueStore()) { s.SetFloat(std::string(k.name), v); }
inline void Write(const StringKey& k, const std::string& v, IKeyValueStore& s = KeyValueStore()) {
  s.SetString(std::string(k.name), v);
}
inline void Write(const IntKeyFamily& k, std::string_view suffix, int v, IKeyValueStore& s = KeyValueStore()) {
  s.SetInt(k.Key(suffix), v);
}

}  // namespace rb
