/*
 * Holds the day's quest counters and chest flags in static memory and moves them to and from two
 * encoded text records in the key-value store. Loading first compares the stored day with today: a
 * match decodes and checks both records, and a mismatch clears memory and store together. The
 * update and mark methods change memory only, so a change lasts beyond this run only after
 * SaveProgress. Each record is checked separately, so a bad one costs only its own half of the
 * state.
 */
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

// Clears memory only; the stored records are untouched and LoadProgress can bring them back.
void DailyQuest::Reset() {
  questProgress.assign(QUEST_COUNT, 0);
  claimedChest.assign(CHEST_COUNT, 0);
  keptUnder_.clear();
}

namespace {
// FNV-1a over the counters, so a record that decodes to noise (another device's) is told apart.
std::uint32_t CheckWord(const Bytes& bytes, std::size_t n) {
  std::uint32_t h = 2166136261u;
  // The xor comes before the multiplication, and the unsigned product wraps at 32 bits, as this
  // hash requires. Only the first n bytes count, which keeps the check word itself out.
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}
// Writes the low byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
void PutU32(Bytes& out, std::uint32_t u) {
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>((u >> (8 * b)) & 0xFFu));
}
// Reads four bytes from at without a bounds check; UnpackProgress checks the record's size first.
std::uint32_t GetU32(const Bytes& in, std::size_t at) {
  std::uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(in[at + static_cast<std::size_t>(b)]) << (8 * b);
  return u;
}
}  // namespace

Bytes DailyQuest::PackProgress(const std::vector<int>& values) {
  Bytes out;
  out.reserve(kCheckedRecordBytes);
  // Writes exactly QUEST_COUNT counters: a shorter list is filled up with 0 and extra values are
  // ignored.
  for (int i = 0; i < QUEST_COUNT; ++i)
    PutU32(out, static_cast<std::uint32_t>(i < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i)] : 0));
  // The check word is computed while out holds just the counters, then appended behind them.
  PutU32(out, CheckWord(out, kPlainRecordBytes));
  return out;
}

// Leaves out unchanged on failure, because the counters are gathered in v and moved over only when
// all of them pass.
std::string DailyQuest::UnpackProgress(const Bytes& bytes, std::vector<int>& out) {
  if (bytes.size() != kPlainRecordBytes && bytes.size() != kCheckedRecordBytes)
    return "expected " + std::to_string(kCheckedRecordBytes) + " bytes, read " + std::to_string(bytes.size());
  if (bytes.size() == kCheckedRecordBytes && GetU32(bytes, kPlainRecordBytes) != CheckWord(bytes, kPlainRecordBytes))
    return "the check word does not match (damaged, or written on another device)";
  std::vector<int> v(QUEST_COUNT, 0);
  for (int i = 0; i < QUEST_COUNT; ++i) {
    // The signed cast brings the claimed marker back: the bytes FF FF FF FF read as 4294967295 and
    // become -1. A 20-byte record has no check word, so the range test below is its only guard
    // against noise.
    v[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(GetU32(bytes, static_cast<std::size_t>(4 * i)));
    if (v[static_cast<std::size_t>(i)] < kClaimed || v[static_cast<std::size_t>(i)] > kMaxProgress)
      return "counter " + std::to_string(i) + " is out of range (damaged, or written on another device)";
  }
  out = std::move(v);
  return {};
}

std::string DailyQuest::KeepAside(const std::string& baseKey, const std::string& text) {
  IKeyValueStore& store = KeyValueStore();
  const std::string base = baseKey + "_Unreadable";
  // Looks for the first free name: the base, then _2, _3 and so on. If the same text is already
  // kept under one of them, that key is returned and no second copy is made.
  for (int n = 1;; ++n) {
    std::string key = n == 1 ? base : base + "_" + std::to_string(n);
    if (!store.HasKey(key)) {
      store.SetString(key, text);
      return key;
    }
    if (store.GetString(key, "\x01") == text) return key;
  }
}

// Reads one encoded record through `check` (empty: readable); an unreadable one is kept aside
// under a key of its own, logged once and replaced by the empty text (its default), so the next
// start does not trip on it again.
bool DailyQuest::ReadRecord(const StringKey& key, const std::function<std::string(const Bytes&)>& check) {
  const std::string text = Read(key);
  // An empty text is the normal state of a new day, so it is not reported as an error.
  if (text.empty()) return false;
  DecodeResult raw = ByteEncoder::Decrypt(text);
  const std::string why = raw ? check(*raw.bytes) : raw.error;
  if (why.empty()) return true;
  // The copy is made before the original is emptied, so the text exists under at least one key
  // throughout.
  keptUnder_ = KeepAside(std::string(key.name), text);
  Write(key, "");
  // Compares addresses, so callers must pass the StoredKeys object itself; a copy of the key would
  // be reported as quests.
  const bool chests = &key == &StoredKeys::DailyQuestChest;
  Log::Error("stored key \"", key.name, "\": today's ", chests ? "chests" : "quests", " cannot be read (", why,
             ") and start over; the record is kept under \"", keptUnder_, "\"");
  return false;
}

void DailyQuest::LoadProgress() {
  const int today = TodayDay();
  if (Read(StoredKeys::Day) == today) {
    // Defaults go in first, because a failed or empty read leaves the vectors as they are.
    questProgress.assign(QUEST_COUNT, 0);
    claimedChest.assign(CHEST_COUNT, 0);
    ReadRecord(StoredKeys::DailyQuestProgress, [](const Bytes& b) { return UnpackProgress(b, questProgress); });
    ReadRecord(StoredKeys::DailyQuestChest, [](const Bytes& b) -> std::string {
      if (b.size() != static_cast<std::size_t>(CHEST_COUNT))
        return "expected " + std::to_string(CHEST_COUNT) + " bytes, read " + std::to_string(b.size());
      if (std::any_of(b.begin(), b.end(), [](std::uint8_t x) { return x > 1; }))
        return "a chest flag other than 0 or 1 (damaged, or written on another device)";
      claimedChest = b;
      return {};
    });
    return;
  }
  questProgress.assign(QUEST_COUNT, 0);
  claimedChest.assign(CHEST_COUNT, 0);
  Write(StoredKeys::DailyQuestProgress, "");
  Write(StoredKeys::DailyQuestChest, "");
  // The day is written last. If the run stops before this, the next load still sees the old day
  // and clears the records again.
  Write(StoredKeys::Day, today);
}

// Returns a reference to the live counters, so later updates show through it.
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
  // For example, 999,999,990 + 50 stops at 1,000,000,000, and 3 - 5 stops at 0.
  v = static_cast<int>(std::clamp<long long>(sum, 0, kMaxProgress));
}

void DailyQuest::UpdateProgress(int index, int value) {
  if (!InRange(index)) return;
  int& v = questProgress[static_cast<std::size_t>(index)];
  if (v == kClaimed) return;
  // A lower report changes nothing: with 7 stored, a report of 4 leaves 7.
  v = std::clamp(std::max(v, value), 0, kMaxProgress);
}

void DailyQuest::MarkQuestClaimed(int index) {
  if (InRange(index)) questProgress[static_cast<std::size_t>(index)] = kClaimed;
}

void DailyQuest::MarkChestClaimed(int index) {
  // The index is the chest's required quest count, so the six slots cover counts 0 to 5.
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
