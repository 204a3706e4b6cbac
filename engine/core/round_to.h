#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelro {

// Rounds to the given decimals as fixed-point text does: half away from zero.
// The result is exactly what printing and re-reading the value would give.
// Raises finance error 401 when the value is not finite or its text would not
// fit 17 characters (a value that large cannot be rounded faithfully).
long double RoundTo(uint8_t decimals, long double value);

// The rounding done on the value's decimal text alone: the value printed to
// 15 significant digits, rounded half away from zero, written and read back.
// RoundTo answers most values by arithmetic and leaves the rest to this; it
// is the reference that arithmetic must match. Raises as RoundTo.
long double RoundToByText(uint8_t decimals, long double value);

// A rate kept in single precision, widened to the decimal the user typed: the
// nearest value with 7 significant digits (18.248f gives 18.248, not
// 18.2479991912842, which would move an interest figure by a cent). Values
// that are not finite pass through unchanged.
double WidenSingle(float value);

namespace round_to_detail {

// Values below this (with at most 4 decimals) have a rounded text that is
// sure to fit, and their scaled value is far below where the nearest-integer
// trick stops working.
constexpr long double kFastLimit = 1e10L;

// 1.5 x 2^(digits - 1): adding it to a value below 2^(digits - 2) and taking
// it away again leaves the nearest integer, because at that magnitude the
// spacing of long doubles is exactly 1.
constexpr long double NearestIntegerShift()
{
    long double p = 1.5L;
    for (int k = 1; k < std::numeric_limits<long double>::digits; ++k)
        p *= 2;
    return p;
}
inline constexpr long double kShift = NearestIntegerShift();

// The value rounded to 1/scale by arithmetic, when that is sure to be what the
// text gives. The text reads the value to 15 significant digits, which can
// move it by half a unit of the 15th digit (at most 5e-15 of the scaled
// value); a scaled value that lies farther than 1e-13 of itself (and 1e-9
// absolutely) from a half rounds the same way whichever of the two is
// rounded, so only values that close to a tie are refused. Away from a tie
// nearest and half-away-from-zero agree, and the quotient of an exact integer
// by an exact power of ten, correctly rounded, is the long double the text
// of that decimal reads back as. Fails for values not finite or too large.
inline bool RoundFast(long double scale, long double value, long double& result)
{
    const long double magnitude = std::fabs(value);
    if (!(magnitude < kFastLimit))
        return false;
    const long double scaled = magnitude * scale;
    const long double nearest = (scaled + kShift) - kShift;
    const long double fromNearest = std::fabs(scaled - nearest); // exact
    if (!(0.5L - fromNearest > scaled * 1e-13L + 1e-9L))
        return false;
    result = std::copysign(nearest / scale, value);
    return true;
}

} // namespace round_to_detail

} // namespace kelro
