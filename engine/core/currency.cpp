#include "engine/core/currency.h"

#include <cmath>
#include <limits>

#include "engine/core/finance_errors.h"

namespace kelro {

Currency Currency::FromDouble(long double value)
{
    if (!std::isfinite(value))
        RaiseFinanceError(401);
    const long double scaled = std::nearbyint(value * Scale); // default rounding: half to even
    constexpr long double lo = static_cast<long double>(std::numeric_limits<int64_t>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<int64_t>::max());
    if (scaled < lo || scaled >= hi)
        RaiseFinanceError(401);
    return FromRaw(static_cast<int64_t>(scaled));
}

Currency Currency::operator+(Currency o) const
{
    int64_t r;
    if (__builtin_add_overflow(raw_, o.raw_, &r))
        RaiseFinanceError(401);
    return FromRaw(r);
}

Currency Currency::operator-(Currency o) const
{
    int64_t r;
    if (__builtin_sub_overflow(raw_, o.raw_, &r))
        RaiseFinanceError(401);
    return FromRaw(r);
}

} // namespace kelro
