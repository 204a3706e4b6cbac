#pragma once
// A depreciation schedule as money. The schedule classes work each year out
// exactly; what the user is shown, copied and printed is money in cents,
// and a column of cents rounded one by one need not add up to the amount
// depreciated, nor a book value equal the one before less the year shown.
// Here each year's depreciation is rounded to the cent and the last year
// takes what is left, so the column adds to the depreciable amount and each
// book value is the one before less the year's depreciation.
#include "engine/depreciation/depreciation_row.h"

namespace kelro {

// rows: a schedule as the MACRS or a book-depreciation class made it, in
// year order. openingBasis: the book value before the first row (the cost
// of a book schedule; the depreciable basis of a MACRS one, which is its
// first row's depreciation plus book value). businessUsePercent: below 100,
// the rows show that share of the depreciation while the book value falls by
// the whole of it (straight line and sum of the years' digits); the shown
// column then adds to that share of the depreciable amount, rounded to the
// cent. 100 for schedules that show the whole fall of the book value.
//
// The depreciable amount is the opening basis less the last book value,
// each in cents. Each year is its own figure rounded to the cent; the last
// row takes what is left. Where what is left would turn a year below zero
// (the last year's figure is smaller than the cents the years before it
// gained by rounding), the years before it give the cents back, last first.
// Year labels stay as they are. Raises 312 for an amount that is not a
// finite number within what cents can hold.
TDepreciationRows ScheduleInCents(const TDepreciationRows& rows, long double openingBasis,
                                  int businessUsePercent = 100);

} // namespace kelro
