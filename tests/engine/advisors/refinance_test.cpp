#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/advisors/advisor_format.h"
#include "engine/advisors/refinance.h"

using namespace kelro;

namespace {

// One refinance question; the defaults are a current loan of 100,000 at 8 %
// with 240 monthly payments left, a new loan of 100,000 at 6 % over 240
// months, sold after 5 years (60 payments), no taxes, no discount rate.
struct Question {
    bool notDeductible = true;
    uint8_t pointsPaidHow = PointsWithFirstPayment;
    int16_t years = 5;
    float taxRate = 0;
    float discountRate = 0;
    double newAmount = 100000;
    int16_t newTerm = 240;
    float newRate = 6;
    uint8_t newFrequency = 6;
    float points = 0;
    double closing = 0;
    double penalty = 0;
    double balance = 100000;
    int16_t currentTerm = 240;
    float currentRate = 8;
    uint8_t currentFrequency = 6;
    bool invest = false;
};

void Ask(TadvRefinance& rf, const Question& q)
{
    rf.Calculate("House", q.notDeductible, q.pointsPaidHow, q.years, q.taxRate, q.discountRate, "New bank",
                 q.newAmount, q.newTerm, q.newRate, q.newFrequency, q.points, q.closing, q.penalty, "Old bank",
                 q.balance, q.currentTerm, q.currentRate, q.currentFrequency, q.invest);
}

std::string M(double v) { return NarrativeMoney(v); }

// Interest of the first 60 payments, from the closed-form balance with the
// payment rounded to the cent (as LibreOffice Calc: 60 * P - (amount - balance),
// P = ROUND(PMT(rate/12; 240; -amount); 2)), computed in Python:
constexpr double kInterest8 = 37711.99;     // 100,000 at 8 %, P 836.44, balance after 60: 87,525.59
constexpr double kInterest6 = 27885.47;     // 100,000 at 6 %, P 716.43, balance 84,899.67
constexpr double kInterest9 = 42690.54;     // 100,000 at 9 %, P 899.73
constexpr double kInterest6On101 = 28164.27; // 101,000 at 6 %, P 723.60
constexpr double kInterest4On120 = 21939.10; // 120,000 at 4 %, P 727.18
constexpr double kInterest85On120 = 48235.86; // 120,000 at 8.5 %, P 1041.39
constexpr double kInterest85 = 40196.62;    // 100,000 at 8.5 %, P 867.82
// The schedule rounds each period's interest to the cent: within half a cent a period.
constexpr double kTol = 0.30;

} // namespace

// Hand-worked figures, one case per branch of the second paragraph.
TEST(RefinanceFigures, SavingWithClosingCostsOnly)
{
    TadvRefinance rf;
    Question q;
    q.closing = 2000;
    Ask(rf, q);
    EXPECT_DOUBLE_EQ(rf.CurrentPayment, 836.44);
    EXPECT_DOUBLE_EQ(rf.NewPayment, 716.43);
    EXPECT_EQ(rf.AnalysisPeriods, 60);
    EXPECT_NEAR(rf.CurrentCost, kInterest8, kTol);
    EXPECT_NEAR(rf.NewCost, kInterest6 + 2000, kTol);
    EXPECT_NEAR(rf.CurrentPaidDown, 100000 - 87525.59, kTol);
    EXPECT_NEAR(rf.NewPaidDown, 100000 - 84899.67, kTol);
    // No discount rate: nothing earned on differences.
    EXPECT_EQ(rf.PaymentInvestment, 0);
    EXPECT_EQ(rf.ExtraBorrowingGain, 0);
    EXPECT_NEAR(rf.NetSavings, kInterest8 - kInterest6 - 2000, 2 * kTol);
    EXPECT_EQ(rf.Texts[1], "     Your current financing will cost you " + M(rf.CurrentCost) +
                               ". The possible refinancing will cost you " + M(rf.NewCost) +
                               ". The cost for the possible financing includes $2,000.00 in miscellaneous closing "
                               "costs. So considering just the differences between the two loans: after tax "
                               "considerations, and other related closing costs you will SAVE " +
                               M(rf.CurrentCost - rf.NewCost) + ".");
    EXPECT_EQ(rf.Texts[2], "     Bottom line? Your total net SAVINGS will be " + M(rf.NetSavings) +
                               ". Why are you waiting? ");
    EXPECT_NE(rf.Texts[0].find("The amounts used in this analysis are NOT discounted since no discount rate was "
                               "entered. "),
              std::string::npos);
}

// Deductible at 28 %: costs after tax (x 0.72), points paid up front
// deducted at once (1,000 x 0.72 = 720), and the tax lost on the interest
// saved: 0.28 x (37,711.99 - 27,885.47) = 2,751.43. The costs compared are
// after tax, so that lost deduction is already inside the saving:
// 0.72 x 37,711.99 - 0.72 x 27,885.47 - 720 = 6,354.90.
TEST(RefinanceFigures, TaxedSavingWithPointsUpFront)
{
    TadvRefinance rf;
    Question q;
    q.notDeductible = false;
    q.taxRate = 28;
    q.points = 1;
    Ask(rf, q);
    EXPECT_NEAR(rf.PointsAmount, 720, 1e-9);
    EXPECT_NEAR(rf.CurrentCost, 0.72 * kInterest8, kTol);
    EXPECT_NEAR(rf.NewCost, 0.72 * kInterest6 + 720, kTol);
    EXPECT_NEAR(rf.LostDeduction, 2751.43, kTol);
    EXPECT_NEAR(rf.NetSavings, 0.72 * kInterest8 - 0.72 * kInterest6 - 720, 2 * kTol);
    EXPECT_NE(rf.Texts[1].find(" The cost for the possible financing includes $720.00 for points. (After tax "
                               "considerations.) So considering"),
              std::string::npos)
        << rf.Texts[1];
    EXPECT_NE(rf.Texts[1].find(". These figures are after tax and already allow for the " + M(rf.LostDeduction) +
                               " by which the interest savings will increase your taxes due to the lost deduction. "),
              std::string::npos)
        << rf.Texts[1];
}

// A home loan refinanced: interest and points deductible (points with the
// first payment), sold after 7 years, 24 % bracket, no discount rate; the
// current 285,000 at 7.25 % with 312 monthly payments left against a new
// 285,000 at 6 % over 360 months, 1 point, 3,500 closing costs. By hand
// (cent schedules: payment rounded to the cent, each month's interest
// rounded to the cent, worked in Python's decimal module):
//   payments 2,032.17 and 1,708.72; interest over 84 payments 136,877.25
//   and 114,004.58;
//   Deductible: after tax x 0.76 = 104,026.71 and 86,643.48; points
//   2,850 x 0.76 = 2,166.00; saving 104,026.71 - 86,643.48 - 2,166.00 -
//   3,500.00 = 11,717.23; the lost deduction (136,877.25 - 114,004.58) x
//   0.24 = 5,489.44 is part of it, not taken off again.
//   Not Deductible: 136,877.25 - 114,004.58 - 2,850.00 - 3,500.00 =
//   16,522.67, no lost deduction.
struct HomeRefinanceCase {
    const char* name;
    bool notDeductible;
    double saving, lostDeduction;
};
void PrintTo(const HomeRefinanceCase& c, std::ostream* os) { *os << c.name; }
class HomeRefinance : public ::testing::TestWithParam<HomeRefinanceCase> {};
TEST_P(HomeRefinance, BottomLineIsTheSavingCountedOnce)
{
    const HomeRefinanceCase& c = GetParam();
    TadvRefinance rf;
    Question q;
    q.notDeductible = c.notDeductible;
    q.years = 7;
    q.taxRate = 24;
    q.balance = 285000;
    q.currentTerm = 312;
    q.currentRate = 7.25f;
    q.newAmount = 285000;
    q.newTerm = 360;
    q.newRate = 6;
    q.points = 1;
    q.closing = 3500;
    Ask(rf, q);
    EXPECT_DOUBLE_EQ(rf.CurrentPayment, 2032.17);
    EXPECT_DOUBLE_EQ(rf.NewPayment, 1708.72);
    EXPECT_NEAR(rf.LostDeduction, c.lostDeduction, 0.005);
    EXPECT_NEAR(rf.CurrentCost - rf.NewCost, c.saving, 0.005);
    EXPECT_NEAR(rf.NetSavings, c.saving, 0.005);
    const std::string saving = M(c.saving);
    EXPECT_NE(rf.Texts[1].find("you will SAVE " + saving), std::string::npos) << rf.Texts[1];
    EXPECT_EQ(rf.Texts[2], "     Bottom line? Your total net SAVINGS will be " + saving + ". Why are you waiting? ");
    if (c.lostDeduction > 0)
        EXPECT_NE(rf.Texts[1].find("already allow for the " + M(c.lostDeduction) +
                                   " by which the interest savings will increase your taxes"),
                  std::string::npos)
            << rf.Texts[1];
    else
        EXPECT_EQ(rf.Texts[1].find("lost deduction"), std::string::npos) << rf.Texts[1];
}
INSTANTIATE_TEST_SUITE_P(Hand, HomeRefinance,
                         ::testing::Values(HomeRefinanceCase{"Deductible", false, 11717.23, 5489.44},
                                           HomeRefinanceCase{"NotDeductible", true, 16522.67, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Points amortized and not deductible: 101,000 financed, the 1,000 of points
// reduce the saving: 37,711.99 - 28,164.27 - 1,000 = 8,547.72.
TEST(RefinanceFigures, AmortizedPointsReduceTheSaving)
{
    TadvRefinance rf;
    Question q;
    q.points = 1;
    q.pointsPaidHow = PointsAmortized;
    Ask(rf, q);
    EXPECT_DOUBLE_EQ(rf.NewAmount, 101000);
    EXPECT_DOUBLE_EQ(rf.NewPayment, 723.60);
    EXPECT_NEAR(rf.NewCost, kInterest6On101, kTol);
    EXPECT_NEAR(rf.NetSavings, kInterest8 - kInterest6On101 - 1000, 2 * kTol);
    EXPECT_NE(rf.Texts[1].find(" However, the points which are being amortized will reduce the savings by another "
                               "$1,000.00. So net savings after amortized points will be " +
                               M(rf.CurrentCost - (rf.NewCost + 1000)) + "."),
              std::string::npos);
}

// A dearer loan: 42,690.54 + 1,000 points against 37,711.99 loses 5,978.55.
TEST(RefinanceFigures, LossWithPointsUpFront)
{
    TadvRefinance rf;
    Question q;
    q.newRate = 9;
    q.points = 1;
    Ask(rf, q);
    EXPECT_NEAR(rf.NewCost, kInterest9 + 1000, kTol);
    EXPECT_NEAR(rf.NetSavings, kInterest8 - kInterest9 - 1000, 2 * kTol);
    EXPECT_NE(rf.Texts[1].find(".  You will LOSE " + M(rf.CurrentCost - rf.NewCost) +
                               ". " " This includes $1,000.00 in points, payable at the time you refinance the loan. "),
              std::string::npos)
        << rf.Texts[1];
    EXPECT_EQ(rf.Texts[2], "     Bottom line? Your total LOSS will be " + M(rf.NetSavings) +
                               ". We do not recommend you assume the possible refinancing.");
}

// Deductible amortized points count as paid over the 60 of 240 payments:
// 1,000 x 0.72 x 60 / 240 = 180.
TEST(RefinanceFigures, TaxedLossWithAmortizedPoints)
{
    TadvRefinance rf;
    Question q;
    q.newRate = 9;
    q.points = 1;
    q.pointsPaidHow = PointsAmortized;
    q.notDeductible = false;
    q.taxRate = 28;
    Ask(rf, q);
    EXPECT_NEAR(rf.PointsAmount, 180, 1e-9);
    EXPECT_NE(rf.Texts[1].find(" To this, you must add $180.00 in points which are being amortized for a total loss "
                               "of " + M(rf.CurrentCost - (rf.NewCost + 180)) +
                               ". (These values are after the impact of taxes.) "),
              std::string::npos)
        << rf.Texts[1];
}

// Borrowing 20,000 more at 4 %: 37,711.99 - 21,939.10 = 15,772.89 less.
TEST(RefinanceFigures, LargerCheaperLoanNotInvested)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 4;
    Ask(rf, q);
    EXPECT_NEAR(rf.NewCost, kInterest4On120, kTol);
    EXPECT_NE(rf.Texts[1].find(" Therefore, with no other considerations, the possible refinancing will cost " +
                               M(rf.CurrentCost - rf.NewCost) +
                               " less than the current financing. This is even considering that you would be "
                               "borrowing $20,000.00 more under the proposed financing. You have choosen not to "
                               "invest the additional amount borrowed."),
              std::string::npos)
        << rf.Texts[1];
    EXPECT_NEAR(rf.NetSavings, kInterest8 - kInterest4On120, 2 * kTol);
}

// Borrowing more at 8.5 %: dearer, and even the same 100,000 at 8.5 %
// (40,196.62) costs 2,484.63 more than keeping the loan.
TEST(RefinanceFigures, LargerDearerLoanStillALoss)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 8.5f;
    Ask(rf, q);
    EXPECT_NEAR(rf.NewCost, kInterest85On120, kTol);
    EXPECT_NEAR(rf.SameAmountCost, kInterest85, kTol);
    EXPECT_NE(rf.Texts[1].find(" Furthermore, even looking at just the $100,000.00 that your current mortgage "
                               "covers, you'd be paying " + M(rf.SameAmountCost) + ". This is still a loss of " +
                               M(rf.SameAmountCost - rf.CurrentCost) + "."),
              std::string::npos)
        << rf.Texts[1];
}

// Borrowing more at 7.5 %: dearer in all, but the same 100,000 would save.
TEST(RefinanceFigures, LargerDearerLoanSameAmountSaves)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 7.5f;
    Ask(rf, q);
    EXPECT_GT(rf.NewCost, rf.CurrentCost);
    EXPECT_LT(rf.SameAmountCost, rf.CurrentCost);
    EXPECT_NE(rf.Texts[1].find(" However, if you refinance: looking at just the $100,000.00 that your current "
                               "mortgage covers, you'd be paying " + M(rf.SameAmountCost) +
                               ", after allowing for taxes and closing costs.  Therefore, when comparing the same "
                               "amount of financing, you will save " + M(rf.CurrentCost - rf.SameAmountCost) +
                               " as a result of taking out the proposed loan."),
              std::string::npos)
        << rf.Texts[1];
}

// The payment difference invested at the discount rate: equal analysis
// periods, no tax, so the gain is the future value of an annuity of the
// difference less what was put in, discounted back:
//   D = 836.44 - 727.18 = 109.26, r = 0.05 / 12, n = 60;
//   FV = D ((1 + r)^60 - 1) / r = 7430.34 (Python), gain 7430.34 - 60 D = 874.74,
//   PV = 874.74 / (1 + r)^60 = 681.61; each future value is rounded to the cent.
// The current loan ends first (2 annual payments left against a new loan of
// 4), held 4 years, discount rate 10 % a year. By hand: current 1,000 at
// 10 % over 2 years pays ROUND(PMT(0.1; 2; -1000); 2) = 576.19 (Calc).
// Each future value is rounded to cents.
//
// New loan 1,000 at 10 % over 4 years: PMT = 315.47, lower. Years 1-2 the
// refinancing side invests D = 260.72: 260.72 x 1.1^3 = 347.02, x 1.1^2 =
// 315.47, gain 662.49 - 521.44 = 141.05. Years 3-4 the current side, paid
// off, invests 315.47: 315.47 x 1.1 = 347.02 and 315.47, gain 662.49 -
// 630.94 = 31.55. Investment 141.05 - 31.55 = 109.50, discounted over the
// 4 years: 109.50 / 1.4641 = 74.79.
//
// New loan 3,000: PMT = 946.41, higher, so the current side invests all the
// time: D = 370.22 in years 1-2 (492.76 + 447.97 - 740.44 = 200.29) and
// 946.41 in years 3-4 (1041.05 + 946.41 - 1892.82 = 94.64): -294.93 / 1.4641.
struct EndsFirstCase {
    const char* name;
    double newAmount;
    double currentPayment, newPayment, investment;
};
class CurrentLoanEndsFirst : public ::testing::TestWithParam<EndsFirstCase> {};
TEST_P(CurrentLoanEndsFirst, EachSideInvestsWhatItHasFree)
{
    const auto& c = GetParam();
    TadvRefinance rf;
    Question q;
    q.years = 4;
    q.discountRate = 10;
    q.balance = 1000;
    q.currentTerm = 2;
    q.currentRate = 10;
    q.currentFrequency = 10;
    q.newAmount = c.newAmount;
    q.newTerm = 4;
    q.newRate = 10;
    q.newFrequency = 10;
    Ask(rf, q);
    EXPECT_DOUBLE_EQ(rf.CurrentPayment, c.currentPayment);
    EXPECT_DOUBLE_EQ(rf.NewPayment, c.newPayment);
    EXPECT_EQ(rf.AnalysisPeriods, 4);
    EXPECT_NEAR(rf.PaymentInvestment, c.investment, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Hand, CurrentLoanEndsFirst,
                         ::testing::Values(EndsFirstCase{"LowerNewPayment", 1000, 576.19, 315.47, 109.50 / 1.4641},
                                           EndsFirstCase{"HigherNewPayment", 3000, 576.19, 946.41,
                                                         -294.93 / 1.4641}),
                         [](const auto& info) { return std::string(info.param.name); });

// Negative money in the narratives reads as it does everywhere: in
// parentheses, never "$-19,708.56".
// Rates with decimals that single precision does not hold: 7.03 % on both
// loans, held 29 years (348 payments). Interest from LibreOffice Calc sheets
// of each schedule: payment ROUND(PMT(0.0703/12; 360; -amount); 2), each
// month's interest ROUND(balance * 0.0703/12; 2), summed over 348 payments:
// 500,000 (payment 3336.59) 699691.04; 600,000 (payment 4003.91) 839627.73.
// (Calc CUMIPMT with the unrounded payment: 699689.43 and 839627.32.) The
// current loan, the new one and the current balance on the new terms each
// come from a schedule; a rate divided in single precision charged up to 0.56
// more.
TEST(RefinanceFigures, RatesAreTheDecimalsTyped)
{
    TadvRefinance rf;
    Question q;
    q.years = 29;
    q.balance = 500000;
    q.currentTerm = 360;
    q.currentRate = 7.03f;
    q.newAmount = 600000;
    q.newTerm = 360;
    q.newRate = 7.03f;
    Ask(rf, q);
    EXPECT_DOUBLE_EQ(rf.CurrentPayment, 3336.59);
    EXPECT_DOUBLE_EQ(rf.NewPayment, 4003.91);
    EXPECT_EQ(rf.AnalysisPeriods, 348);
    EXPECT_NEAR(rf.CurrentCost, 699691.04, 0.005);
    EXPECT_NEAR(rf.NewCost, 839627.73, 0.005);
    EXPECT_NEAR(rf.SameAmountCost, 699691.04, 0.005);
}

TEST(RefinanceFigures, NegativeMoneyInParentheses)
{
    EXPECT_EQ(NarrativeMoney(-19708.56), "($19,708.56)");
    EXPECT_EQ(NarrativeMoney(19708.56), "$19,708.56");
    EXPECT_EQ(NarrativeMoney(-0.004), "$0.00"); // shows as nothing owed
    TadvRefinance rf;
    Question q;
    q.newRate = 9; // dearer: a loss
    Ask(rf, q);
    ASSERT_LT(rf.NetSavings, 0);
    EXPECT_NE(rf.Texts[2].find("LOSS will be (" + NarrativeMoney(-rf.NetSavings) + ")"), std::string::npos)
        << rf.Texts[2];
    for (const auto& t : rf.Texts)
        EXPECT_EQ(t.find("$-"), std::string::npos) << t;
}

TEST(RefinanceFigures, DiscountedInvestmentOfLowerPayment)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 4;
    q.discountRate = 5;
    q.invest = true;
    Ask(rf, q);
    EXPECT_NEAR(rf.PaymentInvestment, 681.61, 0.3);
    EXPECT_GT(rf.ExtraBorrowingGain, 0);
    EXPECT_NE(rf.Texts[0].find("The amounts used in this analysis are discounted to today's dollars. The assumed "
                               "discount rate is 5%."),
              std::string::npos);
    EXPECT_NE(rf.Texts[1].find(" You have selected to invest the additional amount borrowed. This will give you a "
                               "gain of " + M(rf.ExtraBorrowingGain)),
              std::string::npos);
    EXPECT_NE(rf.Texts[1].find(" Now, since the payments are LESS under the proposed refinancing than it is under the "
                               "current financing, you could invest this difference. If the difference in the "
                               "payments is invested, you will have an estimated gain of " +
                               M(rf.PaymentInvestment) + " from the additional investment income."),
              std::string::npos);
    EXPECT_NE(rf.Texts[1].find(" By taking out a larger loan, you are borrowing extra capital that may be invested. "
                               "Discounted to today's dollars, you will have a GAIN of " +
                               M(rf.ExtraBorrowingGain) + " from the extra amount borrowed."),
              std::string::npos);
}

TEST(RefinanceFigures, DiscountedHigherPaymentOnSmallerLoan)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 90000;
    q.newRate = 8;
    q.newTerm = 120;
    q.discountRate = 5;
    Ask(rf, q);
    EXPECT_GT(rf.NewPayment, rf.CurrentPayment);
    EXPECT_LT(rf.PaymentInvestment, 0);
    EXPECT_NE(rf.Texts[1].find(" Now, since the payments are GREATER under the  proposed refinancing than they are "
                               "under the current financing, you will LOSE an investment opportunity."),
              std::string::npos);
    EXPECT_NE(rf.Texts[1].find(" By taking out a smaller loan, you are in effect, spending an extra $10,000.00 up "
                               "front to pay down your balance. If you had invested this money, it would have "
                               "earned you in today's dollars: " + M(std::fabs(rf.ExtraBorrowingGain)) + "."),
              std::string::npos);
}

// A negative discount rate shrinks the extra amount borrowed: a loss.
TEST(RefinanceFigures, ExtraBorrowingLoss)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 4;
    q.discountRate = -1;
    q.invest = true;
    Ask(rf, q);
    EXPECT_LT(rf.ExtraBorrowingGain, 0);
    EXPECT_NE(rf.Texts[1].find("you will have a LOSS of " + M(rf.ExtraBorrowingGain)), std::string::npos);
}

// Borrowing more without investing it: a gain counts for nothing.
TEST(RefinanceFigures, UninvestedExtraGainIsZero)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 4;
    q.discountRate = 5;
    Ask(rf, q);
    EXPECT_EQ(rf.ExtraBorrowingGain, 0);
    EXPECT_EQ(rf.Texts[1].find("larger loan"), std::string::npos);
}

// Bottom lines: 7.95 % against 8 % saves a little; the same loan saves nothing.
TEST(RefinanceFigures, BottomLineSmallAndNone)
{
    TadvRefinance rf;
    Question q;
    q.newRate = 7.95f;
    Ask(rf, q);
    EXPECT_GT(rf.NetSavings, 0.01);
    EXPECT_LT(rf.NetSavings, 500);
    EXPECT_EQ(rf.Texts[2], "     Bottom line? Your total net SAVINGS will be " + M(rf.NetSavings) +
                               ". It hardly seems worth the trouble.");
    q.newRate = 8;
    Ask(rf, q);
    EXPECT_EQ(rf.NetSavings, 0);
    EXPECT_EQ(rf.Texts[2], "Bottom line? There seems to be no difference between these two loans. It hardly seems "
                           "worth the trouble.");
}

TEST(RefinanceFigures, NarrativeLayout)
{
    TadvRefinance rf;
    Question q;
    q.closing = 2000;
    Ask(rf, q);
    int empties = 0;
    for (const auto& line : rf.Narrative) {
        EXPECT_LE(line.size(), 85u) << line;
        empties += line.empty();
    }
    EXPECT_EQ(empties, 2);
    EXPECT_FALSE(rf.Narrative.back().empty());
}

struct RefinanceError {
    const char* name;
    std::function<void(Question&)> change;
    int code;
};
class RefinanceErrors : public ::testing::TestWithParam<RefinanceError> {};
TEST_P(RefinanceErrors, RaiseAndKeepNarrative)
{
    TadvRefinance rf;
    Ask(rf, Question{});
    const auto before = rf.Narrative;
    Question q;
    GetParam().change(q);
    try {
        Ask(rf, q);
        FAIL() << "no exception";
    } catch (const ECodedError& e) {
        EXPECT_EQ(e.Code(), GetParam().code);
    }
    EXPECT_EQ(rf.Narrative, before);
}
INSTANTIATE_TEST_SUITE_P(
    Codes, RefinanceErrors,
    ::testing::Values(RefinanceError{"CurrentOver40Years", [](Question& q) { q.currentTerm = 492; }, 114},
                      RefinanceError{"NewOver40Years", [](Question& q) { q.newTerm = 492; }, 115},
                      RefinanceError{"WeeklyAgainstMonthly", [](Question& q) { q.currentFrequency = 2; }, 116},
                      RefinanceError{"ZeroCurrentTerm", [](Question& q) { q.currentTerm = 0; }, 117},
                      RefinanceError{"ZeroNewTerm", [](Question& q) { q.newTerm = 0; }, 118},
                      RefinanceError{"ZeroCurrentRate", [](Question& q) { q.currentRate = 0; }, 119},
                      RefinanceError{"ZeroNewRate", [](Question& q) { q.newRate = 0; }, 120},
                      RefinanceError{"ZeroYears", [](Question& q) { q.years = 0; }, 121},
                      RefinanceError{"BadFrequency", [](Question& q) { q.newFrequency = 12; }, AdvisorCodeOutOfRange},
                      RefinanceError{"NegativeBalance", [](Question& q) { q.balance = -1; }, 703}),
    [](const auto& info) { return std::string(info.param.name); });

// 480 monthly payments are exactly 40 years: accepted.
TEST(RefinanceFigures, FortyYearsAccepted)
{
    TadvRefinance rf;
    Question q;
    q.currentTerm = 480;
    EXPECT_NO_THROW(Ask(rf, q));
}

// Points paid up front and closing costs, both named.
TEST(RefinanceFigures, PointsAndClosingCostsNamed)
{
    TadvRefinance rf;
    Question q;
    q.points = 1;
    q.closing = 500;
    Ask(rf, q);
    EXPECT_NEAR(rf.NewCost, kInterest6 + 1000 + 500, kTol);
    EXPECT_NE(rf.Texts[1].find(" The cost for the possible financing includes $1,000.00 for points and $500.00 in "
                               "miscellaneous closing costs."),
              std::string::npos)
        << rf.Texts[1];
}

// Borrowing more, dearer, with amortized points and deductible interest:
// the points are named on top and the lost deduction closes the paragraph.
TEST(RefinanceFigures, LargerDearerLoanAmortizedPointsTaxed)
{
    TadvRefinance rf;
    Question q;
    q.newAmount = 120000;
    q.newRate = 8.5f;
    q.points = 1;
    q.pointsPaidHow = PointsAmortized;
    q.notDeductible = false;
    q.taxRate = 28;
    Ask(rf, q);
    // 1,200 of points, 0.72 after tax, 60 of 240 payments made: 216.
    EXPECT_NEAR(rf.PointsAmount, 216, 1e-9);
    EXPECT_NE(rf.Texts[1].find(" more than the current financing plus the $216.00 in points which were being "
                               "amortized as part of the possible financing. So the possible financing PLUS the "
                               "amortized points will cost " + M(rf.NewCost - rf.CurrentCost + 216) +
                               " more than the current financing."),
              std::string::npos)
        << rf.Texts[1];
    // The new loan charges more interest here: its deduction is larger and
    // lowers the taxes, already inside the after-tax costs.
    EXPECT_LT(rf.LostDeduction, 0);
    EXPECT_NE(rf.Texts[1].find(". These figures are after tax and already allow for the " + M(-rf.LostDeduction) +
                               " by which the added interest will reduce your taxes due to the larger deduction. "),
              std::string::npos)
        << rf.Texts[1];
    EXPECT_NEAR(rf.NetSavings, rf.CurrentCost - rf.NewCost - 216, 1e-6);
}
