#include "game/quests/DailyQuest.h"

#include <algorithm>

#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"

namespace rb {

RB_FRESH_START(DailyQuest) { DailyQuest::Reset(); }

namespace {
int TodayDay() { return TimeSystem::Today().day; }
bool InRange(int index) { return index >= 0 && index < static_cast<int>(DailyQuest::questProgress.size()); }
}  // namespace

void DailyQuest::Reset() {
  questProgress.assign(QUEST_COUNT, 0);
  claimedChest.assign(CHEST_COUNT, 0);
  keptUnder_.clear();
}

Bytes DailyQuest::PackProgress(const std::vector<int>& values) {
  Bytes out;
  out.reserve(values.size() * 4);
  for (int v : values) {
    auto u = static_cast<std::uint32_t>(v);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>((u >> (8 * b)) & 0xFFu));
  }
  return out;
}

bool DailyQuest::UnpackProgress(const Bytes& bytes, std::vector<int>& out) {
  if (bytes.size() != static_cast<std::size_t>(QUEST_COUNT) * 4) return false;
  out.assign(QUEST_COUNT, 0);
  for (int i = 0; i < QUEST_COUNT; ++i) {
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(4 * i + b)]) << (8 * b);
    out[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(u);
  }
  return true;
}

std::string DailyQuest::KeepAside(const std::string& baseKey, const std::string& text) {
  IKeyValueStore& store = KeyValueStore();
  const std::string base = baseKey + "_Unreadable";
  for (int n = 1;; ++n) {
    std::string key = n == 1 ? base : base + "_" + std::to_string(n);
    if (!store.HasKey(key)) {
      store.SetString(key, text);
      return key;
    }
    if (store.GetString(key, "\x01") == text) return key;
  }
}

// Reads one encoded record; an unreadable one is kept aside under a key of its own, logged once
// and replaced by the empty text (its default), so the next start does not trip on it again.
bool DailyQuest::ReadRecord(const StringKey& key, std::size_t size, Bytes& out) {
  const bool chests = &key == &StoredKeys::DailyQuestChest;
  const std::string text = Read(key);
  if (text.empty()) return false;
  std::string why;
  DecodeResult raw = ByteEncoder::Decrypt(text);
  if (!raw)
    why = raw.error;
  else if (raw.bytes->size() != size)
    why = "expected " + std::to_string(size) + " bytes, read " + std::to_string(raw.bytes->size());
  else if (chests && std::any_of(raw.bytes->begin(), raw.bytes->end(), [](std::uint8_t b) { return b > 1; }))
    why = "a chest flag other than 0 or 1 (another device's record?)";
  else if (std::vector<int> v; !chests && UnpackProgress(*raw.bytes, v) &&
           std::any_of(v.begin(), v.end(), [](int x) { return x < kClaimed || x > kMaxProgress; }))
    why = "a counter out of range (another device's record?)";
  if (why.empty()) {
    out = *raw.bytes;
    return true;
  }
  keptUnder_ = KeepAside(std::string(key.name), text);
  Write(key, "");
  Log::Error("stored key \"", key.name, "\": today's ",
             chests ? "chests" : "quests", " cannot be read (", why,
             ") and start over; the record is kept under \"", keptUnder_, "\"");
  return false;
}

void DailyQuest::LoadProgress() {
  const int today = TodayDay();
  if (Read(StoredKeys::Day) == today) {
    Bytes raw;
    if (!ReadRecord(StoredKeys::DailyQuestProgress, static_cast<std::size_t>(QUEST_COUNT) * 4, raw) ||
        !UnpackProgress(raw, questProgress))
      questProgress.assign(QUEST_COUNT, 0);
    if (!ReadRecord(StoredKeys::DailyQuestChest, CHEST_COUNT, claimedChest)) claimedChest.assign(CHEST_COUNT, 0);
    return;
  }
  questProgress.assign(QUEST_COUNT, 0);
  claimedChest.assign(CHEST_COUNT, 0);
  Write(StoredKeys::DailyQuestProgress, "");
  Write(StoredKeys::DailyQuestChest, "");
  Write(StoredKeys::Day, today);
}

const std::vector<int>& DailyQuest::GetTodayProgress() {
  if (Read(StoredKeys::Day) != TodayDay()) LoadProgress();
  return questProgress;
}

int DailyQuest::GetQuestProgressUnsafe(int index) {
  return InRange(index) ? questProgress[static_cast<std::size_t>(index)] : 0;
}

void DailyQuest::UpdateProgressDelta(int index, int delta) {
  if (!InRange(index)) return;
  int& v = questProgress[static_cast<std::size_t>(index)];
  if (v == kClaimed) return;
  // Saturate rather than wrap into the claimed marker or below.
  const long long sum = static_cast<long long>(v) + delta;
  v = static_cast<int>(std::clamp<long long>(sum, 0, kMaxProgress));
}

void DailyQuest::UpdateProgress(int index, int value) {
  if (!InRange(index)) return;
  int& v = questProgress[static_cast<std::size_t>(index)];
  if (v == kClaimed) return;
  v = std::clamp(std::max(v, value), 0, kMaxProgress);
}

void DailyQuest::MarkQuestClaimed(int index) {
  if (InRange(index)) questProgress[static_cast<std::size_t>(index)] = kClaimed;
}

void DailyQuest::MarkChestClaimed(int index) {
  if (index >= 0 && index < CHEST_COUNT) claimedChest[static_cast<std::size_t>(index)] = 1;
}

bool DailyQuest::IsChestClaimed(int index) {
  return index >= 0 && index < CHEST_COUNT && claimedChest[static_cast<std::size_t>(index)] != 0;
}

void DailyQuest::SaveProgress() {
  Write(StoredKeys::DailyQuestProgress, ByteEncoder::Encrypt(PackProgress(questProgress)));
  Write(StoredKeys::DailyQuestChest, ByteEncoder::Encrypt(claimedChest));
}

}  // namespace rb
