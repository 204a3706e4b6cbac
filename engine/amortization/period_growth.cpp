#include "engine/amortization/period_growth.h"

namespace kelro {

long double TPeriodGrowth::Find(bool simple, double rate, long double periods)
{
    if (simple != simple_ || rate != rate_ || count_ == 0) {
        simple_ = simple;
        rate_ = rate;
        count_ = next_ = 0;
    }
    for (std::size_t k = 0; k < count_; ++k) {
        if (entries_[k].periods == periods) {
            last_ = k;
            return entries_[k].growth;
        }
    }
    const long double r = rate;
    const long double growth = simple ? 1 + r * periods : TequPower::Power(1 + r, periods);
    // Past the table's size the oldest length gives way.
    last_ = next_;
    entries_[next_] = Entry{periods, growth};
    next_ = (next_ + 1) % entries_.size();
    if (count_ < entries_.size())
        ++count_;
    return growth;
}

} // namespace kelro
