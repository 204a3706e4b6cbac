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
    // The Interest of TequFV::LumpFV(periods, simple, rate, pv) on a balance
    // held in a double. Raises what the future value's rounding raises (401
    // for a value that is not finite).
    long double LumpInterest(int32_t periods, bool simple, double rate, double pv)
    {
        return EntryInterest(Lookup(false, simple, rate, periods), pv, 0.01L);
    }

    // The Interest of TequFV::LumpFVReal(simple, rate, periods, pv).
    long double LumpInterestReal(bool simple, double rate, long double periods, double pv)
    {
        return EntryInterest(Lookup(true, simple, rate, periods), pv, 1e-4L);
    }

    // The whole number of cents nearest pv x growth x 100, found in doubles,
    // when it is sure to be the one TequFV's rounding finds on the long double
    // product pv x growth; false when that is not sure. `growth` is the long
    // double growth rounded to a double.
    //
    // Why it is the same: let v be the real product pv x G x 100, G the long
    // double growth. The double x = (pv x growth) x 100 carries three
    // roundings to a double (G to `growth`, the product, the scaling), so
    // |x - v| < 3.34e-16 v; the long double s that RoundFast scales carries
    // two roundings to 64 bits, |s - v| < 1.1e-19 v. So |x - s| < 3.4e-16 x.
    // When x lies at least 2e-13 x + 2e-9 from a half, s lies at least
    // 1.99e-13 x + 2e-9 from it, on the same side: more than the 1e-13 s +
    // 1e-9 that RoundFast asks before it rounds by arithmetic. So RoundFast
    // rounds s by arithmetic too, to the same whole number n, and answers
    // the long double quotient n / 100. Only x of a cent and more (n >= 1,
    // the product positive, no sign of zero in question) and below 0.999e12
    // (inside RoundFast's 1e10 units with room for the difference) are
    // answered.
    static bool NearestCentsInDoubles(double pv, double growth, double& cents)
    {
        const double x = pv * growth * 100;
        if (!(x >= 1 && x < 0.999e12))
            return false;
        // Adding and taking away 1.5 x 2^52 leaves the nearest whole number.
        const double nearest = (x + 0x1.8p52) - 0x1.8p52;
        if (!(0.5 - std::fabs(x - nearest) > x * 2e-13 + 2e-9))
            return false;
        cents = nearest;
        return true;
    }

private:
    struct Entry {
        long double periods = 0;
        long double growth = 1; // 1 + rate x periods when simple, else (1 + rate)^periods
        double growthDouble = 1; // growth rounded to a double
        bool grows = false;     // rate and periods both at or above TequFV's thresholds
    };

    // As TequFV has it: the future value (pv x growth when the entry grows
    // and |pv| reaches `smallest`, else pv) rounded to cents, less pv. The
    // rounding is decided in doubles where that decides it as the long
    // double product would; the quotient by 100 and the difference stay long
    // double, as TequFV takes them. Small enough to go inline into a row
    // loop; everything else is UncommonInterest's.
    static long double EntryInterest(const Entry& e, double pv, long double smallest)
    {
        double cents = 0;
        if (e.grows && !(std::fabs(pv) < smallest) && NearestCentsInDoubles(pv, e.growthDouble, cents))
            return static_cast<long double>(cents) / 100 - pv;
        return UncommonInterest(e, pv, smallest);
    }
    static long double UncommonInterest(const Entry& e, double pv, long double smallest);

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
