/*
 * Keeps each benchmark's adjusted real time by name through a console reporter that still prints
 * the usual table. Once every run has finished, it prints the ratios of named pairs of those
 * times.
 */
#pragma once

// Runs the registered benchmarks and then prints named ratios of their
// timings (a measurement against its baseline, or a growth factor).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only plain iteration runs without errors are kept, so aggregate rows such as mean or
        // median never overwrite a time.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

struct Ratio {
    std::string label;
    std::string numerator;
    std::string denominator;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    std::printf("\n");
    for (const Ratio& r : ratios) {
        const auto a = keeper.times.find(r.numerator);
        const auto b = keeper.times.find(r.denominator);
        // A ratio prints nothing when either benchmark did not run, failed or was filtered out, or
        // when its baseline time is zero.
        if (a != keeper.times.end() && b != keeper.times.end() && b->second > 0)
            std::printf("%-60s %8.2f\n", r.label.c_str(), a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
