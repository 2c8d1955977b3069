/*
 * Forwards the game's store calls to the static engine Prefs functions, so the object holds no
 * state of its own. Once BindPrefsStore() has run, code that goes through KeyValueStore() reads
 * and writes Prefs.
 */
#include "game/common/PrefsStore.h"

#include "engine/prefs/Prefs.h"

namespace rb {

int PrefsStore::GetInt(const std::string& key, int defaultValue) { return Prefs::GetInt(key, defaultValue); }
void PrefsStore::SetInt(const std::string& key, int value) { Prefs::SetInt(key, value); }
float PrefsStore::GetFloat(const std::string& key, float defaultValue) { return Prefs::GetFloat(key, defaultValue); }
void PrefsStore::SetFloat(const std::string& key, float value) { Prefs::SetFloat(key, value); }
std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
  return Prefs::GetString(key, defaultValue);
}
void PrefsStore::SetString(const std::string& key, const std::string& value) { Prefs::SetString(key, value); }
bool PrefsStore::HasKey(const std::string& key) { return Prefs::HasKey(key); }
void PrefsStore::DeleteKey(const std::string& key) { Prefs::DeleteKey(key); }
std::vector<std::string> PrefsStore::KeysWithPrefix(const std::string& prefix) { return Prefs::KeysWithPrefix(prefix); }
void PrefsStore::BeginBatch() { Prefs::BeginBatch(); }
void PrefsStore::EndBatch() { Prefs::EndBatch(); }

PrefsStore& BindPrefsStore() {
  // Static because SetKeyValueStore keeps only a raw pointer, so the object must outlive later
  // uses. Calling again binds the same object, for instance after a fresh start has unbound it.
  static PrefsStore store;
  SetKeyValueStore(&store);
  return store;
}

}  // namespace rb
