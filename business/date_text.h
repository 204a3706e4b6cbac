#pragma once
// Dates as the bond and depreciation reports and clipboard texts write them:
// through the user's date picture with a four-digit year ("mm/dd/yyyy" in
// the United States).
#include <string>

#include "engine/dates/st_date.h"

namespace kelro {

// Empty for a day number outside the calendar.
std::string CaseDateText(TStDate date);

} // namespace kelro
