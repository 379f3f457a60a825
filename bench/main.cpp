// The benchmark program's entry. Beside Google Benchmark's own main it
// - lets a --benchmark_min_time on the command line hold for every benchmark, those with a
//   minimum time of their own too (the suite runs each benchmark once at its small size);
// - exits 1 when a benchmark reported an error or when the filter matched none, so that a
//   benchmark that stopped working fails the suite.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"

namespace {

// Forwards to the reporter the flags chose and keeps what went wrong.
struct CheckingReporter : benchmark::BenchmarkReporter {
  benchmark::BenchmarkReporter *display = benchmark::CreateDefaultDisplayReporter();
  std::vector<std::string> errors;

  bool ReportContext(const Context &context) override { return display->ReportContext(context); }
  void ReportRuns(const std::vector<Run> &reports) override {
    for (const Run &run : reports) {
      if (run.error_occurred) {
        errors.push_back(run.benchmark_name() + ": " + run.error_message);
      }
    }
    display->ReportRuns(reports);
  }
  void Finalize() override { display->Finalize(); }
};

std::optional<double> minTimeGiven(int argc, char **argv) {
  constexpr const char *kFlag = "--benchmark_min_time=";
  std::optional<double> given;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
      given = std::strtod(argv[i] + std::strlen(kFlag), nullptr);
    }
  }
  return given;
}

} // namespace

int main(int argc, char **argv) {
  const std::optional<double> minTime = minTimeGiven(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  if (minTime) {
    for (benchmark::internal::Benchmark *own : bench::benchmarksWithOwnMinTime()) {
      own->MinTime(*minTime);
    }
  }
  CheckingReporter reporter;
  const std::size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string &error : reporter.errors) {
    std::cerr << "error: " << error << "\n";
  }
  if (matched == 0) {
    std::cerr << "error: no benchmark matches --benchmark_filter="
              << benchmark::GetBenchmarkFilter() << "\n";
    return 1;
  }
  return reporter.errors.empty() ? 0 : 1;
}
