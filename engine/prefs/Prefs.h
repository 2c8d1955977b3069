#pragma once
// The persistent key-value store: integers, floats and strings by key, kept in one SQLite table
// in the data directory. Every set is written to disk at once, so a crash loses nothing already
// set.
//
// A healthy file is never given up. When the folder cannot be written (full disk, read-only
// folder, no permission) the file stays where it is and is read read-only; the session's changes
// are kept in memory and every later change (and Save) tries the disk again, so nothing is
// dropped once space comes back. Only a file SQLite reports as not a database or malformed is
// moved aside (never deleted) to <file>.broken-<time>; while such files lie beside the store,
// Status() lists them so the player is told where the old progress is kept.
#include <string>
#include <vector>

namespace rb {

class Prefs {
 public:
  // What the player should know about the store; all empty/false when everything is fine.
  struct Status {
    bool open = false;
    // False while changes cannot reach the file (read-only or full folder, no file at all).
    bool writable = true;
    // While not writable: true when every change will be saved as soon as the folder can be
    // written; false when the session could not read the whole store and leaves it as it is.
    bool retrying = true;
    // What happened when the store was opened (moved aside, read read-only, ...); empty if fine.
    std::string openProblem;
    // Why the last write failed; empty once every change is on disk.
    std::string saveProblem;
    // Changes made this session that are not on disk yet (they are retried on every change).
    int unsavedChanges = 0;
    // Where this open moved an unreadable store (empty when it did not).
    std::string movedTo;
    // Unreadable stores kept beside this one (<file>.broken-*), oldest first, as found at open.
    std::vector<std::string> keptAside;
    // The file existed but was empty (0 bytes), so the store started with defaults.
    bool foundEmpty = false;
  };

  // Opens the store at path (closing any open one). Returns false when the file could not be
  // opened for writing as it is; Status() then says what the store did about it.
  static bool Open(const std::string& path);
  // Tries once more to write what is unsaved, then closes.
  static void Close();
  static bool IsOpen();
  // The file in use; DataDir()/prefs.sqlite when opened on first use.
  static std::string Path();

  // A get of a missing key or of a key stored with another type returns the default.
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0.f);
  static std::string GetString(const std::string& key, const std::string& def = "");
  // Sets return true when the change (and every earlier one) is on disk. On false the value still
  // reads back this session and is written with the next change that succeeds.
  static bool SetInt(const std::string& key, int value);
  static bool SetFloat(const std::string& key, float value);
  static bool SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static bool DeleteKey(const std::string& key);
  static bool DeleteAll();
  // The keys that start with prefix (this session's changes included), in key order.
  static std::vector<std::string> KeysWithPrefix(const std::string& prefix);
  // Sets and deletes between BeginBatch and the matching EndBatch are kept back and written in
  // one transaction by the outermost EndBatch: a process killed in between leaves none of them on
  // disk, and never some. Reads see them at once. EndBatch returns what a set would have: true
  // when everything is on disk. A batch that cannot be written stays whole among the unsaved
  // changes and goes out with the next change that succeeds.
  static void BeginBatch();
  static bool EndBatch();
  // Writes what is still unsaved, then folds the write-ahead log into the main file (a good
  // moment is leaving a room or going to the background). True when nothing is left unsaved.
  static bool Save();

  // Empty when the last open went well; otherwise a message naming the file and what was done.
  static std::string LastOpenError();
  static Status GetStatus();
};

}  // namespace rb
