#include "engine/advisors/break_even.h"

namespace kelro {

namespace {

Currency Total(std::span<const TCostRow> rows)
{
    Currency sum;
    for (const auto& row : rows)
        sum += Currency::FromDouble(row.Amount);
    return sum;
}

} // namespace

void TadvBreakEven::Calculate(std::span<const TCostRow> fixedCosts, std::span<const TCostRow> variableCosts,
                              Currency price, std::span<const TCostRow> componentCosts)
{
    const Currency fixed = Total(fixedCosts);
    const Currency variable = Total(variableCosts);
    const Currency component = Total(componentCosts);
    if (component > price)
        RaiseAdvisorError(122);
    const Currency margin = price - component;

    double units = 0, fixedPct = 0, variablePct = 0, componentPct = 0;
    Currency sales;
    // Selling at cost never recovers the fixed and variable costs: there is
    // no break-even point, so nothing from an earlier calculation is shown.
    if (margin.Raw() != 0) {
        units = static_cast<double>((fixed + variable).ToExtended() / margin.ToExtended());
        sales = Currency::FromDouble(price.ToExtended() * units);
        if (sales.Raw() != 0) {
            const long double s = sales.ToExtended();
            fixedPct = static_cast<double>(fixed.ToExtended() * 100 / s);
            variablePct = static_cast<double>(variable.ToExtended() * 100 / s);
            componentPct = static_cast<double>(units * component.ToExtended() * 100 / s);
        }
    }
    FixedTotal = fixed;
    VariableTotal = variable;
    ComponentTotal = component;
    BreakEvenUnits = units;
    BreakEvenSales = sales;
    FixedPct = fixedPct;
    VariablePct = variablePct;
    ComponentPct = componentPct;
}

} // namespace kelro
