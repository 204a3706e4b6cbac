#pragma once
#include <cstdint>

namespace kelro {

// Rounds to the given decimals as fixed-point text does: half away from zero.
// The result is exactly what printing and re-reading the value would give.
// Raises finance error 401 when the value is not finite or its text would not
// fit 17 characters (a value that large cannot be rounded faithfully).
long double RoundTo(uint8_t decimals, long double value);

} // namespace kelro
