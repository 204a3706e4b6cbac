#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/advisors/loan_compare.h"
#include "engine/loans/loan_errors.h"
#include "engine/amortization/schedule_errors.h"

using namespace kelro;

namespace {

Currency Money(double v) { return Currency::FromDouble(v); }

struct Loan {
    int16_t term;
    double amount;
    uint8_t frequency;
    uint8_t compounding;
    double rate;
    double points;
    uint8_t pointsPaidHow;
};

void CompareLoans(TadvLoanCompare& lc, const Loan& a, const Loan& b, int16_t years)
{
    lc.Calculate(a.term, b.term, Money(a.amount), Money(b.amount), a.frequency, b.frequency, a.compounding,
                 b.compounding, a.rate, b.rate, a.points, b.points, a.pointsPaidHow, b.pointsPaidHow, years);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

} // namespace

// Payments and interest held for N years. Expected values computed in Python
// from the closed formulas LibreOffice Calc uses:
//   payment  = ROUND(PMT(r; n; -amount); 2)  (the payment is paid to the cent)
//   interest = h * P - (amount - balance_h), balance_h = amount (1+r)^h - P ((1+r)^h - 1) / r,
//              which is -CUMIPMT(r; n; amount; 1; h; 0) with the cent payment P;
//   held to the end: n * P - amount.
// The schedule rounds each period's interest to the cent, so the interest is
// compared within half a cent per payment made.
struct CompareCase {
    const char* name;
    Loan loan;
    int16_t years;
    double payment, interest, totalCost;
};

class LoanCompareFigures : public ::testing::TestWithParam<CompareCase> {};
TEST_P(LoanCompareFigures, PaymentInterestAndCost)
{
    const auto& c = GetParam();
    TadvLoanCompare lc;
    // The same loan on both sides: both results must agree.
    CompareLoans(lc, c.loan, c.loan, c.years);
    EXPECT_DOUBLE_EQ(lc.Payment1, c.payment);
    EXPECT_DOUBLE_EQ(lc.Payment2, c.payment);
    const double held = std::min(c.loan.term, static_cast<int16_t>(12 * c.years / (c.loan.frequency == 8 ? 3 : 1)));
    EXPECT_NEAR(lc.InterestPaid1, c.interest, 0.005 * held);
    EXPECT_NEAR(lc.TotalCost1, c.totalCost, 0.005 * held);
    EXPECT_DOUBLE_EQ(lc.TotalCost1, lc.TotalCost2);
}
INSTANTIATE_TEST_SUITE_P(
    Calc, LoanCompareFigures,
    ::testing::Values(
        // PMT(0.005; 360; -100000) = 599.5505 -> 599.55; 360 x 599.55 - 100000 = 115838.00.
        CompareCase{"HeldToEnd", {360, 100000, 6, 6, 6, 0, 2}, 30, 599.55, 115838.00, 115838.00},
        // 60 payments of 599.55: 29027.39 (CUMIPMT with the exact payment: 29027.388).
        CompareCase{"HeldFiveYears", {360, 100000, 6, 6, 6, 0, 2}, 5, 599.55, 29027.39, 29027.39},
        // 2 points paid up front on 100000 add 2000 to the cost.
        CompareCase{"PointsUpFront", {360, 100000, 6, 6, 6, 2, 2}, 5, 599.55, 29027.39, 31027.39},
        // 2 points amortized: 204000 financed at 7.5 %/12 over 180 months, PMT 1891.1052 -> 1891.11;
        // 84 payments: interest 91061.50; the points are in the interest, not added again.
        CompareCase{"PointsAmortized", {180, 200000, 6, 6, 7.5, 2, 3}, 7, 1891.11, 91061.50, 91061.50},
        // Quarterly payments on 8 % compounded monthly: r = (1 + 0.08/12)^3 - 1 = 0.0201336296;
        // PMT(r; 40; -50000) = 1832.0736 -> 1832.07; 12 payments: 10906.33.
        CompareCase{"QuarterlyPaymentsMonthlyCompounding", {40, 50000, 8, 6, 8, 0, 2}, 3, 1832.07, 10906.33,
                    10906.33}),
    [](const auto& info) { return std::string(info.param.name); });

// Rates are kept in single precision but figured as the decimal typed:
// PMT(0.18248/12; 360; -181000) = 2764.485035 in Calc, paid as 2764.49;
// single-precision 18.248 (18.2479991912842) gives 2764.48. Held to the end
// the interest is 360 x 2764.49 - 181000 = 814216.40 (hand).
TEST(LoanCompareTest, RatesAreTheDecimalsTyped)
{
    TadvLoanCompare lc;
    const Loan loan{360, 181000, 6, 6, 18.248, 0, 2};
    CompareLoans(lc, loan, loan, 30);
    EXPECT_DOUBLE_EQ(lc.Payment1, 2764.49);
    EXPECT_NEAR(lc.InterestPaid1, 814216.40, 1e-6);
}

// A rate with decimals that single precision does not hold: 7.03 %. The
// interest of a loan sold early is the schedule's, each month's interest
// rounded to the cent; expected values from a LibreOffice Calc sheet of the
// schedule: payment ROUND(PMT(0.0703/12; 360; -500000); 2) = 3336.59, then
// per month interest ROUND(balance * 0.0703/12; 2) and balance + interest -
// payment, the interest summed over the payments made. (Calc CUMIPMT(0.0703/12;
// 360; 500000; 1; h; 0), which pays the unrounded payment, is 171004.0916 for
// 60 and 699689.4334 for 348 payments.) A rate divided in single precision
// (0.07030001) charges 0.04 and 0.47 more.
struct TypedRateCase {
    const char* name;
    int16_t years;
    double interest;
};
class LoanCompareTypedRate : public ::testing::TestWithParam<TypedRateCase> {};
TEST_P(LoanCompareTypedRate, InterestToTheCent)
{
    TadvLoanCompare lc;
    const Loan loan{360, 500000, 6, 6, 7.03, 0, 2};
    CompareLoans(lc, loan, loan, GetParam().years);
    EXPECT_DOUBLE_EQ(lc.Payment1, 3336.59);
    EXPECT_NEAR(lc.InterestPaid1, GetParam().interest, 0.005);
    EXPECT_NEAR(lc.TotalCost1, GetParam().interest, 0.005);
}
INSTANTIATE_TEST_SUITE_P(Calc, LoanCompareTypedRate,
                         ::testing::Values(TypedRateCase{"FiveYears", 5, 171004.09},
                                           TypedRateCase{"TwentyNineYears", 29, 699691.04}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoanCompareTest, CheaperLoanNamedInNarrative)
{
    TadvLoanCompare lc;
    // Loan 2 at 5 %: PMT(0.05/12; 360; -100000) = 536.82; loan 1 as above 599.55.
    CompareLoans(lc, {360, 100000, 6, 6, 6, 0, 2}, {360, 100000, 6, 6, 5, 0, 2}, 30);
    EXPECT_DOUBLE_EQ(lc.Payment2, 536.82);
    // Total costs held to the end: 115838.00 and 360 x 536.82 - 100000 = 93255.20.
    EXPECT_NEAR(lc.TotalCost1 - lc.TotalCost2, 22582.80, 1e-6);
    EXPECT_EQ(lc.Texts[0], "     First, your Monthly payment for loan 1 will be $599.55 and the Monthly payment for "
                           "loan 2 will be $536.82.");
    // The wrapped lines give back the paragraphs.
    EXPECT_EQ(Joined(lc.Narrative).substr(0, 5), "     ");
    EXPECT_NE(lc.Texts[2].find("     Since loan 2 will save you $22,582.80 before tax considerations"),
              std::string::npos);
    EXPECT_NE(lc.Texts[1].find("     After 360 Monthly payments for loan 1 and 360 Monthly payments for loan 2 or 30 "
                               "years, you'll have paid $115,838.00 in interest alone for loan 1 and another $0.00"
                               " in points will have been paid at the time the loan was taken out. For loan 2"),
              std::string::npos);
    // Three paragraphs, each followed by an empty line; no note.
    EXPECT_TRUE(lc.Texts[3].empty());
    EXPECT_EQ(lc.Narrative.back(), "");
    int empties = 0;
    for (const auto& l : lc.Narrative) {
        EXPECT_LE(l.size(), 85u);
        empties += l.empty();
    }
    EXPECT_EQ(empties, 3);
}

TEST(LoanCompareTest, LoanOneCheaperAndEqualCosts)
{
    TadvLoanCompare lc;
    CompareLoans(lc, {360, 100000, 6, 6, 5, 0, 2}, {360, 100000, 6, 6, 6, 0, 2}, 30);
    EXPECT_EQ(lc.Texts[2].rfind("     Since loan 1 will save you $22,582.80", 0), 0u);
    // Equal costs name loan 2 with a zero saving.
    CompareLoans(lc, {360, 100000, 6, 6, 6, 0, 2}, {360, 100000, 6, 6, 6, 0, 2}, 30);
    EXPECT_EQ(lc.Texts[2].rfind("     Since loan 2 will save you $0.00 before", 0), 0u);
}

TEST(LoanCompareTest, AmortizedPointsSoldEarlyAddTheNote)
{
    TadvLoanCompare lc;
    CompareLoans(lc, {360, 100000, 6, 6, 6, 1, 3}, {360, 100000, 6, 6, 6, 0, 2}, 5);
    EXPECT_EQ(lc.Texts[3].rfind("     Note: Since the property is sold prior to both loans being paid off", 0), 0u);
    EXPECT_NE(lc.Texts[1].find(" in points is being paid off as part of the regular payment"), std::string::npos);
    int empties = 0;
    for (const auto& l : lc.Narrative) {
        EXPECT_LE(l.size(), 85u);
        empties += l.empty();
    }
    EXPECT_EQ(empties, 4);
    EXPECT_EQ(lc.Narrative.back(), "");
    // Held to the end there is nothing left unpaid: no note.
    CompareLoans(lc, {360, 100000, 6, 6, 6, 1, 3}, {360, 100000, 6, 6, 6, 0, 2}, 30);
    EXPECT_TRUE(lc.Texts[3].empty());
}

struct CompareError {
    const char* name;
    Loan a, b;
    int16_t years;
    int code;
};
class LoanCompareErrors : public ::testing::TestWithParam<CompareError> {};
TEST_P(LoanCompareErrors, RaiseAndKeepNarrative)
{
    const auto& c = GetParam();
    TadvLoanCompare lc;
    CompareLoans(lc, {360, 100000, 6, 6, 6, 0, 2}, {360, 100000, 6, 6, 5, 0, 2}, 30);
    const auto before = lc.Narrative;
    try {
        CompareLoans(lc, c.a, c.b, c.years);
        FAIL() << "no exception";
    } catch (const ECodedError& e) {
        EXPECT_EQ(e.Code(), c.code);
    }
    EXPECT_EQ(lc.Narrative, before);
}
const Loan kGood{360, 100000, 6, 6, 6, 0, 2};
INSTANTIATE_TEST_SUITE_P(
    Codes, LoanCompareErrors,
    ::testing::Values(CompareError{"ZeroAmount", {360, 0, 6, 6, 6, 0, 2}, kGood, 5, 110},
                      CompareError{"ZeroTerm", kGood, {0, 100000, 6, 6, 6, 0, 2}, 5, 111},
                      CompareError{"ZeroRate", kGood, {360, 100000, 6, 6, 0, 0, 2}, 5, 112},
                      CompareError{"ZeroYears", kGood, kGood, 0, 113},
                      CompareError{"BadFrequency", {360, 100000, 11, 6, 6, 0, 2}, kGood, 5, AdvisorCodeOutOfRange},
                      CompareError{"NegativeAmount", {360, -5, 6, 6, 6, 0, 2}, kGood, 5, 703},
                      CompareError{"NegativeYears", kGood, kGood, -1, 201}),
    [](const auto& info) { return std::string(info.param.name); });
