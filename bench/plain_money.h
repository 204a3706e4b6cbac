#pragma once
// Money arithmetic as the plain-loop twins of the benchmarks write it: in
// doubles, with nothing a library call would add to the loop.
#include <cmath>

namespace kelro::bench {

// Rounds a value of at least 0 to cents, half a cent up. Adding and taking
// away 1.5 x 2^52 leaves the nearest whole number of cents; what lies within
// a millionth of a cent below a half is a decimal half cent that binary
// could not hold (98,179.455 is 98,179.45499999...), and goes up too.
inline double PlainCents(double value)
{
    const double cents = value * 100;
    double whole = (cents + 0x1.8p52) - 0x1.8p52;
    if (cents - whole >= 0.5 - 1e-6)
        whole += 1;
    return whole / 100;
}

// Two money figures that read the same in cents.
inline bool SameCents(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

} // namespace kelro::bench
