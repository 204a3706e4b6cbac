#include "finance/single_value_buffer.h"

#include <QLocale>
#include <cctype>
#include <cmath>

#include "engine/core/finance_errors.h"
#include "engine/core/masks.h"
#include "engine/tvm/finance_equations.h"

namespace kelro {

std::string DateText(TStDate date)
{
    if (date < 0 || date > DMYtoStDate(31, 12, MaxYear, 0))
        return {};
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    std::string mask = GlobalMasks().GetDateMask(true);
    if (mask.empty())
        mask = "mm/dd/yyyy";
    std::string out;
    for (size_t i = 0; i < mask.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c)
            ++run;
        auto padded = [&](int value, size_t width) {
            std::string digits = std::to_string(value);
            if (digits.size() > width)
                digits = digits.substr(digits.size() - width);
            while (digits.size() < width)
                digits.insert(digits.begin(), '0');
            return digits;
        };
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

std::string WeekdayText(TStDate date)
{
    if (date < 0 || date > DMYtoStDate(31, 12, MaxYear, 0))
        return {};
    const int dow = DayOfWeek(date);                        // 0 Sunday .. 6 Saturday
    const int qtDay = dow == 0 ? 7 : dow;                    // 1 Monday .. 7 Sunday
    return QLocale().dayName(qtDay, QLocale::LongFormat).toStdString();
}

void RequireFinite(std::initializer_list<long double> results)
{
    for (long double v : results)
        if (!std::isfinite(v))
            RaiseFinanceError(401);
}

TStDate ShiftedDate(TStDate date, int32_t days)
{
    const long long d = static_cast<long long>(date) + days;
    if (date < 0 || d < 0 || d > DMYtoStDate(31, 12, MaxYear, 0))
        return BadDate;
    return static_cast<TStDate>(d);
}

void RequireItem(int index, int count)
{
    if (index < 0 || index >= count)
        RaiseFinanceError(FinanceCodeOutOfRange);
}

} // namespace kelro
