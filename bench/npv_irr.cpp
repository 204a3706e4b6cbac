// Net present value and internal rate of return of long cash-flow lists: an
// outlay, then monthly inflows whose rate of return is 0.6 % a period. Each
// rate benchmark also times a plain loop (Newton's method with the slope in
// the same pass, in doubles, from 10 %) on the same list and reports
// plain_us and ratio = engine / plain.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "engine/tvm/npv_irr.h"

using namespace kelro;

namespace {

constexpr double kRoot = 0.006;

// -X on 1 January 2020, then `count - 1` inflows of 1000 roughly a month
// apart; X = 1000 (1 - 1.006^-(count-1)) / 0.006 makes 0.6 % a period the
// periodic root.
TCashFlowList MonthlyFlows(int count)
{
    TCashFlowList list;
    const TStDate start = DMYtoStDate(1, 1, 2020);
    list.push_back({start, -1000 * (1 - std::pow(1 + kRoot, -(count - 1))) / kRoot});
    for (int k = 1; k < count; ++k)
        list.push_back({start + (k * 3044) / 100, 1000.0});
    return list;
}

double PlainPeriodicIRR(const TCashFlowList& list)
{
    double r = 0.1;
    for (int k = 0; k < 100; ++k) {
        const double v = 1 / (1 + r);
        double f = list[0].Amount, df = 0, factor = 1;
        for (size_t i = 1; i < list.size(); ++i) {
            factor *= v;
            f += list[i].Amount * factor;
            df -= static_cast<double>(i) * list[i].Amount * factor * v;
        }
        const double next = r - f / df;
        if (std::fabs(next - r) < 1e-11)
            return next;
        r = next;
    }
    return r;
}

double PlainDatedIRR(const TCashFlowList& list)
{
    double r = 0.1;
    for (int k = 0; k < 100; ++k) {
        double f = 0, df = 0;
        for (const auto& node : list) {
            const double t = (node.Date - list.front().Date) / 365.0;
            const double d = std::pow(1 + r, -t);
            f += node.Amount * d;
            df -= t * node.Amount * d / (1 + r);
        }
        const double next = r - f / df;
        if (std::fabs(next - r) < 1e-11)
            return next;
        r = next;
    }
    return r;
}

template <class F>
double MicrosecondsPerCall(F&& f)
{
    int calls = 0;
    const auto begin = std::chrono::steady_clock::now();
    auto now = begin;
    do {
        benchmark::DoNotOptimize(f());
        ++calls;
        now = std::chrono::steady_clock::now();
    } while (now - begin < std::chrono::milliseconds(200));
    return std::chrono::duration<double, std::micro>(now - begin).count() / calls;
}

template <class Engine, class Plain>
void RunAgainstPlain(benchmark::State& state, Engine&& engine, Plain&& plain)
{
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine());
    const double engineUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
        static_cast<double>(state.iterations());
    const double plainUs = MicrosecondsPerCall(plain);
    state.counters["plain_us"] = plainUs;
    state.counters["ratio"] = engineUs / plainUs;
}

void BM_DatedIRR(benchmark::State& state)
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    RunAgainstPlain(state, [&] { return TequIRR::SolveDated(list, 0); }, [&] { return PlainDatedIRR(list); });
}
BENCHMARK(BM_DatedIRR)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PeriodicIRR(benchmark::State& state)
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    RunAgainstPlain(state, [&] { return TequIRR::SolvePeriodic(list, 0, 12, 0); },
                    [&] { return PlainPeriodicIRR(list); });
}
BENCHMARK(BM_PeriodicIRR)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DatedNPV(benchmark::State& state)
{
    const TCashFlowList list = MonthlyFlows(static_cast<int>(state.range(0)));
    TequNPV npv;
    npv.SetInputs(list.front().Date, 12, 0.08, list, 0, true);
    for (auto _ : state) {
        npv.Calculate();
        benchmark::DoNotOptimize(npv.NPV);
    }
}
BENCHMARK(BM_DatedNPV)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
