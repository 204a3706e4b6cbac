// A balloon loan's rows are paid in cents as every loan's are: the level
// payment the balloon solve gives (or re-solves, or halves) is a whole cent,
// each row's interest is the interest of the balance above it rounded to the
// cent, the balloon row takes what is left, and the running totals are the
// sums of the rows.
// (The solved payment kept the solver's fraction of a cent, 2,454.0875:
// every balance carried it, interest was figured on it, the grid showed
// 2,454.09 and 29,999.99 while the totals summed 2,454.0875s.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/engine/amortization/amort_flex_test_support.h"

namespace kelro {
namespace {

using flextest::Calculated;
using flextest::D;
using flextest::ExpectInvariants;
using flextest::Loan;
using flextest::Money;

// A figure as a whole number of cents, for comparing money exactly.
int64_t Cents(double value) { return std::llround(value * 100); }

// The loan of the cases: 100,000.00 at 8 % compounded monthly, 36 monthly
// payments from 1 February 2024 (made 1 January 2024), the balloon due with
// the 36th; the payment solved.
Loan ThirtySixMonthsWithABalloon(double balloon)
{
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 36;
    l.payment = 0;
    l.origination = D(2024, 1, 1);
    l.first = D(2024, 2, 1);
    l.balloonPeriod = 36;
    l.balloonAmount = balloon;
    return l;
}

// What the hand calculation of each case gives. The level payment is the
// standard balloon payment: the amount A is the present value of n - 1
// level payments P and the balloon B, which is the whole n-th payment,
//   A = P a(n-1) + B v^n,  so  P = (A - B v^n) i / (1 - v^(n-1)),
// v = 1 / (1 + i), rounded to the cent (a balloon paid besides an n-th
// level payment would have 1 - v^n below; here the balloon is the n-th
// payment). The rows are then rolled forward from the opening balance in
// whole cents by the standard rule (the loop in the test): interest = the
// balance above x i, rounded to the cent half away from zero; balance =
// balance above + interest - payment; the last row pays the balance above
// plus its interest. The last payment and the totals were rolled forward
// the same way in Python decimal.
struct BalloonRowsCase {
    const char* name;
    Loan loan;
    long double periodicRate; // i
    double openingBalance;    // what the first payment row's interest runs on
    double payment;           // P in cents
    size_t rows;              // payment rows after the origination row
    double lastPayment;
    // Of the payment rows (the origination row's figures come on top).
    double paymentsTotal, interestTotal;
    // The origination row's payment and interest (odd days paid at closing).
    double originationPayment;
};

void PrintTo(const BalloonRowsCase& c, std::ostream* os) { *os << c.name; }

class BalloonRows : public ::testing::TestWithParam<BalloonRowsCase> {};

TEST_P(BalloonRows, AreInCentsAndAddUpToTheTotals)
{
    const BalloonRowsCase& c = GetParam();
    auto s = Calculated(c.loan);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), c.rows + 1);
    EXPECT_EQ(s->Payment.Raw() % 100, 0) << "the level payment is a whole cent";
    EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
    EXPECT_NEAR(rows[0].Pmt, c.originationPayment, 1e-9);
    EXPECT_NEAR(rows[0].PrinBal, c.openingBalance, 1e-9);

    // The independent roll, in whole cents.
    int64_t balance = Cents(c.openingBalance);
    const int64_t payment = Cents(c.payment);
    for (size_t k = 1; k <= c.rows; ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        const TFlexAmortRow& row = rows[k];
        const int64_t interest = std::llround(static_cast<long double>(balance) * c.periodicRate);
        const int64_t paid = k < c.rows ? payment : balance + interest;
        balance += interest - paid;
        // Each row in whole cents, and the one the roll gives.
        ASSERT_EQ(Cents(row.Interest), interest);
        ASSERT_NEAR(row.Interest, static_cast<double>(interest) / 100, 1e-6);
        ASSERT_NEAR(row.Pmt, static_cast<double>(paid) / 100, 1e-6);
        ASSERT_NEAR(row.PrinBal, static_cast<double>(balance) / 100, 1e-6);
        // The interest is that of the balance shown on the row above.
        ASSERT_EQ(Cents(row.Interest),
                  std::llround(static_cast<long double>(Cents(rows[k - 1].PrinBal)) * c.periodicRate));
    }
    EXPECT_EQ(balance, 0);
    EXPECT_NEAR(rows.back().Pmt, c.lastPayment, 1e-6);

    // The totals are the sums of the rows, origination row included, and
    // the hand totals.
    int64_t payments = 0, principal = 0, interest = 0;
    for (const TFlexAmortRow& row : rows) {
        payments += Cents(row.Pmt);
        principal += Cents(row.Principal);
        interest += Cents(row.Interest);
    }
    EXPECT_EQ(s->TotalPayments.Raw(), payments * 100);
    EXPECT_EQ(s->TotalPrincipal.Raw(), principal * 100);
    EXPECT_EQ(s->FinanceCharge.Raw(), interest * 100);
    EXPECT_NEAR(Money(s->TotalPayments), c.paymentsTotal + c.originationPayment, 1e-9);
    EXPECT_NEAR(Money(s->FinanceCharge), c.interestTotal + c.originationPayment, 1e-9);
    EXPECT_NEAR(Money(s->LastPayment), c.lastPayment, 1e-9);
    ExpectInvariants(*s);

    // Recalculated from its own rows, the schedule is the same.
    TFlexAmortRows lines;
    s->CopyTo(&lines);
    auto again = flextest::Configured(c.loan);
    again->LoadTransactions(&lines);
    ASSERT_EQ(again->Rows().size(), rows.size());
    for (size_t k = 1; k < rows.size(); ++k) {
        ASSERT_NEAR(again->Rows()[k].Pmt, rows[k].Pmt, 1e-6) << "row " << k;
        ASSERT_NEAR(again->Rows()[k].Interest, rows[k].Interest, 1e-6) << "row " << k;
    }
    EXPECT_EQ(again->TotalPayments, s->TotalPayments);
    EXPECT_EQ(again->FinanceCharge, s->FinanceCharge);
}

Loan OddDays(uint8_t paidWhen)
{
    // Made 16 December 2023: 16 odd days before the month that ends with
    // the first payment, Simple 360.
    Loan l = ThirtySixMonthsWithABalloon(30000);
    l.origination = D(2023, 12, 16);
    l.oddDaysCalc = odSimple360;
    l.oddDaysPaidWhen = paidWhen;
    return l;
}

Loan HalfMonthly()
{
    // Paid every two weeks from 1 February 2024, made two weeks before.
    Loan l = ThirtySixMonthsWithABalloon(30000);
    l.origination = D(2024, 1, 18);
    l.acceleration = laHalfMonthly;
    return l;
}

Loan AmountSolved()
{
    Loan l = ThirtySixMonthsWithABalloon(30000);
    l.amount = 0;
    l.payment = 2454.09;
    return l;
}

constexpr long double kMonthly = 0.08L / 12;

INSTANTIATE_TEST_SUITE_P(
    ByHand, BalloonRows,
    ::testing::Values(
        // P = (100,000 - 30,000 v^36) i / (1 - v^35) = 2,454.0872 -> 2,454.09.
        // Row 3: 96,413.24 x i = 642.7549 -> 642.75; after row 34 the
        // balance is 32,041.72; the 36th pays 29,801.24 + 198.67 = 29,999.91.
        // Payments 35 x 2,454.09 + 29,999.91 = 115,893.06, interest 15,893.06.
        BalloonRowsCase{"Balloon30000", ThirtySixMonthsWithABalloon(30000), kMonthly, 100000, 2454.09, 36,
                        29999.91, 115893.06, 15893.06, 0},
        // P = (100,000 - 20,000 v^36) i / (1 - v^35) = 2,707.0240 -> 2,707.02;
        // the 36th pays 20,000.14; payments 114,745.84, interest 14,745.84.
        BalloonRowsCase{"Balloon20000", ThirtySixMonthsWithABalloon(20000), kMonthly, 100000, 2707.02, 36,
                        20000.14, 114745.84, 14745.84, 0},
        // The 16 odd days' interest, 100,000 x 0.08 / 360 x 16 = 355.56, is
        // paid at closing: the rows after it are those of Balloon30000.
        BalloonRowsCase{"OddDaysPaidAtClosing", OddDays(opWithOrigination), kMonthly, 100000, 2454.09, 36,
                        29999.91, 115893.06, 15893.06, 355.56},
        // Amortized, the 355.56 joins the balance and the payment is found
        // again for the same balloon: (100,355.56 - 30,000 v^36) i /
        // (1 - v^35) = 2,465.5110 -> 2,465.51; the 36th pays 30,000.04;
        // payments 116,292.89, interest 15,937.33.
        BalloonRowsCase{"OddDaysAmortized", OddDays(opAmortized), kMonthly, 100355.56, 2465.51, 36, 30000.04,
                        116292.89, 15937.33, 0},
        // The monthly payment as solved, 2,454.0872, halved is 1,227.0436;
        // paid every two weeks at j = (1 + 0.08 / 12)^(12 / 26) - 1 =
        // 0.00307141920 over 72 payments, 1,227.04 leaves 27,226.51 for the
        // 72nd, 1,227.05 leaves 27,225.73: 1,227.04 comes nearer the
        // balloon. Payments 71 x 1,227.04 + 27,226.51 = 114,346.35, interest
        // 14,346.35. (No interest of the roll lies within 0.008 of a cent of
        // a half cent, so j's last digits cannot turn a rounding.)
        BalloonRowsCase{"HalfMonthly", HalfMonthly(),
                        static_cast<long double>(std::pow(1 + 0.08L / 12, 12.0L / 26) - 1), 100000, 1227.04, 72,
                        27226.51, 114346.35, 14346.35, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The amount solved for a given payment and balloon is a whole cent too:
// A = 2,454.09 a(35) + 30,000 v^36 = 100,000.088 by the closed form with
// exact interest. The search for it runs on rows whose interest is rounded
// to the cent, each by at most half a cent, which moves the amount by at
// most 0.005 a(36) = 0.16. The rows then roll from that amount, and the
// balloon row comes within 0.02 of the balloon: the search stops within a
// cent of it, and a cent of amount moves it by 0.01 x 1.0067^36 = 0.013,
// of which the nearer cent leaves half.
TEST(BalloonRows, ASolvedAmountIsAWholeCent)
{
    auto s = Calculated(AmountSolved());
    EXPECT_EQ(s->Unknown, 1);
    EXPECT_EQ(s->Amount.Raw() % 100, 0);
    EXPECT_NEAR(Money(s->Amount), 100000.088, 0.16);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), 37u);
    int64_t balance = Cents(Money(s->Amount));
    for (size_t k = 1; k < rows.size(); ++k) {
        const int64_t interest = std::llround(static_cast<long double>(balance) * kMonthly);
        const int64_t paid = k < 36 ? 245409 : balance + interest;
        balance += interest - paid;
        ASSERT_NEAR(rows[k].Interest, static_cast<double>(interest) / 100, 1e-6) << "row " << k;
        ASSERT_NEAR(rows[k].Pmt, static_cast<double>(paid) / 100, 1e-6) << "row " << k;
    }
    EXPECT_NEAR(rows.back().Pmt, 30000, 0.02);
    ExpectInvariants(*s);
}

} // namespace
} // namespace kelro
