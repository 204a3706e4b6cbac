#include "engine/core/round_to.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/finance_errors.h"

namespace kelro {

namespace {
constexpr uint8_t kFastDecimals = 4;
constexpr long double kPowersOfTen[kFastDecimals + 1] = {1, 10, 100, 1000, 10000};
} // namespace

long double RoundTo(uint8_t decimals, long double value)
{
    long double fast = 0;
    if (decimals <= kFastDecimals && round_to_detail::RoundFast(kPowersOfTen[decimals], value, fast))
        return fast;
    return RoundToByText(decimals, value);
}

long double RoundToByText(uint8_t decimals, long double value)
{
    if (!std::isfinite(value))
        RaiseFinanceError(401);
    // Work on the shortest decimal text of the double, so 2.675 (stored as
    // 2.67499999...) rounds the way a person reading "2.675" expects.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.15Lg", value);
    long double v = std::strtold(digits, nullptr);
    long double scale = std::pow(10.0L, decimals);
    long double scaled = std::fabs(v) * scale;
    // The nudge, far below the 15 significant digits kept, stops scaling
    // error from turning an exact half into 0.49999...
    long double r = std::floor(scaled + 0.5L + scaled * 1e-17L);
    long double result = std::copysign(r / scale, v);
    char text[64];
    int len = std::snprintf(text, sizeof text, "%.*Lf", static_cast<int>(decimals), result);
    if (len < 0 || len > 17)
        RaiseFinanceError(401);
    return std::strtold(text, nullptr);
}

double WidenSingle(float value)
{
    if (!std::isfinite(value))
        return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                       std::chars_format::general, 7);
    double widened = value;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

} // namespace kelro
