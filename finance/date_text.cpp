#include "finance/date_text.h"

#include <algorithm>
#include <cctype>

#include "engine/core/masks.h"

namespace kelro {

std::string DateThroughMask(TStDate date, const std::string& mask)
{
    if (!IsValidStDate(date))
        return {};
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    auto padded = [](int value, size_t width) {
        std::string digits = std::to_string(value);
        if (digits.size() > width)
            digits = digits.substr(digits.size() - width);
        digits.insert(digits.begin(), width - digits.size(), '0');
        return digits;
    };
    std::string out;
    for (size_t i = 0; i < mask.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c)
            ++run;
        switch (c) {
        case 'm': out += padded(m, std::max<size_t>(run, 2)); break;
        case 'd': out += padded(d, std::max<size_t>(run, 2)); break;
        case 'y': out += padded(y, run <= 2 ? 2 : 4); break;
        default: out.append(run, mask[i]); break;
        }
        i += run;
    }
    return out;
}

std::string LongYearDateMask()
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return mask.empty() ? "mm/dd/yyyy" : mask;
}

std::string ShortYearDateMask()
{
    std::string mask = GlobalMasks().GetDateMask(false);
    if (mask.empty())
        mask = "mm/dd/yy";
    std::string lower = mask;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (const size_t at = lower.find("yyyy"); at != std::string::npos)
        mask.erase(at, 2);
    return mask;
}

std::string FullDateText(TStDate date)
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return DateThroughMask(date, mask.empty() ? "mm/dd/yyyy" : mask);
}

std::string ShortYearDateText(TStDate date)
{
    std::string mask = GlobalMasks().GetDateMask(true);
    if (mask.empty())
        mask = "mm/dd/yyyy";
    const size_t year = mask.find("yyyy");
    if (year != std::string::npos)
        mask.replace(year, 4, "yy");
    return DateThroughMask(date, mask);
}

} // namespace kelro
