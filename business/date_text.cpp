#include "business/date_text.h"

#include <cctype>

#include "engine/core/masks.h"

namespace kelro {

std::string CaseDateText(TStDate date)
{
    if (!IsValidStDate(date))
        return {};
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    std::string mask = GlobalMasks().GetDateMask(true);
    if (mask.empty())
        mask = "mm/dd/yyyy";
    const auto padded = [](int value, size_t width) {
        std::string digits = std::to_string(value);
        if (digits.size() > width)
            digits = digits.substr(digits.size() - width);
        digits.insert(0, width - digits.size(), '0');
        return digits;
    };
    std::string out;
    for (size_t i = 0; i < mask.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c)
            ++run;
        switch (c) {
        case 'm': out += padded(m, run < 2 ? 2 : run); break;
        case 'd': out += padded(d, run < 2 ? 2 : run); break;
        case 'y': out += padded(y, run <= 2 ? 2 : 4); break;
        default: out.append(run, mask[i]); break;
        }
        i += run;
    }
    return out;
}

} // namespace kelro
