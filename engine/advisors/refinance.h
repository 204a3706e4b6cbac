#pragma once
// Weighs keeping the current loan against refinancing it with a possible new
// loan until the property is sold, and explains the outcome in three
// paragraphs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/advisors/advisor_errors.h"
#include "engine/amortization/amort_schd.h"
#include "engine/tvm/finance_equations.h"
#include "engine/advisors/loan_compare.h"
#include "engine/loans/loan_equations.h"

namespace kelro {

// Longest loan term, in years, either side of a refinance may have.
constexpr int RefinanceMaxYears = 40;

class TadvRefinance {
public:
    std::string AssetName;              // at most 30 characters; stored only
    bool InterestNotDeductible = false; // interest and points bring no tax effect
    uint8_t PointsPaidHow = PointsWithFirstPayment;
    int16_t YearsHeld = 0;
    float TaxRate = 0;      // percent
    float DiscountRate = 0; // percent; 0 = none
    std::string NewLender;  // at most 30 characters; stored only
    double NewAmount = 0;   // grows by the points when they are amortized
    double NewAmountEntered = 0;
    int16_t NewTerm = 0;
    float NewRate = 0;
    uint8_t NewFrequency = 6;
    float Points = 0;
    double PointsAmount = 0; // points in money, later their after-tax cost
    double ClosingCosts = 0;
    double PrepaymentPenalty = 0;
    std::string CurrentLender; // at most 30 characters; stored only
    double CurrentBalance = 0;
    int16_t CurrentTerm = 0;
    float CurrentRate = 0;
    uint8_t CurrentFrequency = 6;
    bool InvestDifference = false;
    int16_t AnalysisPeriods = 0;
    std::vector<std::string> Narrative;
    uint8_t RateBasis = 0;
    std::array<std::string, 3> Texts;

    double CurrentPayment = 0, NewPayment = 0, SameAmountPayment = 0;
    double CurrentCost = 0, NewCost = 0, SameAmountCost = 0;
    double InterestDifference = 0, SameAmountInterestDifference = 0;
    // LostDeduction: the tax the interest saved no longer deducts. Where
    // interest is deductible the costs are after tax, so it is already
    // inside CurrentCost - NewCost; NetSavings (the bottom line) is that
    // saving, less amortized points, plus the two gains.
    double PaymentInvestment = 0, ExtraBorrowingGain = 0, LostDeduction = 0;
    double CurrentPaidDown = 0, NewPaidDown = 0, NetSavings = 0;

    // Stores the inputs (names cut to 30 characters), computes and rebuilds
    // Narrative: three paragraphs cut into lines of at most 85 characters
    // with an empty line between them. Frequencies are payment frequency
    // codes 1..10, also used as the compounding of each loan; pointsPaidHow
    // is PointsWithFirstPayment or PointsAmortized. Raises, in this order,
    // AdvisorCodeOutOfRange for a frequency outside 1..10; 114 / 115 when the
    // current / new term is longer than 40 years; 116 when the two loans have
    // different periods per year; 117 / 118 for a zero current / new term;
    // 119 / 120 for a zero current / new rate; 121 for fewer than 1 year
    // held. The loan family's 703 (a negative amount, term or rate) passes
    // through. On failure the narrative keeps its earlier lines.
    void Calculate(const std::string& assetName, bool interestNotDeductible, uint8_t pointsPaidHow,
                   int16_t yearsHeld, float taxRate, float discountRate, const std::string& newLender,
                   double newAmount, int16_t newTerm, float newRate, uint8_t newFrequency, float points,
                   double closingCosts, double prepaymentPenalty, const std::string& currentLender,
                   double currentBalance, int16_t currentTerm, float currentRate, uint8_t currentFrequency,
                   bool investDifference);

private:
    void Compute();
    void ComputeCosts();
    void ComputePaymentInvestment();
    void ComputeExtraBorrowing();
    void BuildNarrative();
    bool Deductible() const { return !InterestNotDeductible; }
    // Interest of the schedule's first n periods, discounted when a discount
    // rate is given.
    double ScheduleInterest(int32_t n);
    double FV(int32_t periods, long double rate, long double amount);
    static double PV(int32_t periods, long double rate, long double amount);

    TequLoan loan_;
    TequFV fv_;
    TequRate rate_;
    TschSimpleNormalAmort schedule_;
};

} // namespace kelro
