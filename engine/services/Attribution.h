#pragma once
// Attribution as the game sees it: ad revenue reports and named events, shaped like an
// attribution SDK. AttributionFileSink appends one JSON line per report to
// DataDir()/attribution.jsonl; MemoryAttribution keeps them for tests.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/services/Analytics.h"

namespace rb {

struct AdRevenueReport {
  std::string source;  // the ad platform
  double revenue = 0.0;
  std::string currency = "USD";
  std::string network;
  std::string adUnit;
  std::string placement;
  bool isTestData = false;  // made-up revenue (the house network), not money
  bool operator==(const AdRevenueReport&) const = default;
};

class IAttribution {
 public:
  virtual ~IAttribution() = default;
  virtual bool ReportAdRevenue(const AdRevenueReport& report) = 0;
  virtual bool TrackEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) = 0;
};

class AttributionFileSink : public IAttribution {
 public:
  explicit AttributionFileSink(std::string path = "");  // empty: DataDir()/attribution.jsonl
  bool ReportAdRevenue(const AdRevenueReport& report) override;
  bool TrackEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) override;
  const std::string& path() const { return file_.path(); }

 private:
  JsonLinesFile file_;
};

class MemoryAttribution : public IAttribution {
 public:
  std::vector<AdRevenueReport> revenue;
  std::vector<AnalyticsEvent> events;
  bool ReportAdRevenue(const AdRevenueReport& r) override {
    revenue.push_back(r);
    return true;
  }
  bool TrackEvent(const std::string& name, const std::vector<AnalyticsParam>& params = {}) override {
    events.push_back({name, params});
    return true;
  }
};

}  // namespace rb
