#pragma once
// Analytics as the game sees it: named events with string, integer and real parameters, shaped
// like an analytics SDK (a dependency check first, then events). AnalyticsFileSink appends one
// JSON line per event to DataDir()/analytics.jsonl; MemoryAnalytics keeps them for tests.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace rb {

using AnalyticsValue = std::variant<std::string, std::int64_t, double>;

struct AnalyticsParam {
  std::string name;
  AnalyticsValue value;
  AnalyticsParam(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  AnalyticsParam(std::string n, const char* v) : name(std::move(n)), value(std::string(v ? v : "")) {}
  AnalyticsParam(std::string n, int v) : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}
  AnalyticsParam(std::string n, std::int64_t v) : name(std::move(n)), value(v) {}
  AnalyticsParam(std::string n, double v) : name(std::move(n)), value(v) {}
  AnalyticsParam(std::string n, float v) : name(std::move(n)), value(static_cast<double>(v)) {}
  bool operator==(const AnalyticsParam&) const = default;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParam> params;
  bool operator==(const AnalyticsEvent&) const = default;
};

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  // Checks the service can run; onDone(ok, status) follows. Events before a good check fail.
  virtual void CheckDependencies(std::function<void(bool ok, const std::string& status)> onDone) = 0;
  virtual bool IsReady() const = 0;
  // Records one event, parameters in the given order; false when it was not recorded.
  virtual bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) = 0;
};

// A JSON-lines file opened for appending. A line that cannot be written (full disk, read-only
// folder) is kept in memory, oldest first, and written before the next line once the file takes
// writes again; the failure is logged once when it starts and once when it ends, not per line.
// Past kMaxUnwritten kept lines the oldest are let go, and that is logged too.
class JsonLinesFile {
 public:
  static constexpr std::size_t kMaxUnwritten = 10000;
  JsonLinesFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}
  ~JsonLinesFile();
  JsonLinesFile(const JsonLinesFile&) = delete;
  JsonLinesFile& operator=(const JsonLinesFile&) = delete;

  bool Open();  // true when the file is open (opens it on the first call)
  bool IsOpen() const { return file_ != nullptr; }
  // True when this line and every kept one are on disk.
  bool Write(std::string line);
  std::size_t unwritten() const { return unwritten_.size(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string what_;
  std::FILE* file_ = nullptr;
  std::deque<std::string> unwritten_;
  bool failing_ = false;
  std::size_t dropped_ = 0;
};

// Appends {"event": name, "params": {...}, "time": unix seconds} lines, flushed one by one so a
// crash loses nothing already logged. Strings that are not valid UTF-8 are written with
// replacement characters rather than dropped.
// With failDependencyCheck the check answers "missing dependencies" and nothing is ever written
// (a configuration switch, so the game's handling of a broken analytics service can be seen).
class AnalyticsFileSink : public IAnalytics {
 public:
  explicit AnalyticsFileSink(std::string path = "");  // empty: DataDir()/analytics.jsonl
  bool failDependencyCheck = false;

  void CheckDependencies(std::function<void(bool ok, const std::string& status)> onDone) override;
  bool IsReady() const override { return checked_ && file_.IsOpen(); }
  bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) override;
  const std::string& path() const { return file_.path(); }
  std::size_t unwritten() const { return file_.unwritten(); }

 private:
  JsonLinesFile file_;
  bool checked_ = false;
};

// Keeps events in memory. The dependency check answers at once with dependenciesOk unless
// deferCheck is set, in which case FinishCheck() answers it.
class MemoryAnalytics : public IAnalytics {
 public:
  bool dependenciesOk = true;
  bool deferCheck = false;
  std::vector<AnalyticsEvent> events;

  void CheckDependencies(std::function<void(bool ok, const std::string& status)> onDone) override;
  void FinishCheck();
  bool IsReady() const override { return ready_; }
  bool LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) override;
  // Events with this name, in order.
  std::vector<AnalyticsEvent> Named(const std::string& name) const;

 private:
  bool ready_ = false;
  std::function<void(bool, const std::string&)> pending_;
};

}  // namespace rb
