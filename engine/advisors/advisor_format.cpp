#include "engine/advisors/advisor_format.h"

#include "engine/core/masks.h"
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
    if (auto text = FormatThroughMask(value, mask))
        return Trim(*text);
    return FormatMoney(value, ShapeOf(mask).Decimals);
}

std::string NarrativeNumber(long double value, std::string_view picture)
{
    if (auto text = FormatThroughMask(value, picture))
        return Trim(*text);
    return FormatFixed(value, ShapeOf(picture).Decimals, false);
}

} // namespace kelro
