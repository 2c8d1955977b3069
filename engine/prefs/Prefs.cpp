/*
 * Keeps typed settings in one SQLite table, reached through a single process-wide connection and a
 * set of prepared statements. Every public call takes the mutex; gets, sets and deletes then open
 * the default store if none is open, bind the statement, step it and reset it for the next use.
 * Opening falls back in stages, from the file itself to a fresh file after moving the bad one
 * aside, and then to a database in memory. The helpers do not lock, so they rely on their caller
 * holding the mutex.
 */
#include "engine/prefs/Prefs.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

// These numbers are stored in the type column, so changing them would make existing stores read
// wrongly.
enum class Kind { Int = 0, Float = 1, String = 2 };

struct Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  std::string path;
  std::string lastError;
  bool inMemory = false;
};

// Recursive, so a thread that already holds it can call another Prefs method.
std::recursive_mutex g_mutex;
Store g_store;

// Statements are finalized before their connection is closed. Pointers are set to null, so calling
// this twice does no harm, and a null db is what marks the store as closed.
void Finalize() {
  for (sqlite3_stmt** s : {&g_store.get, &g_store.has, &g_store.set, &g_store.del, &g_store.delAll}) {
    if (*s) sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (g_store.db) sqlite3_close_v2(g_store.db);
  g_store.db = nullptr;
}

bool Exec(sqlite3* db, const char* sql, std::string& err) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    // SQLite may fail without setting msg, so the connection's own error text is the fallback.
    // Freeing a null msg is allowed.
    err = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Opens the file, sets it up and proves it readable. On failure db is closed and err says why.
bool TryOpen(const std::string& path, std::string& err) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it carries the error text and
    // still has to be closed.
    err = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db) sqlite3_close_v2(db);
    return false;
  }
  // Waits up to two seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(db, 2000);
  // quick_check reads every page, so a damaged file is caught here rather than on some later get.
  bool ok = Exec(db, "PRAGMA journal_mode=WAL;", err) && Exec(db, "PRAGMA synchronous=FULL;", err) &&
            Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                 err);
  if (ok) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
      err = sqlite3_errmsg(db);
      ok = false;
    } else {
      rc = sqlite3_step(check);
      // A healthy database gives a single row reading "ok"; otherwise the first row describes a
      // problem. That text is cut to 200 characters and put on one line because it ends up in the
      // error message.
      const unsigned char* txt = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
      std::string result = txt ? reinterpret_cast<const char*>(txt) : "";
      if (result.size() > 200) result = result.substr(0, 200) + "...";
      for (char& c : result)
        if (c == '\n') c = ' ';
      if (rc != SQLITE_ROW || result != "ok") {
        err = rc == SQLITE_ROW ? "integrity check failed: " + result : sqlite3_errmsg(db);
        ok = false;
      }
      sqlite3_finalize(check);
    }
  }
  // Does nothing once ok is false, so err keeps the first failure and the calls below need no
  // checks of their own.
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    if (!ok) return;
    if (sqlite3_prepare_v2(db, sql, -1, out, nullptr) != SQLITE_OK) {
      err = sqlite3_errmsg(db);
      ok = false;
    }
  };
  // Stored before the statements are prepared, so that Finalize can release the connection and
  // whichever statements succeeded.
  g_store.db = db;
  prep("SELECT type, value FROM prefs WHERE key = ?1", &g_store.get);
  prep("SELECT 1 FROM prefs WHERE key = ?1", &g_store.has);
  // Setting an existing key replaces its type along with its value, so a key can change from int
  // to string.
  prep("INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
       &g_store.set);
  prep("DELETE FROM prefs WHERE key = ?1", &g_store.del);
  prep("DELETE FROM prefs", &g_store.delAll);
  if (!ok) Finalize();
  return ok;
}

std::string TimestampSuffix() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the unreadable store (and its journal files) to path.broken-<time>[-n]; returns the
// new name, or empty when it could not be moved.
std::string MoveAside(const std::string& path, std::string& why) {
  std::string base = path + ".broken-" + TimestampSuffix();
  std::string target = base;
  std::error_code ec;
  // Two failures within one second would share a name, so a counter is added: base, then base-1,
  // base-2. If exists reports an error it returns false, which ends the loop.
  for (int n = 1; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  // A stale journal next to a fresh file would be confusing at best; keep it with its database.
  for (const char* ext : {"-wal", "-shm", "-journal"}) {
    std::error_code e2;
    // SQLite finds a journal by adding the suffix to the database name, so the moved files must
    // follow the new name to stay usable.
    if (fs::exists(path + ext, e2)) fs::rename(path + ext, target + ext, e2);
  }
  return target;
}

// Closes the current store and works through the fallbacks. lastError stays empty only if the file
// opened at the first try; a fresh replacement file also leaves a message, which makes Prefs::Open
// return false.
void OpenLocked(const std::string& path) {
  Finalize();
  g_store.path = path;
  g_store.lastError.clear();
  g_store.inMemory = false;
  std::error_code ec;
  // An error here is not checked, because the open that follows would then fail and report it.
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
  std::string err;
  if (TryOpen(path, err)) return;

  std::string why;
  // If there is no file at path, moved and why both stay empty, and the message mentions only the
  // open error.
  std::string moved = fs::exists(path, ec) ? MoveAside(path, why) : std::string();
  std::string msg;
  if (!moved.empty()) {
    msg = "Settings store " + path + " could not be opened (" + err + "); moved it to " + moved +
          " and started with defaults";
    std::string err2;
    if (TryOpen(path, err2)) {
      g_store.lastError = msg;
      Log::Error(msg);
      return;
    }
    msg += "; a fresh store could not be created either (" + err2 + ")";
  } else {
    msg = "Settings store " + path + " could not be opened (" + err + ")" +
          (why.empty() ? std::string() : "; could not move it aside (" + why + ")");
  }
  msg += "; progress this session will not be saved";
  std::string err3;
  // If even this fails, db stays null, Ensure returns false, and gets return their defaults.
  TryOpen(":memory:", err3);
  g_store.inMemory = true;
  g_store.lastError = msg;
  Log::Error(msg);
}

// Opens the default file whenever no store is open, so a get or set after Close lands there
// whatever path was given to Open before.
bool Ensure() {
  if (!g_store.db) OpenLocked((fs::path(DataDir()) / "prefs.sqlite").string());
  return g_store.db != nullptr;
}

void BindKey(sqlite3_stmt* s, const std::string& key) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so key need not outlive the call. Parameters
  // count from 1, while result columns count from 0.
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Reset ends the read that a stepped select keeps open, which could otherwise hold back a
// checkpoint. It does not drop the bound values, so they are cleared separately.
void Done(sqlite3_stmt* s) {
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

// Runs a write statement; a failed write is logged, never silent.
void Write(sqlite3_stmt* s, const std::string& what) {
  // No transaction is opened around it, so each write commits by itself and SQLITE_DONE means the
  // commit succeeded. Deleting a missing key also ends this way.
  int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) Log::Error("Settings store ", g_store.path, ": could not ", what, ": ", sqlite3_errmsg(g_store.db));
  Done(s);
}

// Steps the get statement for key; true when a row of the wanted kind is current.
bool Find(const std::string& key, Kind kind) {
  // The statement is left on its row for the caller to read column 1, so the caller must call Done
  // afterwards, also when this returns false. A key set with SetInt has type 0, so a search for
  // Float, type 1, fails and the default is used.
  BindKey(g_store.get, key);
  return sqlite3_step(g_store.get) == SQLITE_ROW && sqlite3_column_int(g_store.get, 0) == static_cast<int>(kind);
}

}  // namespace

bool Prefs::Open(const std::string& path) {
  std::lock_guard lock(g_mutex);
  OpenLocked(path);
  return g_store.lastError.empty();
}

void Prefs::Close() {
  std::lock_guard lock(g_mutex);
  Finalize();
}

bool Prefs::IsOpen() {
  std::lock_guard lock(g_mutex);
  return g_store.db != nullptr;
}

std::string Prefs::Path() {
  std::lock_guard lock(g_mutex);
  return g_store.path;
}

std::string Prefs::LastOpenError() {
  std::lock_guard lock(g_mutex);
  return g_store.lastError;
}

int Prefs::GetInt(const std::string& key, int def) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return def;
  int v = Find(key, Kind::Int) ? sqlite3_column_int(g_store.get, 1) : def;
  Done(g_store.get);
  return v;
}

float Prefs::GetFloat(const std::string& key, float def) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return def;
  float v = Find(key, Kind::Float) ? static_cast<float>(sqlite3_column_double(g_store.get, 1)) : def;
  Done(g_store.get);
  return v;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return def;
  std::string v = def;
  if (Find(key, Kind::String)) {
    // The text is fetched before its byte count, the order SQLite advises, since fetching may
    // convert the value. Using the count keeps any zero bytes inside the string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(g_store.get, 1));
    v.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(g_store.get, 1)));
  }
  Done(g_store.get);
  return v;
}

void Prefs::SetInt(const std::string& key, int value) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return;
  BindKey(g_store.set, key);
  sqlite3_bind_int(g_store.set, 2, static_cast<int>(Kind::Int));
  sqlite3_bind_int(g_store.set, 3, value);
  Write(g_store.set, "write " + key);
}

void Prefs::SetFloat(const std::string& key, float value) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return;
  BindKey(g_store.set, key);
  sqlite3_bind_int(g_store.set, 2, static_cast<int>(Kind::Float));
  // Widening to double is exact, so an ordinary float reads back unchanged.
  sqlite3_bind_double(g_store.set, 3, static_cast<double>(value));
  Write(g_store.set, "write " + key);
}

void Prefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return;
  BindKey(g_store.set, key);
  sqlite3_bind_int(g_store.set, 2, static_cast<int>(Kind::String));
  sqlite3_bind_text(g_store.set, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  Write(g_store.set, "write " + key);
}

bool Prefs::HasKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return false;
  // Looks at the key only, so it can return true where a get of another type still gives its
  // default.
  BindKey(g_store.has, key);
  bool found = sqlite3_step(g_store.has) == SQLITE_ROW;
  Done(g_store.has);
  return found;
}

void Prefs::DeleteKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return;
  BindKey(g_store.del, key);
  Write(g_store.del, "delete " + key);
}

void Prefs::DeleteAll() {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return;
  Write(g_store.delAll, "delete all keys");
}

void Prefs::Save() {
  std::lock_guard lock(g_mutex);
  // Unlike the gets and sets, this does not open a store.
  if (!g_store.db) return;
  std::string err;
  // A passive checkpoint does not wait for other readers or writers; it copies what it can and
  // leaves the rest in the log for later.
  if (!Exec(g_store.db, "PRAGMA wal_checkpoint(PASSIVE);", err))
    Log::Warning("Settings store ", g_store.path, ": checkpoint failed: ", err);
}

}  // namespace rb
