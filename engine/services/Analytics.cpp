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
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Read too, so a last line a kill cut short can be told and closed.
  std::FILE* f = std::fopen(path.c_str(), "a+");
  if (!f) Log::Error(what, " file ", path, " cannot be opened for writing; its events are not recorded");
  if (f && !EndWithNewline(fileno(f))) Log::Warning(what, " file ", path, ": cannot end its last line");
  return f;
}

double UnixSeconds() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

Json Params(const std::vector<AnalyticsParam>& params) {
  Json o = Json::object();
  for (const auto& p : params) std::visit([&](const auto& v) { o[p.name] = v; }, p.value);
  return o;
}

// One line, flushed. Invalid UTF-8 is replaced rather than throwing out of the logger.
bool WriteLine(std::FILE* f, const std::string& path, const Json& line) {
  if (!f) return false;
  std::string s = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  s += '\n';
  // One write per line, never buffered: a reader (or a kill) sees whole lines only.
  std::string err;
  bool ok = AppendWhole(fileno(f), s, &err);
  if (!ok) Log::Error("Could not write to ", path, ": ", err);
  return ok;
}

}  // namespace

AnalyticsFileSink::AnalyticsFileSink(std::string path) : path_(DefaultPath(path, "analytics.jsonl")) {}

AnalyticsFileSink::~AnalyticsFileSink() {
  if (file_) std::fclose(file_);
}

void AnalyticsFileSink::CheckDependencies(std::function<void(bool, const std::string&)> onDone) {
  if (!file_) file_ = OpenAppend(path_, "Analytics");
  if (onDone) onDone(file_ != nullptr, file_ ? "Available" : "UnavailableOther: cannot write " + path_);
}

bool AnalyticsFileSink::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  if (!file_) return false;
  Json line;
  line["event"] = name;
  line["params"] = Params(params);
  line["time"] = UnixSeconds();
  return WriteLine(file_, path_, line);
}

void MemoryAnalytics::CheckDependencies(std::function<void(bool, const std::string&)> onDone) {
  pending_ = std::move(onDone);
  if (!deferCheck) FinishCheck();
}

void MemoryAnalytics::FinishCheck() {
  ready_ = dependenciesOk;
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

AttributionFileSink::AttributionFileSink(std::string path) : path_(DefaultPath(path, "attribution.jsonl")) {
  file_ = OpenAppend(path_, "Attribution");
}

AttributionFileSink::~AttributionFileSink() {
  if (file_) std::fclose(file_);
}

bool AttributionFileSink::ReportAdRevenue(const AdRevenueReport& r) {
  Json line;
  line["kind"] = "ad_revenue";
  line["source"] = r.source;
  line["revenue"] = r.revenue;
  line["currency"] = r.currency;
  line["network"] = r.network;
  line["adUnit"] = r.adUnit;
  line["placement"] = r.placement;
  line["time"] = UnixSeconds();
  return WriteLine(file_, path_, line);
}

bool AttributionFileSink::TrackEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  Json line;
  line["kind"] = "event";
  line["event"] = name;
  line["params"] = Params(params);
  line["time"] = UnixSeconds();
  return WriteLine(file_, path_, line);
}

}  // namespace rb
