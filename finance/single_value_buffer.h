#pragma once
// Pieces shared by the buffers of the single-value finance calculators
// (compound interest, equivalent rate, return on investment, payment
// required, present value of an amount).
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/dates/st_date.h"
#include "shell/calc_buffer.h"

namespace kelro {

// The buffer of a single-value calculator: its report centres on the paper
// (half the paper width of the settings) rather than at 4.25 inches.
class TSingleValueBuffer : public TCalcBuffer {
public:
    using TCalcBuffer::TCalcBuffer;
    double ReportCentre(const TReport& report) const override { return report.PaperWidth() / 2; }
};

// A date as reports and clipboard text show it: through the date mask with
// four-digit years ("01/01/2003"); empty for an invalid date.
std::string DateText(TStDate date);

// The long name of the date's weekday in the user's language ("Monday");
// empty for an invalid date.
std::string WeekdayText(TStDate date);

// A result that is not a finite number means the inputs left the arithmetic
// undefined; the calculation ends with the finance family's arithmetic error
// (401) instead of showing NaN or infinity.
void RequireFinite(std::initializer_list<long double> results);

// date + days, or BadDate when date is invalid or the result leaves the
// calendar.
TStDate ShiftedDate(TStDate date, int32_t days);

// Raises the finance family's out-of-range error when index is not an item
// of a list of count items (a record read from elsewhere can hold anything).
void RequireItem(int index, int count);

} // namespace kelro
