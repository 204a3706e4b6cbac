// Payment optimisation of the dated amortization schedule: the solved payment
// is moved in whole cents until the last row comes as near a zero balance as
// cents allow; the search always ends, with a result or error 236.
#include <cmath>
#include <gtest/gtest.h>

#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

struct OptimiseCase {
    const char* name;
    Loan loan;
    double periodicRate; // for the effect of one cent of payment on the final balance
};

class Optimised : public ::testing::TestWithParam<OptimiseCase> {};

double FinalBalanceAt(Loan l, double payment)
{
    l.payment = payment;
    l.optimizePayments = false;
    l.lastPeriodAdjust = 0;
    return Money(Calculated(l)->FinalBalance);
}

// The optimised payment leaves a final balance no farther from zero than the
// payments a cent either side of it, each built as a plain schedule with that
// payment given.
TEST_P(Optimised, NoCentEitherSideComesNearerZero)
{
    const auto& c = GetParam();
    Loan l = c.loan;
    l.optimizePayments = true;
    l.lastPeriodAdjust = 0;
    auto s = Calculated(l);
    EXPECT_FALSE(s->Optimizing);
    const double p = Money(s->Payment);
    const double at = std::fabs(Money(s->FinalBalance));
    EXPECT_NEAR(at, std::fabs(FinalBalanceAt(c.loan, p)), 1e-4);
    EXPECT_LE(at, std::fabs(FinalBalanceAt(c.loan, p - 0.01)) + 1e-4);
    EXPECT_LE(at, std::fabs(FinalBalanceAt(c.loan, p + 0.01)) + 1e-4);
    ExpectInvariants(*s);
}

// With Increase Payment the last row then differs from the level payment by
// less than what one cent more or less of every payment moves the final
// balance: 0.01 x s(n), s(n) = ((1 + i)^n - 1) / i, the future value of the
// payments (LibreOffice Calc FV(i; n; -0.01)), plus the cent rounding of the
// interest of every row.
TEST_P(Optimised, LastPaymentStaysWithinACentsWorthOfTheLevelPayment)
{
    const auto& c = GetParam();
    Loan l = c.loan;
    l.optimizePayments = true;
    l.lastPeriodAdjust = 1;
    auto s = Calculated(l);
    const double i = c.periodicRate;
    const int n = s->LastPaymentNumber;
    const double centsWorth = 0.01 * (std::pow(1 + i, n) - 1) / i;
    // A balance above a cent left for the last payment earns the payment one more cent.
    EXPECT_LE(Money(s->LastAdjustment), 0.01 + 1e-9);
    EXPECT_LE(std::fabs(Money(s->LastPayment) - Money(s->Payment)), centsWorth + 0.0055 * n);
    EXPECT_EQ(n, l.term);
    ExpectInvariants(*s);
}

Loan Mortgage(TStDate origination, TStDate first, uint8_t frequency, uint8_t basis, int32_t term, double amount,
              double rate)
{
    Loan l;
    l.origination = origination;
    l.first = first;
    l.frequency = frequency;
    l.compounding = frequency;
    l.rateBasis = basis;
    l.term = term;
    l.amount = amount;
    l.rate = rate;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Loans, Optimised,
    ::testing::Values(
        // A short first period (10 March to 1 April) charges less than a
        // month: the level payment overpays and comes down.
        OptimiseCase{"short_first_360", Mortgage(D(2025, 3, 10), D(2025, 4, 1), 6, 0, 360, 200000, 6.5),
                     0.065 / 12},
        // A long first period whose odd days are not charged.
        OptimiseCase{"long_first_60", Mortgage(D(2025, 1, 10), D(2025, 3, 1), 6, 0, 60, 25000, 9), 0.09 / 12},
        // Quarterly on actual days: the quarters differ in length.
        OptimiseCase{"quarterly_actual", Mortgage(D(2025, 1, 1), D(2025, 4, 1), 8, 4, 40, 80000, 8), 0.02},
        // A regular first period: the solved payment is already the best cent.
        OptimiseCase{"regular_year", Mortgage(D(2025, 1, 15), D(2025, 2, 15), 6, 0, 12, 10000, 12), 0.01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortOptimise, ASearchThatCannotReachZeroEndsWith236)
{
    // Rows after the first that neither charge interest nor take a payment:
    // only the first payment moves the final balance, so the search cannot
    // bring 100 million near zero. The solved payment is PMT(1%; 24; -1e8) =
    // 4707347.22; each of the five steps (100, 10, 1, 0.1, 0.01) gives up
    // after 1001 tries, so the search builds at most 5005 schedules and
    // reaches 4707347.22 + 1001 x 111.11 = 4818568.33; the balance still left
    // under Increase Payment earns one more cent, and that payment stays with
    // error 236.
    struct Unmovable : TschNormalAmort {
        void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) override
        {
            row.Interest = 0;
            row.Pmt = 0;
            row.Principal = 0;
            row.PrinBal = prev.PrinBal;
            RunTotals(prev, row);
        }
    } s;
    Loan l;
    l.amount = 1e8;
    l.term = 24;
    l.optimizePayments = true;
    Apply(s, l);
    EXPECT_SCHEDULE_ERROR(s.Calculate(), 236);
    EXPECT_FALSE(s.Optimizing);
    EXPECT_NEAR(Money(s.Payment), 4818568.34, 1e-9);
    EXPECT_EQ(s.RowCount(), 25u);
}

// A payment the user gave is theirs: the optimisation moves only a solved one.
TEST(FlexAmortOptimise, AGivenPaymentIsLeftAlone)
{
    Loan l;
    l.amount = 1e8;
    l.term = 24;
    l.payment = 1;
    l.optimizePayments = true;
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, 0);
    EXPECT_NEAR(Money(s->Payment), 1, 1e-9);
}

TEST(FlexAmortOptimise, ABalloonIsLeftAlone)
{
    // The balloon loan's payment is solved for its balloon; optimising would
    // repay the balloon with the level payments.
    Loan l;
    l.amount = 100000;
    l.term = 360;
    l.rate = 8;
    l.balloonPeriod = 60;
    l.balloonAmount = 90000;
    l.origination = D(2025, 1, 10);
    l.first = D(2025, 2, 1);
    auto plain = Calculated(l);
    l.optimizePayments = true;
    auto optimised = Calculated(l);
    EXPECT_EQ(optimised->Payment, plain->Payment);
    EXPECT_EQ(optimised->LastPayment, plain->LastPayment);
}

} // namespace
