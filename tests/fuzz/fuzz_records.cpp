// Stored records: the base64 text, the device-keyed envelope, the wallet image and the day's quest
// records, as the store hands them to the game. The first byte picks the layer the rest is fed
// to; the last layer is the wallet's own Load from a store holding the text, which must always
// leave a usable wallet.
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "game/common/ByteEncoder.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/quests/DailyQuest.h"

#include "engine/platform/DataDir.h"

namespace {
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";
// The wallet reads the installation's id from its data folder: a scratch one with a fixed id.
bool Ready() {
  std::string dir = rbfuzz::Setup("records");
  { FILE* f = std::fopen((dir + "/device-id").c_str(), "w"); if (f) { std::fputs(kDevice, f); std::fclose(f); } }
  rb::SetDataDir(dir);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Ready();
  (void)ready;
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0: {
      rb::DecodeResult r = rb::Base64Decode(text);
      if (r && rb::Base64Encode(*r.bytes).size() % 4 != 0) __builtin_trap();
      break;
    }
    case 1: {
      rb::DecodeResult r = rb::ByteEncoder::Decrypt(text, kDevice);
      // Whatever decodes must encode and decode back to the same payload.
      if (r && *rb::ByteEncoder::Decrypt(rb::ByteEncoder::Encrypt(*r.bytes, kDevice), kDevice).bytes != *r.bytes)
        __builtin_trap();
      break;
    }
    case 2: {
      rb::Bytes raw(data + 1, data + size);
      std::string why;
      auto info = rb::PlayerGlobalInfo::DeserializeInfo(raw, &why);
      if (info && rb::PlayerGlobalInfo::SerializeInfo(*info) != raw) __builtin_trap();
      break;
    }
    case 3: {
      // The day's quest records as stored today: whatever they hold, the day keeps five counters
      // and six chest flags.
      rb::MemoryKeyValueStore store;
      rb::SetKeyValueStore(&store);
      rb::Write(rb::StoredKeys::Day, rb::TimeSystem::Today().day, store);
      const std::size_t half = text.size() / 2;
      rb::Write(rb::StoredKeys::DailyQuestProgress, text.substr(0, half), store);
      rb::Write(rb::StoredKeys::DailyQuestChest, text.substr(half), store);
      rb::DailyQuest::Reset();
      rb::DailyQuest::LoadProgress();
      std::vector<int> unpacked;
      (void)rb::DailyQuest::UnpackProgress(rb::Bytes(data + 1, data + size), unpacked);
      if (rb::DailyQuest::questProgress.size() != rb::DailyQuest::QUEST_COUNT ||
          rb::DailyQuest::claimedChest.size() != rb::DailyQuest::CHEST_COUNT)
        __builtin_trap();
      rb::DailyQuest::Reset();
      rb::SetKeyValueStore(nullptr);
      break;
    }
    default: {
      rb::MemoryKeyValueStore store;
      rb::SetKeyValueStore(&store);
      store.SetString(rb::PlayerGlobalInfo::KEY, text);
      rb::PlayerGlobalInfo::Reset();
      rb::PlayerGlobalInfo::Load();
      (void)rb::PlayerGlobalInfo::GetCurrency(rb::Currency::Coin);
      rb::PlayerGlobalInfo::Reset();
      rb::SetKeyValueStore(nullptr);
      break;
    }
  }
  return 0;
}
