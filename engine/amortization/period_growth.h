#pragma once
// One period's interest on a balance, exactly as TequFV's lump-sum future
// values give it (the same growth, the same thresholds below which nothing
// grows, the same cent rounding of the future value), with the growth factor
// kept for each distinct period length at the current rate. A schedule's rows
// share one rate for long runs and cover a handful of period lengths (one
// period, or 28 to 31 days), so the power is taken a few times per schedule
// instead of once a row.
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/tvm/finance_equations.h"

namespace kelro {

class TPeriodGrowth {
public:
    // The Interest of TequFV::LumpFV(periods, simple, rate, pv). Raises what
    // the future value's rounding raises (401 for a value that is not finite).
    long double LumpInterest(int32_t periods, bool simple, double rate, long double pv)
    {
        if (std::fabs(pv) < 0.01L || std::fabs(rate) < 2e-5 || periods == 0)
            return Interest(pv, pv);
        return Interest(pv, pv * Growth(simple, rate, periods));
    }

    // The Interest of TequFV::LumpFVReal(simple, rate, periods, pv).
    long double LumpInterestReal(bool simple, double rate, long double periods, long double pv)
    {
        if (std::fabs(pv) < 1e-4L || std::fabs(rate) < 1e-4 || std::fabs(periods) < 1e-4L)
            return Interest(pv, pv);
        return Interest(pv, pv * Growth(simple, rate, periods));
    }

private:
    // As TequFV has it: the future value rounded to cents, less the present value.
    static long double Interest(long double pv, long double fv) { return TequFV::RoundFVToCents(fv) - pv; }

    // Growth over `periods` at `rate`: 1 + rate x periods when simple, else
    // (1 + rate)^periods as TequPower::Power takes it.
    long double Growth(bool simple, double rate, long double periods)
    {
        const Entry& last = entries_[last_];
        if (count_ != 0 && simple == simple_ && rate == rate_ && last.periods == periods)
            return last.growth;
        return Find(simple, rate, periods);
    }
    long double Find(bool simple, double rate, long double periods);

    struct Entry {
        long double periods = 0;
        long double growth = 1;
    };
    // The rate and kind of growth the entries hold; the entry used last.
    bool simple_ = false;
    double rate_ = 0;
    std::array<Entry, 8> entries_{};
    std::size_t count_ = 0, next_ = 0, last_ = 0;
};

} // namespace kelro
