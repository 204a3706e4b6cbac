#pragma once
// A benchmark "BM_X" and its plain-loop twin "BM_X_PlainLoop" run in the same
// program; after the usual table this prints how many times slower the engine
// is than the loop. Both are measured on the same machine in the same run, so
// the ratio holds even when the machine is loaded and absolute times drift.
// With --benchmark_repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kelro::bench {

class LoopRatioReporter : public benchmark::ConsoleReporter {
public:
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
        static const std::string kLoop = "_PlainLoop";
        bool header = false;
        for (const auto& [name, loopNs] : cpuNs_) {
            const auto at = name.find(kLoop);
            if (at == std::string::npos)
                continue;
            std::string engineName = name;
            engineName.erase(at, kLoop.size());
            const auto engine = cpuNs_.find(engineName);
            if (engine == cpuNs_.end() || loopNs <= 0)
                continue;
            if (!header) {
                std::printf("\n%-40s %14s %14s %8s\n", "engine / plain loop (CPU time)", "engine ns", "loop ns",
                            "ratio");
                header = true;
            }
            std::printf("%-40s %14.0f %14.0f %7.2fx\n", engineName.c_str(), engine->second, loopNs,
                        engine->second / loopNs);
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
