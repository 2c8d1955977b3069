#pragma once
// The on-disk key-value store (engine Prefs, SQLite in the data directory) seen as the game's
// IKeyValueStore. BindPrefsStore() makes it the process-wide store; the start-up sequence calls it
// before anything reads stored progress.
#include "game/common/KeyValueStore.h"

namespace rb {

class PrefsStore : public IKeyValueStore {
 public:
  int GetInt(const std::string& key, int defaultValue = 0) override;
  void SetInt(const std::string& key, int value) override;
  float GetFloat(const std::string& key, float defaultValue = 0.f) override;
  void SetFloat(const std::string& key, float value) override;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) override;
  void DeleteKey(const std::string& key) override;
  std::vector<std::string> KeysWithPrefix(const std::string& prefix) override;
  void BeginBatch() override;
  void EndBatch() override;
};

// Binds a process-lifetime PrefsStore as KeyValueStore() and returns it.
PrefsStore& BindPrefsStore();

}  // namespace rb
