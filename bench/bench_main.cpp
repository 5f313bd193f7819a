// SPDX-License-Identifier: GPL-3.0-or-later
#include "ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pennarow::bench {

namespace {

std::vector<std::pair<std::string, std::string>>& Pairs() {
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

// Prints as the console reporter does, remembering each benchmark's wall-clock time per
// iteration: the median when repetitions give one, else the fastest run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    medians_[name] = seconds;
                continue;
            }
            auto [it, added] = fastest_.emplace(name, seconds);
            if (!added && seconds < it->second)
                it->second = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [benchmark, baseline] : Pairs()) {
            const double measured = Time(benchmark);
            const double bare = Time(baseline);
            if (measured > 0 && bare > 0)
                std::printf("ratio %-28s / %-24s = %.2f\n", benchmark.c_str(), baseline.c_str(),
                            measured / bare);
        }
    }

private:
    double Time(const std::string& name) const {
        if (const auto median = medians_.find(name); median != medians_.end())
            return median->second;
        const auto fastest = fastest_.find(name);
        return fastest == fastest_.end() ? 0 : fastest->second;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> fastest_;
};

} // namespace

bool CompareWithBaseline(const std::string& benchmark, const std::string& baseline) {
    Pairs().emplace_back(benchmark, baseline);
    return true;
}

} // namespace pennarow::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    pennarow::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
