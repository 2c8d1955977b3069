/*
 * Turns analytics events and ad revenue reports into one-line JSON records appended to files, or
 * keeps events in memory. A file sink builds an ordered JSON object, stamps it with the wall clock
 * and hands the text to its JsonLinesFile, which queues it behind lines still waiting and writes
 * from the front. Analytics events are refused until a dependency check has succeeded, whereas
 * attribution records need no check and open their file on the first write.
 */
#include "engine/services/Analytics.h"

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Attribution.h"

namespace rb {
namespace {

using Json = nlohmann::ordered_json;

std::string DefaultPath(const std::string& path, const char* file) {
  return path.empty() ? (std::filesystem::path(DataDir()) / file).string() : path;
}

std::FILE* OpenAppend(const std::string& path, const char* what) {
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // The error code is ignored on purpose of flow: if the folder could not be made, fopen below
  // fails and reports it. A bare file name has no parent, so there is nothing to create.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Read too, so a last line a kill cut short can be told and closed.
  std::FILE* f = std::fopen(path.c_str(), "a+");
  if (!f) Log::Error(what, " file ", path, " cannot be opened for writing; its events are not recorded");
  // Failing to end the last line only warns; the stream is still returned and used.
  if (f && !EndWithNewline(fileno(f))) Log::Warning(what, " file ", path, ": cannot end its last line");
  return f;
}

double UnixSeconds() {
  using namespace std::chrono;
  // Whole milliseconds divided by 1000.0 keep three decimals: 1700000000123 ms becomes
  // 1700000000.123. The system clock can be set back, so times in a file need not increase.
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

Json Params(const std::vector<AnalyticsParam>& params) {
  Json o = Json::object();
  // Each value keeps its own JSON type, so an integer is not written as a string. If a name occurs
  // twice, the later value replaces the earlier one in its original position. No parameters gives
  // {} rather than null.
  for (const auto& p : params) std::visit([&](const auto& v) { o[p.name] = v; }, p.value);
  return o;
}

std::string Line(const Json& line) {
  // Invalid UTF-8 is replaced rather than throwing out of the logger.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace

JsonLinesFile::~JsonLinesFile() {
  // Closing makes no last attempt: lines still waiting here are lost, and this message is their
  // only trace.
  if (!unwritten_.empty())
    Log::Error(what_, " file ", path_, ": ", unwritten_.size(), " lines could not be written before closing");
  if (file_) std::fclose(file_);
}

bool JsonLinesFile::Open() {
  // After a failed open file_ stays null, so the next call tries again.
  if (!file_) file_ = OpenAppend(path_, what_.c_str());
  return file_ != nullptr;
}

bool JsonLinesFile::Write(std::string line) {
  if (!Open()) return false;
  // The new line joins the back of the queue even when the file is healthy, so lines reach the
  // file in the order they were logged.
  unwritten_.push_back(std::move(line));
  std::string err;
  // One write per line, never buffered: a reader (or a kill) sees whole lines only.
  while (!unwritten_.empty() && AppendWhole(fileno(file_), unwritten_.front(), &err)) unwritten_.pop_front();
  if (unwritten_.empty()) {
    if (failing_)
      Log::Info(what_, " file ", path_, " takes writes again; every kept line is written",
                dropped_ ? " (" + std::to_string(dropped_) + " older lines were let go)" : std::string());
    failing_ = false;
    dropped_ = 0;
    return true;
  }
  if (!failing_)
    Log::Error(what_, " file ", path_, ": ", err, "; lines are kept in memory and written when it takes writes again");
  // A false result here means "not on disk yet", not "lost": the line is still queued, and a
  // caller that logged it again would get it twice.
  failing_ = true;
  // With 10000 lines waiting, one more makes 10001, so the front one goes and 10000 remain.
  // dropped_ is still 0 only at the first such loss, which limits the message to one per failure
  // period.
  if (unwritten_.size() > kMaxUnwritten) {
    if (dropped_ == 0)
      Log::Error(what_, " file ", path_, ": more than ", kMaxUnwritten, " lines wait; the oldest are let go");
    unwritten_.pop_front();
    ++dropped_;
  }
  return false;
}

AnalyticsFileSink::AnalyticsFileSink(std::string path) : file_(DefaultPath(path, "analytics.jsonl"), "Analytics") {}

void AnalyticsFileSink::CheckDependencies(std::function<void(bool, const std::string&)> onDone) {
  if (failDependencyCheck) {
    // Withdraws an earlier good check too, so LogEvent refuses events from here on. The file is
    // not opened on this path.
    checked_ = false;
    if (onDone) onDone(false, "UnavailableMissing (switched off by configuration)");
    return;
  }
  checked_ = file_.Open();
  if (onDone) onDone(checked_, checked_ ? "Available" : "UnavailableOther: cannot write " + file_.path());
}

bool AnalyticsFileSink::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  if (!IsReady()) return false;
  Json line;
  line["event"] = name;
  line["params"] = Params(params);
  line["time"] = UnixSeconds();
  return file_.Write(Line(line));
}

void MemoryAnalytics::CheckDependencies(std::function<void(bool, const std::string&)> onDone) {
  pending_ = std::move(onDone);
  if (!deferCheck) FinishCheck();
}

void MemoryAnalytics::FinishCheck() {
  // Set before the callback runs, so the callback can already log events.
  ready_ = dependenciesOk;
  // The callback is moved to a local first, so it may start another check without replacing the
  // function that is running.
  if (auto fn = std::move(pending_)) fn(dependenciesOk, dependenciesOk ? "Available" : "UnavailableMissing");
}

bool MemoryAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  if (!ready_) return false;
  events.push_back({name, params});
  return true;
}

std::vector<AnalyticsEvent> MemoryAnalytics::Named(const std::string& name) const {
  std::vector<AnalyticsEvent> out;
  for (const auto& e : events)
    if (e.name == name) out.push_back(e);
  return out;
}

AttributionFileSink::AttributionFileSink(std::string path)
    : file_(DefaultPath(path, "attribution.jsonl"), "Attribution") {}

bool AttributionFileSink::ReportAdRevenue(const AdRevenueReport& r) {
  Json line;
  line["kind"] = "ad_revenue";
  line["source"] = r.source;
  line["revenue"] = r.revenue;
  line["currency"] = r.currency;
  line["network"] = r.network;
  line["adUnit"] = r.adUnit;
  line["placement"] = r.placement;
  // The key is written for test data only; a record without it is not flagged as test data.
  if (r.isTestData) line["testData"] = true;
  line["time"] = UnixSeconds();
  return file_.Write(Line(line));
}

bool AttributionFileSink::TrackEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  Json line;
  line["kind"] = "event";
  line["event"] = name;
  line["params"] = Params(params);
  line["time"] = UnixSeconds();
  return file_.Write(Line(line));
}

}  // namespace rb
