#include "engine/amortization/period_growth.h"

namespace kelro {

long double TPeriodGrowth::UncommonInterest(const Entry& e, double pv, long double smallest)
{
    const long double fv = e.grows && !(std::fabs(pv) < smallest) ? pv * e.growth : pv;
    return TequFV::RoundFVToCents(fv) - pv;
}

const TPeriodGrowth::Entry& TPeriodGrowth::Find(bool real, bool simple, double rate, long double periods)
{
    if (real != real_ || simple != simple_ || rate != rate_ || count_ == 0) {
        real_ = real;
        simple_ = simple;
        rate_ = rate;
        count_ = next_ = 0;
    }
    for (std::size_t k = 0; k < count_; ++k) {
        if (entries_[k].periods == periods) {
            last_ = k;
            return entries_[k];
        }
    }
    Entry e;
    e.periods = periods;
    // TequFV's thresholds: whole periods grow from a rate of 2e-5 and one
    // period on, fractional ones from 1e-4 of each.
    e.grows = real ? !(std::fabs(rate) < 1e-4 || std::fabs(periods) < 1e-4L)
                   : !(std::fabs(rate) < 2e-5 || periods == 0);
    if (e.grows) {
        const long double r = rate;
        e.growth = simple ? 1 + r * periods : TequPower::Power(1 + r, periods);
        e.growthDouble = static_cast<double>(e.growth);
    }
    // Past the table's size the oldest length gives way.
    last_ = next_;
    entries_[next_] = e;
    next_ = (next_ + 1) % entries_.size();
    if (count_ < entries_.size())
        ++count_;
    return entries_[last_];
}

} // namespace kelro
