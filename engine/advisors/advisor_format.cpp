#include "engine/advisors/advisor_format.h"

#include <cmath>

#include "engine/core/masks.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"

namespace kelro {

namespace {

std::string Trim(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

} // namespace

std::string NarrativeMoney(long double value)
{
    const std::string mask = GlobalMasks().GetCurrencyMask();
    const int decimals = ShapeOf(mask).Decimals;
    // A negative amount is written as money is everywhere else, in
    // parentheses; one that shows as zero is no amount owed.
    const bool negative = value < 0 && RoundTo(static_cast<uint8_t>(decimals), value) != 0;
    const long double magnitude = std::fabs(value);
    std::string text;
    if (auto masked = FormatThroughMask(magnitude, mask))
        text = Trim(*masked);
    else
        text = FormatMoney(magnitude, decimals);
    return negative ? "(" + text + ")" : text;
}

std::string NarrativeNumber(long double value, std::string_view picture)
{
    if (auto text = FormatThroughMask(value, picture))
        return Trim(*text);
    return FormatFixed(value, ShapeOf(picture).Decimals, false);
}

} // namespace kelro
