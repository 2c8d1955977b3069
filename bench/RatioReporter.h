#pragma once
// Console output plus the real (and CPU) time of every run by name, so a benchmark's main can print the
// ratios against its baseline measured in the same run.
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (!r.error_occurred) {
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
        cpuTimes[r.benchmark_name()] = r.GetAdjustedCPUTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  // The calling thread's CPU time: on a shared machine the steadier figure for single-threaded
  // work (time another program takes the core is not counted).
  std::map<std::string, double> cpuTimes;
};
