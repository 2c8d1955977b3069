/*
 * Keeps the wallet in one static Info and moves it between memory and the key-value store. Load
 * decrypts the text, parses it and rebuilds the map by currency; Save flattens the map into the
 * list, serializes it and encrypts the bytes. A balance change re-encodes the value, raises the
 * event and saves, in that order. Load has to come first: until then the map is empty and Save
 * refuses. A text that Load cannot read waits in unreadable_ until the next Save moves it aside.
 */
#include "game/economy/PlayerGlobalInfo.h"

#include <bit>
#include <cstdio>
#include <ctime>
#include <random>

#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"

namespace rb {

// Reset leaves the ad provider in place, so it is dropped separately here; the pointer is not
// owned and may outlive its object.
RB_FRESH_START(PlayerGlobalInfo) {
  PlayerGlobalInfo::Reset();
  PlayerGlobalInfo::SetRewardedAdProvider(nullptr);
}

namespace {

// Keys for the scrambled form come from a generator of our own, so re-keying a balance does not
// shift the engine's seeded sequence that gameplay draws from.
std::mt19937& KeyGenerator() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

// Each step can be undone (the multipliers are odd), so two different inputs never share an
// output. Stored check words depend on these constants: changing one makes existing records fail
// to decode.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;  // Mix(0) == 0, so the all-zero form checks out
}

constexpr std::uint8_t kMagic[4] = {'R', 'B', 'W', 1};

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0.
void PutU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Holds a reference, so the bytes must outlive it. The position must never pass the end, because
// b.size() - at is unsigned and would wrap to a huge number that satisfies the length check.
struct Reader {
  const Bytes& b;
  std::size_t at = 0;
  bool U32(std::uint32_t& v) {
    if (b.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    at += 4;
    return true;
  }
};

}  // namespace

ScrambledInt ScrambledInt::Encode(std::int32_t value) {
  auto x = static_cast<std::uint32_t>(value);
  std::uint32_t k1 = KeyGenerator()(), k2 = KeyGenerator()();
  ScrambledInt s;
  s.v[0] = static_cast<std::int32_t>(k1);
  s.v[1] = static_cast<std::int32_t>(k2);
  // Decode repeats this xor with the same keys and rotation, so the two must change together.
  s.v[2] = static_cast<std::int32_t>(x ^ k1 ^ std::rotl(k2, 11));
  s.v[3] = static_cast<std::int32_t>(Mix(x) ^ k2);
  return s;
}

// The same masks cancel out and give x back before it is checked. A change to v[0], v[2] or v[3]
// alone always fails, since Mix gives every x its own check word.
std::optional<std::int32_t> ScrambledInt::Decode() const {
  auto k1 = static_cast<std::uint32_t>(v[0]), k2 = static_cast<std::uint32_t>(v[1]);
  std::uint32_t x = static_cast<std::uint32_t>(v[2]) ^ k1 ^ std::rotl(k2, 11);
  if ((Mix(x) ^ k2) != static_cast<std::uint32_t>(v[3])) return std::nullopt;
  return static_cast<std::int32_t>(x);
}

// Reads the list, not the map, so the caller fills the list first, as Save does. The name "Ann"
// with three currencies takes 4 header bytes, 4 + 3 for the name, 4 for the count and 3 * 20 for
// the entries, 75 in all.
Bytes PlayerGlobalInfo::SerializeInfo(const Info& info) {
  Bytes out(std::begin(kMagic), std::end(kMagic));
  PutU32(out, static_cast<std::uint32_t>(info.name.size()));
  out.insert(out.end(), info.name.begin(), info.name.end());
  PutU32(out, static_cast<std::uint32_t>(info.serializedCurrencyInfos.size()));
  for (const auto& t : info.serializedCurrencyInfos) {
    PutU32(out, static_cast<std::uint32_t>(t.Item1));
    for (std::int32_t w : t.Item2.v) PutU32(out, static_cast<std::uint32_t>(w));
  }
  return out;
}

// Accepts a record whole or not at all. The result has its list filled but its map empty; Load
// builds the map. The error pointer may be null and is written only on failure.
std::optional<PlayerGlobalInfo::Info> PlayerGlobalInfo::DeserializeInfo(const Bytes& bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Info> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() < 4 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
    return fail("not a wallet record (wrong header; written under another device id?)");
  Reader r{bytes, 4};
  Info info;
  std::uint32_t nameLen = 0, count = 0;
  // Comparing with the bytes left, instead of adding nameLen to the position first, cannot
  // overflow on a huge length.
  if (!r.U32(nameLen) || nameLen > bytes.size() - r.at) return fail("name runs past the end of the record");
  info.name.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(r.at + nameLen));
  r.at += nameLen;
  if (!r.U32(count) || count > 3) return fail("bad currency count");
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t cur = 0;
    ScrambledInt s;
    if (!r.U32(cur)) return fail("currency entry " + std::to_string(i) + " is cut short");
    for (auto& w : s.v) {
      std::uint32_t u = 0;
      if (!r.U32(u)) return fail("currency entry " + std::to_string(i) + " is cut short");
      w = static_cast<std::int32_t>(u);
    }
    // Checked before the cast below, so no Currency outside the three known values gets into the
    // list.
    if (cur > 2) return fail("currency entry " + std::to_string(i) + " has unknown currency " + std::to_string(cur));
    if (!s.Decode()) return fail("currency entry " + std::to_string(i) + " fails its check");
    info.serializedCurrencyInfos.push_back({static_cast<Currency>(cur), s});
  }
  if (r.at != bytes.size()) return fail("trailing bytes after the record");
  return info;
}

void PlayerGlobalInfo::FreshWallet() {
  info_ = Info{};
  for (Currency c : {Currency::Coin, Currency::Gem, Currency::Ads}) info_.currencyInfos[c] = ScrambledInt{};
  // "Player" and the Unix time without its first digit.
  std::string t = std::to_string(static_cast<long long>(std::time(nullptr)));
  // At time 1700000000 the name is "Player700000000".
  info_.name = "Player" + t.substr(1);
}

namespace {

// The stored value of the wallet key when it is not the encoded text (a key of the wrong type),
// written out so it can be kept aside like an unreadable record.
std::optional<std::string> WrongTypeValue(IKeyValueStore& store, const std::string& key) {
  // Gives nullopt both for a missing key and for ordinary text, which Load then reads the normal
  // way. An int key holding 7 answers 7 to both defaults and becomes "int:7".
  if (!store.HasKey(key)) return std::nullopt;
  // A typed get answers its default for another type, so two different defaults tell the type.
  if (store.GetString(key, "\x01a") != "\x01a" || store.GetString(key, "\x01b") != "\x01b") return std::nullopt;
  if (store.GetInt(key, 0) == store.GetInt(key, 1)) return "int:" + std::to_string(store.GetInt(key, 0));
  if (store.GetFloat(key, 0.f) == store.GetFloat(key, 1.f)) {
    char buf[64];
    // Nine significant digits are enough to tell any two floats apart.
    std::snprintf(buf, sizeof buf, "float:%.9g", static_cast<double>(store.GetFloat(key, 0.f)));
    return std::string(buf);
  }
  return std::string("unknown type");
}

}  // namespace

std::string PlayerGlobalInfo::KeepAside(const std::string& text) {
  IKeyValueStore& store = KeyValueStore();
  const std::string base(StoredKeys::PlayerGlobalInfoUnreadable.name);
  // Every unreadable record gets a key of its own; the same text is kept once.
  for (int n = 1;; ++n) {
    std::string key = n == 1 ? base : base + "_" + std::to_string(n);
    if (!store.HasKey(key)) {
      store.SetString(key, text);
      return key;
    }
    if (store.GetString(key, "\x01") == text) return key;
  }
}

// The wallet counts as loaded even when the record turns out unreadable, so play and saving go on
// with the fresh one.
void PlayerGlobalInfo::Load() {
  isInitialized_ = true;
  unreadable_.reset();
  unreadableReason_.clear();
  std::string why;
  std::string text;
  if (auto odd = WrongTypeValue(KeyValueStore(), KEY)) {
    // The part before the colon names the type, "int" for "int:7". "unknown type" has no colon, so
    // substr takes it whole.
    why = "stored as " + odd->substr(0, odd->find(':')) + ", not as the encoded text";
    text = *odd;
  } else {
    text = Read(StoredKeys::PlayerGlobalInfo);
    // Empty text counts as no record: no error is logged and nothing is set aside.
    if (text.empty()) {
      FreshWallet();  // stays unsaved until its first change
      return;
    }
  }
  // From here a missing value means unreadable, whichever stage failed: the type, the decryption
  // or the parsing. A reason already set skips the last two.
  std::optional<Info> loaded;
  if (why.empty()) {
    DecodeResult raw = ByteEncoder::Decrypt(text);
    if (!raw)
      why = raw.error;
    else
      loaded = DeserializeInfo(*raw.bytes, &why);
  }
  if (!loaded) {
    Log::Error("stored key \"", KEY, "\": the wallet record cannot be read (", why,
               "); playing with an empty wallet, the record is kept until the next change");
    FreshWallet();
    unreadable_ = std::move(text);
    unreadableReason_ = why;
    return;
  }
  info_ = std::move(*loaded);
  info_.currencyInfos.clear();
  for (const auto& t : info_.serializedCurrencyInfos) info_.currencyInfos[t.Item1] = t.Item2;
  // A record always carries its wallet's currencies; one that lacks some still gives a usable wallet.
  for (Currency c : {Currency::Coin, Currency::Gem, Currency::Ads}) info_.currencyInfos.try_emplace(c);
}

void PlayerGlobalInfo::Save() {
  if (!isInitialized_) {
    // Saving a wallet that was never loaded would overwrite the player's stored one with nothing.
    Log::Error("wallet: Save before Load; the stored record \"", KEY, "\" is left as it is");
    return;
  }
  // This has to happen before the Write below, which replaces the stored text. Clearing
  // unreadable_ afterwards makes later saves skip the step.
  if (unreadable_) {
    // The record we could not read is moved aside, never lost.
    std::string key = KeepAside(*unreadable_);
    Log::Info("wallet: the unreadable record is kept under \"", key, "\"");
    keptUnder_ = key;
    unreadable_.reset();
  }
  // The map holds the live balances; the list still has the words of the last load or save, so it
  // is rebuilt each time.
  info_.serializedCurrencyInfos.clear();
  for (const auto& [c, s] : info_.currencyInfos) info_.serializedCurrencyInfos.push_back({c, s});
  Write(StoredKeys::PlayerGlobalInfo, ByteEncoder::Encrypt(SerializeInfo(info_)));
}

// The pointer leads into the map and is good until Load or Reset replaces the wallet. The op text
// is used only in the error line.
ScrambledInt* PlayerGlobalInfo::Find(Currency currency, const char* op) {
  auto it = info_.currencyInfos.find(currency);
  if (it == info_.currencyInfos.end()) {
    Log::Error("wallet: ", op, " of ", CurrencyName(currency),
               isInitialized_ ? ", which the wallet does not hold" : " before the wallet was loaded");
    return nullptr;
  }
  return &it->second;
}

int PlayerGlobalInfo::GetCurrency(Currency currency) {
  ScrambledInt* s = Find(currency, "GetCurrency");
  if (!s) return 0;
  auto v = s->Decode();
  if (!v) {
    Log::Error("wallet: the balance of ", CurrencyName(currency), " was altered in memory; it reads 0");
    return 0;
  }
  return *v;
}

void PlayerGlobalInfo::UpdateCurrency(Currency currency, int delta) {
  ScrambledInt* s = Find(currency, "UpdateCurrency");
  if (!s) return;
  // Unsigned addition gives the wrap a defined result, where signed overflow would be undefined:
  // 2147483647 plus 1 becomes -2147483648.
  auto old = static_cast<std::uint32_t>(GetCurrency(currency));
  *s = ScrambledInt::Encode(static_cast<std::int32_t>(old + static_cast<std::uint32_t>(delta)));
  // Raised after the balance is replaced, so listeners that call GetCurrency read the new one. If
  // a listener changes the wallet again, that change saves itself and the Save below writes the
  // final state.
  SignalHub::OnCurrencyChange.Raise(currency, delta);
  Save();
}

bool PlayerGlobalInfo::Purchase(Currency currency, int cost, std::function<void(bool)> callback) {
  if (currency == Currency::Ads) {
    if (!rewarded_) return false;
    // The result tells whether an ad was started, not whether it earned anything. OnPaymentProcess
    // is raised later even when the ad was not watched to the end. The cost plays no part on this
    // path.
    return rewarded_->ShowReward([callback = std::move(callback)](bool watched) {
      if (callback) callback(watched);
      SignalHub::OnPaymentProcess.Raise();
    });
  }
  // With a balance of 80, a cost of 100 stops here with nothing changed, while a cost of 50 leaves
  // 30. The payment is made before the callback runs, so the callback sees the reduced balance.
  if (GetCurrency(currency) < cost) return false;
  UpdateCurrency(currency, -cost);
  if (callback) callback(true);
  SignalHub::OnPaymentProcess.Raise();
  return true;
}

// Before the first Load the name changes in memory only: Save refuses, and Load then replaces it.
void PlayerGlobalInfo::SetPlayerName(const std::string& name) {
  info_.name = name;
  Save();
}

void PlayerGlobalInfo::Reset() {
  info_ = Info{};
  isInitialized_ = false;
  unreadable_.reset();
  unreadableReason_.clear();
  keptUnder_.clear();
}

}  // namespace rb
