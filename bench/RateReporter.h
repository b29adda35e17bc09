// The console report of a benchmark program that also keeps each benchmark's rate (the
// counter kRateCounter): the median where the run has repetitions, else its last run, so
// that the program can end with ratios of rates measured in the same process.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

constexpr char kRateCounter[] = "T-states/s";

class RateKeepingReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, so a log stays plain text.
  RateKeepingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto counter = run.counters.find(kRateCounter);
      if (counter == run.counters.end() || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = counter->second.value;
      } else {
        lastRuns_[name] = counter->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // 0 when the benchmark did not run (filtered out, or failed).
  double Rate(const std::string& name) const {
    if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
    if (const auto l = lastRuns_.find(name); l != lastRuns_.end()) return l->second;
    return 0;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> lastRuns_;
};
