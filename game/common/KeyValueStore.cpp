/*
 * Holds the in-memory store, the scope guard for batches and the pointer to the process-wide
 * store. KeyValueStore() returns the store last bound with SetKeyValueStore, or a built-in
 * in-memory one while that pointer is null. The fresh-start hook unbinds the current store, so a
 * caller that wants its own must bind it again afterwards.
 */
#include "game/common/KeyValueStore.h"

#include "engine/core/FreshStart.h"

namespace rb {

RB_FRESH_START(KeyValueStore) {
  SetKeyValueStore(nullptr);
}

int MemoryKeyValueStore::GetInt(const std::string& key, int defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

float MemoryKeyValueStore::GetFloat(const std::string& key, float defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

std::string MemoryKeyValueStore::GetString(const std::string& key, const std::string& defaultValue) {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return defaultValue;
}

std::vector<std::string> MemoryKeyValueStore::KeysWithPrefix(const std::string& prefix) {
  std::vector<std::string> out;
  // The map is sorted, so keys sharing the prefix form one run that starts at lower_bound; the
  // first key without it ends the scan.
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it)
    out.push_back(it->first);
  return out;
}

StoreBatch::StoreBatch(IKeyValueStore& store) : store_(store) { store_.BeginBatch(); }
StoreBatch::~StoreBatch() { store_.EndBatch(); }

namespace {
IKeyValueStore* g_bound = nullptr;
}

IKeyValueStore& KeyValueStore() {
  static MemoryKeyValueStore fallback;
  return g_bound ? *g_bound : fallback;
}

void SetKeyValueStore(IKeyValueStore* store) { g_bound = store; }

}  // namespace rb
