#include "finance/single_value_buffer.h"

#include <QLocale>
#include <cmath>

#include "engine/core/finance_errors.h"
#include "engine/core/masks.h"
#include "engine/tvm/finance_equations.h"

namespace kelro {

std::string DateText(TStDate date)
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return DateInPicture(date, mask.empty() ? "mm/dd/yyyy" : mask);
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
