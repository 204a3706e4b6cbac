#pragma once
// Money arithmetic as the plain-loop twins of the benchmarks write it: in
// doubles, with nothing a library call would add to the loop.
#include <cmath>

namespace kelro::bench {

// Rounds a value of at least 0 to cents, half a cent up. Adding and taking
// away 1.5 x 2^52 leaves the nearest whole number of cents (ties to even);
// an exact half that went down is taken up.
inline double PlainCents(double value)
{
    const double cents = value * 100;
    double whole = (cents + 0x1.8p52) - 0x1.8p52;
    if (whole - cents == -0.5)
        whole += 1;
    return whole / 100;
}

// Two money figures that read the same in cents.
inline bool SameCents(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

} // namespace kelro::bench
