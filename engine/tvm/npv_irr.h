#pragma once
// Net present value of a cash-flow list, by whole periods (with an offset
// added to every exponent) or by the exact days between dated flows (years =
// days / 365), with the totals of outflows and inflows; and the internal rate
// of return that brings that value to zero.
#include <cstdint>
#include <span>

#include "engine/tvm/cash_flow.h"
#include "engine/core/currency.h"
#include "engine/core/finance_errors.h"

namespace kelro {

// Totals of a list: inflows (above 0), outflows (0 and below) and net, each
// addition rounded to the Currency unit; and the span in years.
struct CashFlowSums {
    Currency NegativeSum, PositiveSum, NetSum;
    double Years = 0;
};
// Raises 401 when a total leaves the Currency range or an amount is not finite.
CashFlowSums SumCashFlows(std::span<const TCashFlowNode> list, int32_t periodsPerYear);

class TequNPV {
public:
    // Results of the last Calculate.
    long double NPV = 0;
    Currency NegativeSum, PositiveSum, NetSum;
    double Years = 0;

    // Stores a copy of the list and the inputs; NPV := 0. `rate` is a
    // fraction per period (periodic) or per year (dated). The start date is
    // kept for the caller; no result depends on it.
    void SetInputs(TStDate startDate, int32_t periodsPerYear, double rate, std::span<const TCashFlowNode> list,
                   double offset, bool dated);
    // Fills the sums, then NPV. Raises 411 for a dated flow before the
    // first, 401 when a sum overflows or the value is not a finite number (a
    // rate at or below -100 %), FinanceCodeOutOfRange for periods per year
    // below 1. On failure NPV is 0.
    void Calculate();

    // Sum of Amount / (1 + rate)^(days since the first flow / 365). Raises 411
    // for a flow dated before the first.
    static long double SolveDated(std::span<const TCashFlowNode> list, double rate);
    // Sum of Amount_i / (1 + rate)^(i + offset); with an offset of 0 or below
    // the first amount is taken undiscounted.
    static long double SolvePeriodic(std::span<const TCashFlowNode> list, long double rate, double offset);

    TStDate StartDate() const { return startDate_; }

private:
    TStDate startDate_ = 0;
    int32_t periodsPerYear_ = 1;
    double rate_ = 0;
    TCashFlowList list_;
    double offset_ = 0;
    bool dated_ = false;
};

// The rate is found by Newton's method with the exact slope, from the guess
// when one is given, else (when the flows change sign once, so the root is
// unique) from an estimate of the flows themselves, else from 10 %. When
// Newton does not settle, the value is scanned over a grid of rates from
// -99.9 % to 1000 % a period for a change of sign, the one nearest the start,
// and the root is refined inside it; 410 only when there is none.
class TequIRR {
public:
    // The start without a guess when the flows change sign more than once.
    static constexpr double DefaultStart = 0.1;
    // A guess below this magnitude (as a fraction) counts as no guess.
    static constexpr double MinimumGuess = 0.001;

    // Results of the last Calculate; IRR is an annual percent.
    double IRR = 0;
    Currency NegativeSum, PositiveSum, NetSum;
    double Years = 0;

    // Stores a copy of the list and the inputs; clears IRR and the sums.
    // `guess` is a fraction for dated flows and a percent for periodic ones.
    void SetInputs(int32_t periodsPerYear, std::span<const TCashFlowNode> list, double guess, double offset,
                   bool dated);
    // Fills the sums, then IRR. Raises 410 when no rate is found, 411 for a
    // dated flow before the first, 401 when a sum overflows,
    // FinanceCodeOutOfRange for periods per year below 1. On failure IRR is 0.
    void Calculate();

    // Annual percent rate at which the dated value is zero; `guess` a fraction.
    // Raises 410 when there is none, or when every flow falls on one day
    // (every rate or none balances them), 411 for a flow before the first.
    static double SolveDated(std::span<const TCashFlowNode> list, double guess);
    // Nominal annual percent (periodic rate x 100 x periods per year) at which
    // the periodic value with `offset` is zero; `guess` in percent. Raises 410.
    static double SolvePeriodic(std::span<const TCashFlowNode> list, double guess, double periodsPerYear,
                                double offset);

private:
    int32_t periodsPerYear_ = 1;
    TCashFlowList list_;
    double guess_ = 0;
    double offset_ = 0;
    bool dated_ = false;
};

} // namespace kelro
