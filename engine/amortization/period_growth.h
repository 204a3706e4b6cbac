#pragma once
// One period's interest on a balance, exactly as TequFV's lump-sum future
// values give it (the same growth, the same thresholds below which nothing
// grows, the same cent rounding of the future value), with the growth factor
// kept for each distinct period length at the current rate. A schedule's rows
// share one rate for long runs and cover a handful of period lengths (one
// period, or 28 to 31 days), so the power is taken a few times per schedule
// instead of once a row.
#include <array>
#include <cstdint>

namespace kelro {

class TPeriodGrowth {
public:
    // The Interest of TequFV::LumpFV(periods, simple, rate, pv). Raises what
    // the future value's rounding raises (401 for a value that is not finite).
    long double LumpInterest(int32_t periods, bool simple, double rate, long double pv);
    // The Interest of TequFV::LumpFVReal(simple, rate, periods, pv).
    long double LumpInterestReal(bool simple, double rate, long double periods, long double pv);

private:
    // Growth over `periods` at `rate`: 1 + rate x periods when simple, else
    // (1 + rate)^periods as TequPower::Power takes it.
    long double Growth(bool simple, double rate, long double periods);

    struct Entry {
        long double periods = 0;
        long double growth = 1;
    };
    // The rate and kind of growth the entries hold.
    bool simple_ = false;
    double rate_ = 0;
    std::array<Entry, 8> entries_{};
    std::size_t count_ = 0, next_ = 0;
};

} // namespace kelro
