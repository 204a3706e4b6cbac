#include "engine/core/currency.h"

#include <cmath>
#include <limits>

#include "engine/core/finance_errors.h"
#include "engine/core/round_to.h"

namespace kelro {

Currency Currency::FromDouble(long double value)
{
    if (!std::isfinite(value))
        RaiseFinanceError(401);
    const long double product = value * Scale;
    // Half to even. Below 2^62 adding and taking away 1.5 x 2^63 leaves the
    // nearest integer (ties to even) exactly, as nearbyint does, without the
    // library call and its rounding-mode handling that cost more than a
    // schedule row.
    const long double scaled = std::fabs(product) < 0x1p62L
                                   ? (product + round_to_detail::kShift) - round_to_detail::kShift
                                   : std::nearbyint(product);
    constexpr long double lo = static_cast<long double>(std::numeric_limits<int64_t>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<int64_t>::max());
    if (scaled < lo || scaled >= hi)
        RaiseFinanceError(401);
    // scaled is whole already: llrint converts it in the current rounding mode,
    // where a cast would switch the x87 unit to truncation and back, which
    // stalls it and cost several times a whole schedule row.
    return FromRaw(std::llrint(scaled));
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
