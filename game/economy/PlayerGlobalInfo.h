#pragma once
// The player's wallet: one balance per currency and the display name, loaded once at start-up
// and saved after every change. Every earning and spending goes through UpdateCurrency, which
// broadcasts SignalHub::OnCurrencyChange; prices are paid through Purchase.
//
// Balances are never held as the plain number, neither in memory nor in the stored record: each
// is a ScrambledInt of four random-keyed integers, decoded on every read and re-keyed on every
// change. The stored record ("PlayerGlobalInfo") is the binary image of Info, encoded with the
// device-keyed ByteEncoder.
//
// An unreadable stored record (written under another device id, or damaged) leaves a usable
// fresh wallet and is kept untouched in the store until the player's next change; that change
// first copies the unreadable text aside under a key of its own ("PlayerGlobalInfo_Unreadable",
// then "..._2", "..._3" for later ones; never deleted), then saves the new record. A wallet key
// stored with another type than text is kept aside the same way (as "int:<value>" or
// "float:<value>"). One error line names the key and the reason.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/common/ByteEncoder.h"
#include "game/common/Tuples.h"
#include "game/economy/Currency.h"

namespace rb {

// A 32-bit balance kept as four integers: two random keys, the keyed value and a check word.
// Every value round-trips exactly; the all-zero form (a fresh wallet) reads as 0.
struct ScrambledInt {
  std::array<std::int32_t, 4> v{};
  static ScrambledInt Encode(std::int32_t value);
  // nullopt when the check word does not match (tampered or damaged).
  std::optional<std::int32_t> Decode() const;
  bool operator==(const ScrambledInt&) const = default;
};

// Whoever can show a rewarded ad (the service manager). ShowReward returns false when no ad was
// ready, and then never calls back; otherwise it calls onReward(watchedToTheEnd) later, once.
class IRewardedAdProvider {
 public:
  virtual ~IRewardedAdProvider() = default;
  virtual bool ShowReward(std::function<void(bool)> onReward) = 0;
};

class PlayerGlobalInfo {
 public:
  static constexpr const char* KEY = "PlayerGlobalInfo";

  struct Info {
    std::string name;
    std::map<Currency, ScrambledInt> currencyInfos;  // not stored; rebuilt from the list
    std::vector<NonNullTuple<Currency, ScrambledInt>> serializedCurrencyInfos;
  };

  static bool IsInitialized() { return isInitialized_; }
  static const Info& info() { return info_; }

  // Reads the stored record, or makes a fresh unsaved wallet when there is none or it is unreadable.
  static void Load();
  // Refused (an error line) before the first Load, so a stored wallet is never replaced by an
  // empty one.
  static void Save();

  // A currency the wallet does not hold (nothing loaded yet) logs an error and reads 0.
  static int GetCurrency(Currency currency);
  // balance += delta (wrapping, no bound checked), raise OnCurrencyChange, then save.
  static void UpdateCurrency(Currency currency, int delta);
  // Ads: asks for a rewarded ad; callback(watched) then OnPaymentProcess follow when one was shown.
  // Others: false (and nothing else) when the balance is below cost; else pay, callback(true),
  // OnPaymentProcess, true.
  static bool Purchase(Currency currency, int cost, std::function<void(bool)> callback);

  static const std::string& PlayerName() { return info_.name; }
  static void SetPlayerName(const std::string& name);  // saves at once

  // True when the last Load found a record it could not read and no change has replaced it yet.
  static bool RecordUnreadable() { return unreadable_.has_value(); }
  // Why the last Load could not read the record (empty when it could), and the key the unreadable
  // record was kept under once a change replaced it (empty until then).
  static const std::string& UnreadableReason() { return unreadableReason_; }
  static const std::string& KeptUnder() { return keptUnder_; }

  // Who shows rewarded ads for Ads prices (not owned; null: no ad is ever ready).
  static void SetRewardedAdProvider(IRewardedAdProvider* provider) { rewarded_ = provider; }

  // Forgets the loaded wallet, as if the process had just started (tests).
  static void Reset();

  // The record's binary image (before device encoding) and its inverse; nullopt with a reason.
  static Bytes SerializeInfo(const Info& info);
  static std::optional<Info> DeserializeInfo(const Bytes& bytes, std::string* error);

 private:
  static void FreshWallet();
  // Stores an unreadable record under the first free "PlayerGlobalInfo_Unreadable[_n]" key (or
  // the one already holding the same text); returns the key.
  static std::string KeepAside(const std::string& text);
  static ScrambledInt* Find(Currency currency, const char* op);

  static inline Info info_;
  static inline bool isInitialized_ = false;
  static inline std::optional<std::string> unreadable_;
  static inline std::string unreadableReason_;
  static inline std::string keptUnder_;
  static inline IRewardedAdProvider* rewarded_ = nullptr;
};

}  // namespace rb
