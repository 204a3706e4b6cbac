#pragma once
// The level deposit per period that reaches a target amount, and what an
// investment earned between two dates.
#include <cstdint>

#include "engine/core/currency.h"
#include "engine/tvm/finance_equations.h"
#include "engine/dates/st_date.h"

namespace kelro {

// Deposits are made at the end of each period; the rate basis is "Ordinary".
class TequPmtRequired {
public:
    Currency Payment, TotalInvested, Gain;
    float Years = 0;
    // Years for money to double at the rate; not computed for simple
    // compounding, where it keeps its previous value.
    float YearsToDouble = 0;

    // `annualRate` in percent; `paymentFrequency` 1..10; `compounding` 0..11.
    void SetInputs(int32_t periods, uint8_t paymentFrequency, Currency fv, double annualRate, uint8_t compounding);
    // Raises, in this order, 407 for a rate of 0 or below, 406 for a target of
    // 0 or below, 404 for no periods; FinanceCodeOutOfRange for a bad
    // frequency or compounding; 401 when a result leaves the Currency range.
    // On failure the results keep their previous values.
    void Calculate();

private:
    int32_t periods_ = 0;
    uint8_t frequency_ = 0;
    Currency fv_;
    double annualRate_ = 0;
    uint8_t compounding_ = 0;
    TequRate rate_;
};

class TequROI {
public:
    double Gain = 0, GainPercent = 0, AnnualPercent = 0;
    float Years = 0;

    // Raises, in this order, 411 when the start is not before the end, 405
    // when the amount invested or returned is zero (below 1e-4) or not a
    // number; stores the inputs only when all checks pass.
    void SetInputs(TStDate startDate, TStDate endDate, double invested, double returned);
    // Gain in money and percent, years as days / 365, and the simple
    // (uncompounded) percent a year.
    void Calculate();

private:
    TStDate start_ = 0, end_ = 0;
    double invested_ = 0, returned_ = 0;
};

} // namespace kelro
