#pragma once
// The persistent key-value store as the game code sees it: integers, floats and strings under
// string keys. The process-wide store defaults to an in-memory one; the application binds the
// real on-disk store at start-up, and tests bind a fresh MemoryKeyValueStore.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rb {

class IKeyValueStore {
 public:
  virtual ~IKeyValueStore() = default;
  virtual int GetInt(const std::string& key, int defaultValue = 0) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.f) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  // The stored keys that start with prefix, in key order (a store that cannot list its keys
  // answers none).
  virtual std::vector<std::string> KeysWithPrefix(const std::string& /*prefix*/) { return {}; }
  // Changes made between BeginBatch and the matching EndBatch reach the disk together or not at
  // all, even if the process dies in between (a purchase: the price taken and the item owned).
  // Reads inside a batch see its changes. Batches nest; the outermost EndBatch writes.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

// Holds a batch of the store open for its scope: StoreBatch batch; ...writes...
class StoreBatch {
 public:
  explicit StoreBatch(IKeyValueStore& store);
  ~StoreBatch();
  StoreBatch(const StoreBatch&) = delete;
  StoreBatch& operator=(const StoreBatch&) = delete;

 private:
  IKeyValueStore& store_;
};

// Values keyed by name; a read of the wrong type yields the default, as the on-disk store does.
class MemoryKeyValueStore : public IKeyValueStore {
 public:
  int GetInt(const std::string& key, int defaultValue = 0) override;
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  float GetFloat(const std::string& key, float defaultValue = 0.f) override;
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
  void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
  bool HasKey(const std::string& key) override { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  std::vector<std::string> KeysWithPrefix(const std::string& prefix) override;

 private:
  std::map<std::string, std::variant<int, float, std::string>> values_;
};

// The store every game owner reads and writes. Never null.
IKeyValueStore& KeyValueStore();
// Binds the process-wide store (nullptr restores the built-in in-memory one). Not owned.
void SetKeyValueStore(IKeyValueStore* store);

}  // namespace rb
