#include "engine/amortization/period_growth.h"

#include <cmath>

#include "engine/tvm/finance_equations.h"

namespace kelro {

namespace {
// Interest as TequFV figures it: the future value rounded to cents, less the
// present value.
long double Interest(long double pv, long double fv) { return TequFV::RoundFVToCents(fv) - pv; }
} // namespace

long double TPeriodGrowth::LumpInterest(int32_t periods, bool simple, double rate, long double pv)
{
    if (std::fabs(pv) < 0.01L || std::fabs(rate) < 2e-5 || periods == 0)
        return Interest(pv, pv);
    return Interest(pv, pv * Growth(simple, rate, periods));
}

long double TPeriodGrowth::LumpInterestReal(bool simple, double rate, long double periods, long double pv)
{
    if (std::fabs(pv) < 1e-4L || std::fabs(rate) < 1e-4 || std::fabs(periods) < 1e-4L)
        return Interest(pv, pv);
    return Interest(pv, pv * Growth(simple, rate, periods));
}

long double TPeriodGrowth::Growth(bool simple, double rate, long double periods)
{
    if (simple != simple_ || rate != rate_ || count_ == 0) {
        simple_ = simple;
        rate_ = rate;
        count_ = next_ = 0;
    }
    for (std::size_t k = 0; k < count_; ++k)
        if (entries_[k].periods == periods)
            return entries_[k].growth;
    const long double r = rate;
    const long double growth = simple ? 1 + r * periods : TequPower::Power(1 + r, periods);
    // Past the table's size the oldest length gives way.
    entries_[next_] = Entry{periods, growth};
    next_ = (next_ + 1) % entries_.size();
    if (count_ < entries_.size())
        ++count_;
    return growth;
}

} // namespace kelro
