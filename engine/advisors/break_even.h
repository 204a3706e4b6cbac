#pragma once
// Break-even point: how many units must be sold at a price to cover the
// fixed, variable and per-unit component costs, and the sales that means.
#include <span>
#include <string>

#include "engine/advisors/advisor_errors.h"
#include "engine/core/currency.h"

namespace kelro {

// One row of a cost list: a description (at most 31 characters in the case
// files) and its amount.
struct TCostRow {
    std::string Description;
    double Amount = 0;
};

class TadvBreakEven {
public:
    Currency FixedTotal, VariableTotal, ComponentTotal, BreakEvenSales;
    double BreakEvenUnits = 0, FixedPct = 0, VariablePct = 0, ComponentPct = 0;

    // Totals every row of the three lists (each amount rounded to 1/10000),
    // then units := (fixed + variable) / (price - component total), sales :=
    // price x units, and each cost as a percentage of those sales (the
    // component cost at the break-even volume). A price equal to the
    // component total has no break-even point, and zero sales no percentages:
    // those results are 0. Raises 122 when the component total exceeds the
    // price, and finance error 401 for an amount that is not a finite number
    // or a total too large for Currency; the results are unchanged then.
    void Calculate(std::span<const TCostRow> fixedCosts, std::span<const TCostRow> variableCosts, Currency price,
                   std::span<const TCostRow> componentCosts);
};

} // namespace kelro
