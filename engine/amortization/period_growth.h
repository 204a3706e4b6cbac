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
        const Entry& e = Lookup(false, simple, rate, periods);
        if (!e.grows || std::fabs(pv) < 0.01L)
            return Interest(pv, pv);
        return Interest(pv, pv * e.growth);
    }

    // The Interest of TequFV::LumpFVReal(simple, rate, periods, pv).
    long double LumpInterestReal(bool simple, double rate, long double periods, long double pv)
    {
        const Entry& e = Lookup(true, simple, rate, periods);
        if (!e.grows || std::fabs(pv) < 1e-4L)
            return Interest(pv, pv);
        return Interest(pv, pv * e.growth);
    }

private:
    struct Entry {
        long double periods = 0;
        long double growth = 1; // 1 + rate x periods when simple, else (1 + rate)^periods
        bool grows = false;     // rate and periods both at or above TequFV's thresholds
    };

    // As TequFV has it: the future value rounded to cents, less the present value.
    static long double Interest(long double pv, long double fv) { return TequFV::RoundFVToCents(fv) - pv; }

    const Entry& Lookup(bool real, bool simple, double rate, long double periods)
    {
        const Entry& last = entries_[last_];
        if (count_ != 0 && real == real_ && simple == simple_ && rate == rate_ && last.periods == periods)
            return last;
        return Find(real, simple, rate, periods);
    }
    const Entry& Find(bool real, bool simple, double rate, long double periods);

    // The kind of period, growth and rate the entries hold; the entry used last.
    bool real_ = false, simple_ = false;
    double rate_ = 0;
    std::array<Entry, 8> entries_{};
    std::size_t count_ = 0, next_ = 0, last_ = 0;
};

} // namespace kelro
