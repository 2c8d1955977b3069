#pragma once
// The persistent key-value store: integers, floats and strings by key, kept in one SQLite table
// in the data directory. Every set is written to disk at once, so a crash loses nothing already
// set. A store that cannot be opened is moved aside (never deleted) and the game carries on with
// defaults; LastOpenError() then says what happened so it can be shown on screen.
#include <string>

namespace rb {

class Prefs {
 public:
  // Opens the store at path (closing any open one). Returns false when the file could not be
  // opened as a store; the game then runs on a fresh store (or, if even that fails, in memory).
  static bool Open(const std::string& path);
  static void Close();
  static bool IsOpen();
  // The file in use; DataDir()/prefs.sqlite when opened on first use.
  static std::string Path();

  // A get of a missing key or of a key stored with another type returns the default.
  static int GetInt(const std::string& key, int def = 0);
  static float GetFloat(const std::string& key, float def = 0.f);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Every set is already durable; Save folds the write-ahead log into the main file (a good
  // moment is leaving a room or going to the background).
  static void Save();

  // Empty when the last open went well; otherwise a message naming the file and where the
  // unreadable one was moved.
  static std::string LastOpenError();
};

}  // namespace rb
