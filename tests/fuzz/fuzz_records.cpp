// Stored records: the base64 text, the device-keyed envelope and the wallet image, as the store
// hands them to the game. The first byte picks the layer the rest is fed to; the last layer is the
// wallet's own Load from a store holding the text, which must always leave a usable wallet.
#include <cstdio>
#include <string>

#include "FuzzTarget.h"
#include "game/common/ByteEncoder.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/PlayerGlobalInfo.h"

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
  switch (data[0] % 4) {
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
