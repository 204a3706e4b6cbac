#pragma once
// Compares the cost of two loans held for the same number of years (interest
// paid until the sale plus points) and explains which costs less.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/advisors/advisor_errors.h"
#include "engine/amortization/amort_schd.h"
#include "engine/core/currency.h"
#include "engine/tvm/finance_equations.h"
#include "engine/loans/loan_equations.h"

namespace kelro {

// How points are paid: with the first payment, or amortized (added to the
// amount financed). The codes the advisor buffers pass.
constexpr uint8_t PointsWithFirstPayment = 2, PointsAmortized = 3;

class TadvLoanCompare {
public:
    std::vector<std::string> Narrative;
    double Amount1 = 0, Amount2 = 0;
    int16_t Term1 = 0, Term2 = 0;
    uint8_t Frequency1 = 6, Frequency2 = 6;     // payment frequency codes 1..10
    uint8_t Compounding1 = 6, Compounding2 = 6; // compounding codes 0..11
    float Rate1 = 0, Rate2 = 0;                 // annual percent
    float Points1 = 0, Points2 = 0;             // percent of the amount
    uint8_t PointsPaidHow1 = PointsWithFirstPayment, PointsPaidHow2 = PointsWithFirstPayment;
    double PointsAmount1 = 0, PointsAmount2 = 0;
    double TotalCost1 = 0, TotalCost2 = 0;
    double Payment1 = 0, Payment2 = 0;
    double InterestPaid1 = 0, InterestPaid2 = 0;
    int16_t YearsHeld = 0;
    uint8_t RateBasis = 0;
    std::array<std::string, 4> Texts;

    // Stores the inputs, computes both loans and rebuilds Narrative: texts 1
    // to 3 and, for a loan with amortized points sold before its end, text 4,
    // each cut into lines of at most 85 characters and followed by an empty
    // line. Raises 110 for a zero amount, 111 for a zero number of payments,
    // 112 for a zero rate, 113 for zero years held, AdvisorCodeOutOfRange for
    // a payment frequency outside 1..10; the loan family's 703 for a negative
    // amount, term or rate, the finance family's range error for a bad
    // compounding code and the schedule's 201 for negative years held. On
    // failure the narrative keeps its earlier lines.
    void Calculate(int16_t term1, int16_t term2, Currency amount1, Currency amount2, uint8_t frequency1,
                   uint8_t frequency2, uint8_t compounding1, uint8_t compounding2, double rate1, double rate2,
                   double points1, double points2, uint8_t pointsPaidHow1, uint8_t pointsPaidHow2,
                   int16_t yearsHeld);

private:
    struct LoanResult {
        double PointsAmount = 0, Payment = 0, InterestPaid = 0, TotalCost = 0;
    };
    LoanResult ComputeLoan(double amount, int16_t term, uint8_t frequency, uint8_t compounding, float rate,
                           float points, uint8_t pointsPaidHow);
    void Compute();
    void BuildNarrative();

    TschSimpleNormalAmort schedule_;
    TequLoan loan_;
    TequRate rate_;
};

} // namespace kelro
