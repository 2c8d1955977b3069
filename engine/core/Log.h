#pragma once
// Levelled logging to stderr and, once opened, to a log file in the data directory.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace rb {

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

class Log {
 public:
  static void Write(LogLevel level, std::string_view message);
  static void SetStderrLevel(LogLevel level);
  static void SetFileLevel(LogLevel level);
  // Opens (appends to) the log file; returns false when it cannot be opened.
  static bool OpenFile(const std::string& path);
  static void CloseFile();
  static const std::string& FilePath();
  // Counts of lines written per level since start (tests read these).
  static int Count(LogLevel level);
  // The last line written at any level (tests read this).
  static std::string Last();
  // Hears every line, at every level, as it is written (tools that report what a load logged);
  // it must not log itself. An empty function removes it.
  using Listener = std::function<void(LogLevel, const std::string&)>;
  static void SetListener(Listener listener);

  template <class... A>
  static void Error(const A&... a) { Write(LogLevel::Error, Join(a...)); }
  template <class... A>
  static void Warning(const A&... a) { Write(LogLevel::Warning, Join(a...)); }
  template <class... A>
  static void Info(const A&... a) { Write(LogLevel::Info, Join(a...)); }
  template <class... A>
  static void Debug(const A&... a) { Write(LogLevel::Debug, Join(a...)); }

  template <class... A>
  static std::string Join(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    return s.str();
  }
};

}  // namespace rb
