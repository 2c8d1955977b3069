#include "engine/prefs/Prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include <unistd.h>
#include <variant>

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

// These numbers are stored in the type column, so changing them would make existing stores read
// wrongly.
enum class Kind { Int = 0, Float = 1, String = 2 };

using Value = std::variant<int, float, std::string>;  // index == Kind

// One SQLite connection with the statements the store uses.
struct Conn {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  sqlite3_stmt* prefix = nullptr;

  void Close() {
    for (sqlite3_stmt** s : {&get, &has, &set, &del, &delAll, &prefix}) {
      if (*s) sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }
};

struct Store {
  Conn conn;
  std::string path;
  bool writable = false;  // conn is the real file, opened for writing
  // While not writable: whether changes may be written to the file once it can be. Only when the
  // session read everything the file holds; changes made on top of a partial view would replace
  // newer stored values.
  bool retry = true;
  std::string openProblem;
  std::string saveProblem;
  // Changes not yet on disk, in the order of their keys; nullopt is a delete.
  std::map<std::string, std::optional<Value>> pending;
  bool pendingClearAll = false;  // a DeleteAll not yet on disk (applied before `pending`)
  bool foundEmpty = false;
  int batchDepth = 0;                  // open BeginBatch calls: changes wait in `pending` until the last ends
  std::string movedTo;                 // where this open moved an unreadable store
  std::vector<std::string> keptAside;  // found beside the store when it was opened
};

// Recursive, so a thread that already holds it can call another Prefs method.
std::recursive_mutex g_mutex;
Store g_store;

struct OpenResult {
  bool ok = false;
  int code = SQLITE_OK;  // extended result code of the failure
  bool damaged = false;  // the file is not a database or is malformed
  std::string error;
};

bool IsDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int Exec(sqlite3* db, const char* sql, std::string& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    err = msg ? msg : sqlite3_errmsg(db);
    rc = sqlite3_extended_errcode(db);
  }
  sqlite3_free(msg);
  return rc;
}

// Opens `name` (a path or a file: URI), sets it up when writing and proves it readable.
OpenResult TryOpen(const std::string& name, bool write, Conn& out) {
  OpenResult r;
  sqlite3* db = nullptr;
  int flags = (write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX |
              SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  auto fail = [&](int code, const std::string& err) {
    r.code = code;
    r.error = err;
    r.damaged = IsDamage(code);
    Conn c;
    c.db = db;
    c.Close();
    return r;
  };
  if (rc != SQLITE_OK) return fail(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  // A read-write open of a read-only file silently gives a read-only connection.
  if (write && sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file or its folder is read-only");
  std::string err;
  if (write) {
    if ((rc = Exec(db, "PRAGMA journal_mode=WAL;", err)) != SQLITE_OK) return fail(rc, err);
    if ((rc = Exec(db, "PRAGMA synchronous=FULL;", err)) != SQLITE_OK) return fail(rc, err);
    if ((rc = Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                   err)) != SQLITE_OK)
      return fail(rc, err);
  }
  // quick_check reads every page, so a damaged file is caught here rather than on some later get.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
    return fail(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  rc = sqlite3_step(check);
  const unsigned char* txt = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
  std::string result = txt ? reinterpret_cast<const char*>(txt) : "";
  if (result.size() > 200) result = result.substr(0, 200) + "...";
  std::replace(result.begin(), result.end(), '\n', ' ');
  int stepCode = sqlite3_extended_errcode(db);
  std::string stepErr = sqlite3_errmsg(db);
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(stepCode, stepErr);
  if (result != "ok") return fail(SQLITE_CORRUPT, "integrity check failed: " + result);

  Conn c;
  c.db = db;
  auto prep = [&](const char* sql, sqlite3_stmt** s) {
    return sqlite3_prepare_v2(db, sql, -1, s, nullptr) == SQLITE_OK;
  };
  bool ok = prep("SELECT type, value FROM prefs WHERE key = ?1", &c.get) &&
            prep("SELECT 1 FROM prefs WHERE key = ?1", &c.has) &&
            prep(
                "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                &c.set) &&
            prep("DELETE FROM prefs WHERE key = ?1", &c.del) && prep("DELETE FROM prefs", &c.delAll) &&
            prep("SELECT key FROM prefs WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key", &c.prefix);
  if (!ok) {
    r.code = sqlite3_extended_errcode(db);
    r.error = sqlite3_errmsg(db);
    // A readable database without our table is not ours to move; an unreadable one is damage.
    r.damaged = IsDamage(r.code);
    c.Close();
    return r;
  }
  r.ok = true;
  out = c;
  return r;
}

// An empty in-memory store with the table, for sessions where no file can be read at all.
void OpenMemory(Conn& out) { TryOpen(":memory:", true, out); }

std::string FileUri(const std::string& path, const char* params) {
  std::string uri = "file:";
  for (char ch : fs::absolute(path).string()) {
    if (ch == '%' || ch == '?' || ch == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(static_cast<unsigned char>(ch) >> 4) & 15];
      uri += hex[static_cast<unsigned char>(ch) & 15];
    } else {
      uri += ch;
    }
  }
  return uri + "?" + params;
}

// True when the store has a write-ahead log holding changes not yet folded into the main file.
bool HasWalData(const std::string& path) {
  std::error_code ec;
  return fs::exists(path + "-wal", ec) && fs::file_size(path + "-wal", ec) > 0 && !ec;
}

// A copy of the store and its write-ahead log in a scratch folder elsewhere (the system's
// temporary folder, then /dev/shm), opened there so the log is read even when its side files
// cannot be made beside the store; the result is loaded into memory and the copy removed.
OpenResult TryOpenCopy(const std::string& path, Conn& out) {
  OpenResult last;
  last.code = SQLITE_CANTOPEN;
  last.error = "no scratch folder to read a copy in";
  static int counter = 0;
  std::error_code ec;
  for (fs::path base : {fs::temp_directory_path(ec), fs::path("/dev/shm")}) {
    if (base.empty()) continue;
    fs::path dir = base / ("rubble-store-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::error_code e;
    fs::create_directories(dir, e);
    std::string copy = (dir / "prefs.sqlite").string();
    bool copied = !e && fs::copy_file(path, copy, e) && !e;
    if (copied && fs::exists(path + "-wal", e)) copied = fs::copy_file(path + "-wal", copy + "-wal", e) && !e;
    // The copies keep the originals' permissions; the copy must take the log's recovery.
    for (const std::string& f : {copy, copy + "-wal"})
      if (copied && fs::exists(f, e)) fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write, e);
    if (copied) {
      Conn c;
      last = TryOpen(copy, true, c);
      if (last.ok) {
        Conn mem;
        OpenResult m = TryOpen(":memory:", true, mem);
        sqlite3_backup* b = m.ok ? sqlite3_backup_init(mem.db, "main", c.db, "main") : nullptr;
        bool done = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        if (b) sqlite3_backup_finish(b);
        c.Close();
        if (done) {
          out = mem;
        } else {
          mem.Close();
          last.ok = false;
          last.error = "cannot load the copy into memory";
        }
      }
    }
    fs::remove_all(dir, e);
    if (last.ok || last.damaged) return last;
  }
  return last;
}

// Reads a store whose folder cannot be written: first as an ordinary reader (which sees the
// write-ahead log when its side files exist), then through a copy elsewhere when a log holds
// changes, then as an immutable file (the main file alone). `complete` says whether what was read
// is all the store holds; only then may this session's changes be written to it later.
OpenResult TryOpenReadOnly(const std::string& path, Conn& out, bool& complete) {
  complete = true;
  OpenResult r = TryOpen(FileUri(path, "mode=ro"), false, out);
  if (r.ok || r.damaged) return r;
  const bool wal = HasWalData(path);
  if (wal) {
    OpenResult c = TryOpenCopy(path, out);
    if (c.ok || c.damaged) return c;
  }
  OpenResult im = TryOpen(FileUri(path, "immutable=1"), false, out);
  if (im.ok) complete = !wal;
  return im.ok || im.damaged ? im : r;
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

// Stores moved aside earlier that still lie beside path, oldest first.
std::vector<std::string> KeptAside(const std::string& path) {
  std::vector<std::string> out;
  fs::path p(path);
  std::error_code ec;
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string prefix = p.filename().string() + ".broken-";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    bool side = false;
    for (const char* ext : {"-wal", "-shm", "-journal"}) {
      std::string e(ext);
      if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) side = true;
    }
    if (!side) out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Removes files an open that failed may have created for a store that did not exist before.
void RemoveLeftovers(const std::string& path) {
  std::error_code ec;
  for (const char* ext : {"", "-wal", "-shm", "-journal"}) {
    std::string f = path + ext;
    if (fs::exists(f, ec) && fs::file_size(f, ec) == 0 && !ec) fs::remove(f, ec);
  }
}

std::string Describe(const OpenResult& r) { return r.error.empty() ? std::string(sqlite3_errstr(r.code)) : r.error; }

void OpenLocked(const std::string& path) {
  g_store.conn.Close();
  g_store = Store{};
  g_store.path = path;
  std::error_code ec;
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
  bool existed = fs::exists(path, ec);
  if (existed && fs::file_size(path, ec) == 0 && !ec) {
    // SQLite takes an empty file for a new store; say so, as something emptied it.
    std::error_code e2;
    bool walHasData = fs::exists(path + "-wal", e2) && fs::file_size(path + "-wal", e2) > 0;
    if (!walHasData) {
      g_store.foundEmpty = true;
      Log::Warning("Settings store ", path, " is an empty file (0 bytes); starting with defaults");
    }
  }

  OpenResult r = TryOpen(path, true, g_store.conn);
  if (r.ok) {
    g_store.writable = true;
    g_store.keptAside = KeptAside(path);
    return;
  }
  if (!existed) RemoveLeftovers(path);

  std::string msg;
  if (existed && r.damaged) {
    std::string why;
    std::string moved = MoveAside(path, why);
    if (!moved.empty()) {
      msg = "Settings store " + path + " could not be read (" + Describe(r) + "); moved it to " + moved +
            " and started with defaults";
      g_store.movedTo = moved;
      OpenResult fresh = TryOpen(path, true, g_store.conn);
      if (fresh.ok) {
        g_store.writable = true;
        g_store.openProblem = msg;
        g_store.keptAside = KeptAside(path);
        Log::Error(msg);
        return;
      }
      RemoveLeftovers(path);
      msg += "; a fresh store could not be created either (" + Describe(fresh) + ")";
    } else {
      msg = "Settings store " + path + " could not be read (" + Describe(r) + "); could not move it aside (" + why +
            ")";
    }
    OpenMemory(g_store.conn);
    msg += "; progress will not be saved until the folder can be written (the game tries again at every change)";
  } else if (existed) {
    // The file may be perfectly healthy: the folder (or the file) cannot be written now.
    bool complete = false;
    OpenResult ro = TryOpenReadOnly(path, g_store.conn, complete);
    if (ro.ok && complete) {
      msg = "Settings store " + path + " cannot be written (" + Describe(r) +
            "); reading it read-only: progress will not be saved until the folder can be written (the game tries "
            "again at every change)";
    } else if (ro.ok) {
      g_store.retry = false;
      msg = "Settings store " + path + " cannot be written (" + Describe(r) +
            "), and its newest changes cannot be read until it can; showing what its main file holds and leaving "
            "the file as it is: progress this session will not be saved";
    } else {
      g_store.retry = false;
      OpenMemory(g_store.conn);
      msg = "Settings store " + path + " cannot be opened (" + Describe(r) + "; read-only: " + Describe(ro) +
            "); the file is left as it is and the game starts with defaults: progress this session will not be saved";
    }
  } else {
    OpenMemory(g_store.conn);
    msg = "Settings store " + path + " cannot be created (" + Describe(r) +
          "); progress will not be saved until the folder can be written (the game tries again at every change)";
  }
  g_store.openProblem = msg;
  g_store.keptAside = KeptAside(path);
  Log::Error(msg);
}

bool Ensure() {
  if (!g_store.conn.db) OpenLocked((fs::path(DataDir()) / "prefs.sqlite").string());
  return g_store.conn.db != nullptr;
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

bool Step(sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  Done(s);
  return rc == SQLITE_DONE;
}

// Writes every pending change in one transaction; on failure nothing of it lands.
bool WritePending(std::string& err) {
  sqlite3* db = g_store.conn.db;
  if (Exec(db, "BEGIN IMMEDIATE", err) != SQLITE_OK) return false;
  bool ok = true;
  if (g_store.pendingClearAll) ok = Step(g_store.conn.delAll);
  for (auto it = g_store.pending.begin(); ok && it != g_store.pending.end(); ++it) {
    const auto& [key, value] = *it;
    sqlite3_stmt* s = value ? g_store.conn.set : g_store.conn.del;
    BindKey(s, key);
    if (value) {
      sqlite3_bind_int(s, 2, static_cast<int>(value->index()));
      if (auto* i = std::get_if<int>(&*value)) sqlite3_bind_int(s, 3, *i);
      if (auto* f = std::get_if<float>(&*value)) sqlite3_bind_double(s, 3, static_cast<double>(*f));
      if (auto* t = std::get_if<std::string>(&*value))
        sqlite3_bind_text(s, 3, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    }
    ok = Step(s);
  }
  if (ok && Exec(db, "COMMIT", err) == SQLITE_OK) return true;
  if (err.empty()) err = sqlite3_errmsg(db);
  std::string ignored;
  Exec(db, "ROLLBACK", ignored);
  return false;
}

// Tries to put every pending change on disk; true when nothing is left unsaved.
bool Flush() {
  if (g_store.pending.empty() && !g_store.pendingClearAll) return true;
  std::string err;
  bool saved = false;
  if (!g_store.writable && !g_store.retry) {
    err = "the store could not be read in full at start, so it is left as it is this session";
  } else if (!g_store.writable) {
    Conn c;
    OpenResult r = TryOpen(g_store.path, true, c);
    if (r.ok) {
      g_store.conn.Close();
      g_store.conn = c;
      g_store.writable = true;
      Log::Info("Settings store ", g_store.path, " can be written again");
    } else {
      err = "cannot write " + g_store.path + ": " + Describe(r);
    }
  }
  if (g_store.writable) saved = WritePending(err);
  if (saved) {
    if (!g_store.saveProblem.empty())
      Log::Info("Settings store ", g_store.path, ": the ", g_store.pending.size(), " unsaved changes are on disk now");
    g_store.pending.clear();
    g_store.pendingClearAll = false;
    g_store.saveProblem.clear();
    return true;
  }
  // Said once per cause, not for every coin.
  if (g_store.saveProblem != err)
    Log::Error("Settings store ", g_store.path, ": could not save (", err, "); ", g_store.pending.size(),
               " changes are kept for this session and saved with the next change that succeeds");
  g_store.saveProblem = err;
  return false;
}

// The current value of key: pending changes first, then the connection.
std::optional<Value> Lookup(const std::string& key) {
  if (auto it = g_store.pending.find(key); it != g_store.pending.end()) return it->second;
  if (g_store.pendingClearAll) return std::nullopt;
  sqlite3_stmt* s = g_store.conn.get;
  BindKey(s, key);
  std::optional<Value> v;
  if (sqlite3_step(s) == SQLITE_ROW) {
    switch (sqlite3_column_int(s, 0)) {
      case static_cast<int>(Kind::Int): v = sqlite3_column_int(s, 1); break;
      case static_cast<int>(Kind::Float): v = static_cast<float>(sqlite3_column_double(s, 1)); break;
      case static_cast<int>(Kind::String): {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        v = std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
        break;
      }
      default: v = std::string();  // a row of a type we do not know still counts as present
    }
  }
  Done(s);
  return v;
}

bool Set(const std::string& key, std::optional<Value> value) {
  if (!Ensure()) return false;
  g_store.pending[key] = std::move(value);
  if (g_store.batchDepth > 0) return false;  // written with the batch
  return Flush();
}

}  // namespace

bool Prefs::Open(const std::string& path) {
  std::lock_guard lock(g_mutex);
  OpenLocked(path);
  return g_store.openProblem.empty();
}

void Prefs::Close() {
  std::lock_guard lock(g_mutex);
  if (g_store.conn.db && !Flush())
    Log::Error("Settings store ", g_store.path, ": ", g_store.pending.size(), " changes of this session are lost (",
               g_store.saveProblem, ")");
  g_store.conn.Close();
  g_store.pending.clear();
  g_store.pendingClearAll = false;
}

bool Prefs::IsOpen() {
  std::lock_guard lock(g_mutex);
  return g_store.conn.db != nullptr;
}

std::string Prefs::Path() {
  std::lock_guard lock(g_mutex);
  return g_store.path;
}

std::string Prefs::LastOpenError() {
  std::lock_guard lock(g_mutex);
  return g_store.openProblem;
}

Prefs::Status Prefs::GetStatus() {
  std::lock_guard lock(g_mutex);
  Status s;
  s.open = g_store.conn.db != nullptr;
  s.writable = g_store.writable;
  s.retrying = g_store.writable || g_store.retry;
  s.openProblem = g_store.openProblem;
  s.saveProblem = g_store.saveProblem;
  s.unsavedChanges = static_cast<int>(g_store.pending.size()) + (g_store.pendingClearAll ? 1 : 0);
  s.foundEmpty = g_store.foundEmpty;
  s.movedTo = g_store.movedTo;
  s.keptAside = g_store.keptAside;
  return s;
}

int Prefs::GetInt(const std::string& key, int def) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return def;
  auto v = Lookup(key);
  const int* i = v ? std::get_if<int>(&*v) : nullptr;
  return i ? *i : def;
}

float Prefs::GetFloat(const std::string& key, float def) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return def;
  auto v = Lookup(key);
  const float* f = v ? std::get_if<float>(&*v) : nullptr;
  return f ? *f : def;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return def;
  auto v = Lookup(key);
  const std::string* s = v ? std::get_if<std::string>(&*v) : nullptr;
  return s ? *s : def;
}

bool Prefs::SetInt(const std::string& key, int value) {
  std::lock_guard lock(g_mutex);
  return Set(key, Value(value));
}

bool Prefs::SetFloat(const std::string& key, float value) {
  std::lock_guard lock(g_mutex);
  return Set(key, Value(value));
}

bool Prefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard lock(g_mutex);
  return Set(key, Value(value));
}

bool Prefs::HasKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return false;
  return Lookup(key).has_value();
}

bool Prefs::DeleteKey(const std::string& key) {
  std::lock_guard lock(g_mutex);
  return Set(key, std::nullopt);
}

bool Prefs::DeleteAll() {
  std::lock_guard lock(g_mutex);
  if (!Ensure()) return false;
  g_store.pending.clear();
  g_store.pendingClearAll = true;
  return Flush();
}

std::vector<std::string> Prefs::KeysWithPrefix(const std::string& prefix) {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> out;
  if (!Ensure()) return out;
  std::set<std::string> keys;
  if (!g_store.pendingClearAll) {
    sqlite3_stmt* s = g_store.conn.prefix;
    BindKey(s, prefix);
    while (sqlite3_step(s) == SQLITE_ROW) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      keys.insert(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0))));
    }
    Done(s);
  }
  for (const auto& [key, value] : g_store.pending) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    if (value) keys.insert(key);
    else keys.erase(key);
  }
  out.assign(keys.begin(), keys.end());
  return out;
}

void Prefs::BeginBatch() {
  std::lock_guard lock(g_mutex);
  ++g_store.batchDepth;
}

bool Prefs::EndBatch() {
  std::lock_guard lock(g_mutex);
  if (g_store.batchDepth == 0) {
    Log::Error("Settings store: EndBatch without BeginBatch");
    return g_store.pending.empty();
  }
  if (--g_store.batchDepth > 0 || !g_store.conn.db) return g_store.pending.empty() && !g_store.pendingClearAll;
  return Flush();
}

bool Prefs::Save() {
  std::lock_guard lock(g_mutex);
  if (!g_store.conn.db) return true;
  bool saved = Flush();
  std::string err;
  if (g_store.writable && Exec(g_store.conn.db, "PRAGMA wal_checkpoint(PASSIVE);", err) != SQLITE_OK)
    Log::Warning("Settings store ", g_store.path, ": checkpoint failed: ", err);
  return saved;
}

}  // namespace rb
