/*
 * Sends each message to a listener, stderr and an optional file, with one mutex guarding the
 * shared state during a write. Counts and the last message are recorded whatever the thresholds
 * say.
 */
#include "engine/core/Log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

namespace rb {
namespace {
std::mutex g_mutex;
LogLevel g_stderrLevel = LogLevel::Info;
LogLevel g_fileLevel = LogLevel::Debug;
std::ofstream g_file;
std::string g_path;
std::string g_last;
// One slot per level, indexed by the enum's value, so level values must stay within 0 to 3.
std::array<std::atomic<int>, 4> g_counts{};
Log::Listener g_listener;
const char* Tag(LogLevel l) {
  switch (l) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
    default: return "debug";
  }
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  std::lock_guard lock(g_mutex);
  g_counts[static_cast<int>(level)]++;
  g_last.assign(message);
  // Runs with g_mutex held and the mutex is not recursive, so a listener must not call Write, Last
  // or SetListener.
  if (g_listener) g_listener(level, g_last);
  if (level <= g_stderrLevel) std::cerr << "[" << Tag(level) << "] " << message << "\n";
  if (g_file.is_open() && level <= g_fileLevel) {
    g_file << "[" << Tag(level) << "] " << message << "\n";
    // Flushed per message so that lines already written survive a later crash of the process.
    g_file.flush();
  }
}
void Log::SetStderrLevel(LogLevel level) { g_stderrLevel = level; }
void Log::SetFileLevel(LogLevel level) { g_fileLevel = level; }
bool Log::OpenFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  if (g_file.is_open()) g_file.close();
  // Appends to an existing file; if opening fails, g_path becomes empty and the result is false.
  g_file.open(path, std::ios::app);
  g_path = g_file.is_open() ? path : std::string();
  return g_file.is_open();
}
void Log::CloseFile() {
  std::lock_guard lock(g_mutex);
  g_file.close();
  g_path.clear();
}
void Log::SetListener(Listener listener) {
  std::lock_guard lock(g_mutex);
  g_listener = std::move(listener);
}
const std::string& Log::FilePath() { return g_path; }
int Log::Count(LogLevel level) { return g_counts[static_cast<int>(level)]; }
// Returns a copy made under the lock, since another thread's Write can replace g_last right
// afterwards.
std::string Log::Last() {
  std::lock_guard lock(g_mutex);
  return g_last;
}

}  // namespace rb
