#pragma once
#include <cstdint>

namespace kelro {

// Rounds to the given decimals as fixed-point text does: half away from zero.
// The result is exactly what printing and re-reading the value would give.
// Raises finance error 401 when the value is not finite or its text would not
// fit 17 characters (a value that large cannot be rounded faithfully).
long double RoundTo(uint8_t decimals, long double value);

// A rate kept in single precision, widened to the decimal the user typed: the
// nearest value with 7 significant digits (18.248f gives 18.248, not
// 18.2479991912842, which would move an interest figure by a cent). Values
// that are not finite pass through unchanged.
double WidenSingle(float value);

} // namespace kelro
