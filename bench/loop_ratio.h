#pragma once
// A benchmark "BM_X" and its twin run in the same program: a plain loop of
// the same arithmetic, "BM_X_PlainLoop", or the engine's part of a window's
// work, "BM_X_EngineOnly". After the usual table this prints how many times
// slower "BM_X" is than its twin. Both are measured on the same machine in
// the same run, so the ratio holds even when the machine is loaded and
// absolute times drift. With --benchmark_repetitions the medians are
// compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace kelro::bench {

class LoopRatioReporter : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal, as the library's own reporter.
    LoopRatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median")
                    continue;
                name.erase(name.size() - std::string("_median").size());
            } else if (run.repetitions > 1) {
                continue; // the median stands for the repetitions
            }
            cpuNs_[name] = run.GetAdjustedCPUTime() * NsPerUnit(run.time_unit);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        static const char* const kTwins[] = {"_PlainLoop", "_EngineOnly"};
        bool header = false;
        for (const auto& [name, twinNs] : cpuNs_) {
            for (const std::string twin : kTwins) {
                const auto at = name.find(twin);
                if (at == std::string::npos)
                    continue;
                std::string mainName = name;
                mainName.erase(at, twin.size());
                const auto main = cpuNs_.find(mainName);
                if (main == cpuNs_.end() || twinNs <= 0)
                    continue;
                if (!header) {
                    std::printf("\n%-40s %14s %14s %8s\n", "benchmark / its twin (CPU time)", "ns", "twin ns",
                                "ratio");
                    header = true;
                }
                std::printf("%-40s %14.0f %14.0f %7.2fx  (%s)\n", mainName.c_str(), main->second, twinNs,
                            main->second / twinNs, twin.c_str() + 1);
            }
        }
    }

private:
    static double NsPerUnit(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }

    std::map<std::string, double> cpuNs_;
};

inline int RunWithLoopRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    LoopRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace kelro::bench

// Replaces the main of benchmark_main in a benchmark program with plain-loop twins.
#define KELRO_BENCHMARK_MAIN_WITH_LOOP_RATIOS()                                                                    \
    int main(int argc, char** argv) { return kelro::bench::RunWithLoopRatios(argc, argv); }
