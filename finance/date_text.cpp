#include "finance/date_text.h"

#include <algorithm>
#include <cctype>

#include "engine/core/masks.h"

namespace kelro {

std::string DateThroughMask(TStDate date, const std::string& mask) { return DateInPicture(date, mask); }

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
