#pragma once
// Book depreciation schedules from a cost, a salvage value, a useful life and
// the date the asset was placed in service: straight line, sum of the years'
// digits and declining balance. The first year counts the months from the
// month placed in service to December; when that is not January a last row
// takes what is left above the salvage value.
#include <cstdint>

#include "engine/core/currency.h"
#include "engine/depreciation/depreciation_errors.h"
#include "engine/depreciation/depreciation_row.h"
#include "engine/dates/st_date.h"

namespace kelro {

// What the three schedules share: the checked inputs and the caller's list.
class TequDepreciationBase {
public:
    virtual ~TequDepreciationBase() = default;

protected:
    // 301 when the life or the cost is zero (below 0.00001 in magnitude);
    // 316 for a negative cost, 317 for a negative salvage value; 302 when
    // the cost is not above the salvage value.
    static void CheckAmounts(long double life, long double cost, long double salvage);
    // 304 unless the life is a positive whole number of years (fraction
    // below 0.09) or a half year (fraction strictly between 0.49 and 0.51)
    // and the schedule ends by the year 9999; 312 for a date that is not a
    // valid day number.
    static void CheckLife(long double life, TStDate startDate);
    void Store(int percent, TStDate startDate, Currency cost, Currency salvage, long double life,
               TDepreciationRows& rows);
    TDepreciationRows& Rows() const;
    // Appends a row labelled with the year placed in service plus index.
    void Append(int index, long double depreciation, long double bookValue) const;

    int percent_ = 0;
    TStDate startDate_ = 0;
    long double cost_ = 0;
    long double salvage_ = 0;
    long double life_ = 0;
    int month_ = 1;  // month placed in service
    int year_ = 0;   // year placed in service
    int years_ = 0;  // the life rounded up to whole years

private:
    TDepreciationRows* rows_ = nullptr;
};

class TequStraightLineDep : public TequDepreciationBase {
public:
    // Raises, in this order: 301 (zero life or cost), 316 and 317 (negative
    // cost or salvage), 302 (salvage not below cost), 305 (business use below 1 % or above 100 %), 304 (life not a
    // whole or half year), 312 (invalid date). Then keeps the inputs and
    // empties rows.
    void SetInputs(int businessUsePercent, TStDate startDate, Currency cost, Currency salvage, Currency life,
                   TDepreciationRows& rows);
    // Appends one row per year. The shown depreciation is scaled by the
    // business use; the book value falls by the full amount. Raises nothing.
    void Calculate();
};

class TequSumOfYearsDep : public TequDepreciationBase {
public:
    // Raises as TequStraightLineDep::SetInputs.
    void SetInputs(int businessUsePercent, TStDate startDate, Currency cost, Currency salvage, double life,
                   TDepreciationRows& rows);
    void Calculate();
};

class TequDecliningBalDep : public TequDepreciationBase {
public:
    // Raises, in this order: 301, 316, 317, 302, 304, 312 as the straight
    // line, then 306 when the acceleration percentage is below 100.
    void SetInputs(int accelerationPercent, TStDate startDate, Currency cost, Currency salvage, double life,
                   TDepreciationRows& rows);
    // Declining balance at acceleration / life a year on the book value,
    // never below the salvage value, switching to straight line over the
    // remaining life when that is larger; a first year of fewer than twelve
    // months spreads the asset's years over the calendar years they fall
    // in. No business-use share applies. Raises nothing.
    void Calculate();
};

} // namespace kelro
