#pragma once
// Dates as report and clipboard text, through the date masks of the entry
// fields.
#include <string>

#include "engine/dates/st_date.h"

namespace kelro {

// A date through a date mask ("mm/dd/yyyy", "dd.mm.yy"; letters in either
// case); empty for a day outside the calendar.
std::string DateThroughMask(TStDate date, const std::string& mask);
// The global date mask with a four-digit year, and the one without forced
// century whose four-letter year is cut to two letters.
std::string LongYearDateMask();
std::string ShortYearDateMask();
// A date through the date mask of the entry fields with a four-digit year
// ("01/15/2004"), and the same with the year shortened to two digits
// ("01/15/04").
std::string FullDateText(TStDate date);
std::string ShortYearDateText(TStDate date);

} // namespace kelro
