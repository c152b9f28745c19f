#pragma once
// Shared by the benchmarks that compare one of our operations against a bare baseline: both run
// interleaved with repetitions, and the ratio of their medians is printed last.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Names are the benchmark functions; labels are how the last line calls them.
    RatioReporter(std::string subject, std::string baseline, std::string subjectLabel, std::string baselineLabel)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),  // plain text in logs
          subject_(std::move(subject)),
          baseline_(std::move(baseline)),
          subjectLabel_(std::move(subjectLabel)),
          baselineLabel_(std::move(baselineLabel)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            // In seconds: the benchmarks compared report in units of their own.
            if (run.aggregate_name == "median")
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto s = medians_.find(subject_);
        auto b = medians_.find(baseline_);
        if (s == medians_.end() || b == medians_.end() || b->second <= 0) return;
        std::printf("median real time: %s %.1f us, %s %.1f us, ratio %.3f\n", subjectLabel_.c_str(), s->second * 1e6,
                    baselineLabel_.c_str(), b->second * 1e6, s->second / b->second);
    }

private:
    std::string subject_, baseline_, subjectLabel_, baselineLabel_;
    std::map<std::string, double> medians_;
};

// Initialises Google Benchmark with 15 interleaved repetitions reported as aggregates (flags on
// the command line win). False when a flag is not understood.
inline bool initInterleaved(int argc, char** argv) {
    static std::vector<std::string> defaults = {"--benchmark_repetitions=15",
                                                "--benchmark_enable_random_interleaving=true",
                                                "--benchmark_report_aggregates_only=true"};
    std::vector<char*> args{argv[0]};
    for (std::string& d : defaults) args.push_back(d.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace benchsupport
