#include <gtest/gtest.h>

#include <chrono>

#include "engine/amortization/balloon.h"
#include "engine/core/global_types.h"

using namespace kelro;

namespace {

Currency Money(long double v) { return Currency::FromDouble(v); }

template <class F>
int ScheduleCode(F&& f)
{
    try {
        f();
    } catch (const EScheduleException& e) {
        return e.Code();
    }
    return 0;
}

// The loan of every case below: 100,000 at 8 % a year compounded monthly,
// monthly payments in arrears, the balloon due with payment 60; zeros mark
// the unknown.
uint8_t Inputs(TequBalloonPmt& b, long double amount, double rate, long double payment, int32_t period,
               long double balloon)
{
    return b.SetInputs(0, period, Money(amount), rate, Money(payment), Money(balloon), pfMonthly, 6, false, 0);
}

TEST(TequBalloonPmt, SolvesTheBalloonAmount)
{
    // What is owed at payment 60: the balance after 59 payments of 1,000 plus
    // a month's interest. Calc: -FV(0.08/12; 59; -1000; 100000) x (1 + 0.08/12)
    // = 76507.71 with exact interest; simulating the rows by hand (Python) with
    // each interest rounded to cents half away from zero (Calc's ROUND(x; 2)),
    // at 8 % as typed, gives 76507.73.
    TequBalloonPmt b;
    EXPECT_EQ(Inputs(b, 100000, 8, 1000, 60, 0), buBalloonAmount);
    b.Calculate();
    EXPECT_TRUE(b.Solved);
    EXPECT_NEAR(b.BalloonAmount.ToDouble(), 76507.73, 1e-4);
    // Interest through period 60 by the balance chain: 59 x 1000 + balloon
    // repay 100,000 plus the interest, so interest = balloon - 41,000.
    EXPECT_NEAR(b.TotalInterest.ToDouble(), b.BalloonAmount.ToDouble() - 41000, 1e-4);
}

// Expected by the closed form of a balloon loan: A = P a(59) + B v^60 with
// a(59) = (1 - v^59) / i, v = 1 / (1 + i), i = 0.08 / 12 (Calc: PV and PMT
// with a future value). The schedule rounds each interest to cents, which
// moves the balloon by up to about 0.4 over 60 rows; the tolerances allow it.
struct SolveCase {
    const char* name;
    long double amount, payment, balloon;
    double rate;
    uint8_t unknown;
    double expected;
    double tolerance;
};
class BalloonSolveTest : public ::testing::TestWithParam<SolveCase> {};
TEST_P(BalloonSolveTest, MatchesClosedForm)
{
    const auto& c = GetParam();
    TequBalloonPmt b;
    EXPECT_EQ(Inputs(b, c.amount, c.rate, c.payment, 60, c.balloon), c.unknown) << c.name;
    b.Calculate();
    double got = 0;
    switch (c.unknown) {
    case buPayment: got = b.Payment.ToDouble(); break;
    case buAmount: got = b.Amount.ToDouble(); break;
    case buRate: got = b.Rate; break;
    }
    EXPECT_NEAR(got, c.expected, c.tolerance) << c.name;
    // Whatever was solved, the interest to the balloon is what the payments
    // and the balloon pay beyond the amount: 59 P + B - A.
    EXPECT_NEAR(b.TotalInterest.ToDouble(),
                59 * b.Payment.ToDouble() + b.BalloonAmount.ToDouble() - b.Amount.ToDouble(), 0.02)
        << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    ClosedForm, BalloonSolveTest,
    ::testing::Values(
        // P = (100000 - 80000 v^60) / a(59) = 951.815164.
        SolveCase{"payment", 100000, 0, 80000, 8, buPayment, 951.815164, 0.01},
        // A = 1000 a(59) + 80000 v^60 = 102344.058446.
        SolveCase{"amount", 0, 1000, 80000, 8, buAmount, 102344.058446, 0.5},
        // The annual rate with 100,000 = 1000 a(59) + 80000 v^60, by bisection
        // in Python: 8.625975 %.
        SolveCase{"rate", 100000, 1000, 80000, 0, buRate, 8.625975, 0.001}));

TEST(TequBalloonPmt, SolvesTheBalloonPeriod)
{
    // 1,000 a month repays 100,000 at 8 % in NPER = 165.34 payments (Calc).
    // What is owed at payment P is -FV(i; P - 1; -1000; 100000) x (1 + i):
    // 50545.99 at P = 105 and 49876.30 at P = 106, so the latest payment whose
    // amount still exceeds a 50,000 balloon is 105.
    TequBalloonPmt b;
    EXPECT_EQ(Inputs(b, 100000, 8, 1000, 0, 50000), buBalloonPeriod);
    b.Calculate();
    EXPECT_EQ(b.BalloonPeriod, 105);
    EXPECT_GT(b.TotalInterest.ToDouble(), 0);
}

TEST(TequBalloonPmt, WithoutABalloonSolvesOnlyThePayment)
{
    // PMT(0.08/12; 60; -100000) = 2027.64 (Calc); 60 x 2027.64 - 100000.
    TequBalloonPmt b;
    EXPECT_EQ(b.SetInputs(60, 0, Money(100000), 8, Currency(), Currency(), pfMonthly, 6, false), buPayment);
    EXPECT_FALSE(b.IsBalloon);
    b.Calculate();
    EXPECT_EQ(b.Payment, Money(2027.64L));
    EXPECT_EQ(b.TotalInterest, Money(21658.40L));
    // Neither balloon value nor a term: the term is missing, which cannot be
    // solved here.
    EXPECT_EQ(b.SetInputs(0, 0, Money(100000), 8, Money(1000), Currency(), pfMonthly, 6, false), buTerm);
    EXPECT_EQ(ScheduleCode([&] { b.Calculate(); }), 232);
    // An amount or a rate of a loan without a balloon is not solved either.
    EXPECT_EQ(b.SetInputs(60, 0, Currency(), 8, Money(1000), Currency(), pfMonthly, 6, false), buAmount);
    EXPECT_EQ(ScheduleCode([&] { b.Calculate(); }), 232);
}

// The rate reaches the schedule in single precision; it must figure with the
// decimal typed. 100013.61 at 11.315 % / 12: the first month's interest is
// 100013.61 x 0.11315 / 12 = 943.044997625 -> 943.04 (single precision,
// 0.1131500006, gives 943.0450024 -> 943.05); after a payment of 1000 the
// balance is 99956.65, whose month's interest 942.5078 -> 942.51 makes the
// balloon at payment 2 99956.65 + 942.51 = 100899.16 (hand; 100899.17 at
// single precision).
TEST(TequBalloonPmt, FiguresWithTheRateAsTyped)
{
    TequBalloonPmt b;
    b.SetInputs(0, 2, Money(100013.61L), 11.315, Money(1000), Money(0), pfMonthly, 6, false, 0);
    b.Calculate();
    EXPECT_NEAR(b.BalloonAmount.ToDouble(), 100899.16, 1e-4);
}

// What is owed moves in cent steps as the payment moves, and here one step
// jumps over the cent around the balloon: at 8 %, a payment of 1000 leaves
// 76507.73 (above), 1000.0000662 leaves 76507.72 and the next double above
// it 76507.70, so no payment owes 76507.71 within a cent. The search stops
// where it can no longer tell its trials apart instead of running out of
// tries (a balloon out of reach still fails: see the error table).
TEST(TequBalloonPmt, PaymentSearchStopsAtAStepOverTheBalloon)
{
    TequBalloonPmt b;
    EXPECT_EQ(Inputs(b, 100000, 8, 0, 60, 76507.71L), buPayment);
    b.Calculate();
    EXPECT_NEAR(b.Payment.ToDouble(), 1000, 0.005);
    EXPECT_NEAR(b.TotalInterest.ToDouble() + 41000, 76507.71, 0.03);
}

TEST(TequBalloonPmt, KeepsThePreviousUnknown)
{
    TequBalloonPmt fresh;
    // Nothing at zero on a fresh object: nothing to solve.
    EXPECT_EQ(Inputs(fresh, 100000, 8, 1000, 60, 80000), buNone);
    EXPECT_EQ(ScheduleCode([&] { fresh.Calculate(); }), 232);

    TequBalloonPmt b;
    Inputs(b, 100000, 8, 1000, 60, 0);
    b.Calculate();
    // Calc again with every value given: the balloon amount is solved again.
    EXPECT_EQ(Inputs(b, 100000, 8, 1000, 60, 12345), buBalloonAmount);
    b.Calculate();
    EXPECT_NEAR(b.BalloonAmount.ToDouble(), 76507.73, 1e-4);
}

struct BalloonErrorCase {
    const char* name;
    long double amount;
    double rate;
    long double payment;
    int32_t period;
    long double balloon;
    int code;
};
class BalloonErrorTest : public ::testing::TestWithParam<BalloonErrorCase> {};
TEST_P(BalloonErrorTest, Raises)
{
    const auto& c = GetParam();
    TequBalloonPmt b;
    const auto started = std::chrono::steady_clock::now();
    const int code = ScheduleCode([&] {
        Inputs(b, c.amount, c.rate, c.payment, c.period, c.balloon);
        b.Calculate();
    });
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_FALSE(b.Solved) << c.name;
    if (c.code == 230) {
        EXPECT_EQ(b.TotalInterest, Currency()) << c.name;
        // The search gives up at its cap instead of running on.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.name;
    }
}
INSTANTIATE_TEST_SUITE_P(
    Codes, BalloonErrorTest,
    ::testing::Values(
        BalloonErrorCase{"payment and balloon both zero", 100000, 8, 0, 60, 0, 211},
        BalloonErrorCase{"amount and rate both zero", 0, 0, 1000, 60, 80000, 211},
        // The fully amortizing payment over 60 is PMT = 2027.64 (Calc).
        BalloonErrorCase{"balloon below a payment", 100000, 8, 0, 60, 2000, 238},
        // Even a payment of a cent leaves 100000 x 1.00667^60 = 148984.57
        // owing; a balloon of a million can never be reached.
        BalloonErrorCase{"payment search cannot reach", 100000, 8, 0, 60, 1000000, 230},
        // A payment above the amount pays the loan off in the first period at
        // every trial rate: the rate search must still end.
        BalloonErrorCase{"pays off early at every rate", 1000, 0, 2000, 12, 100, 230},
        // Every payment number owes less than a balloon of 200,000.
        BalloonErrorCase{"no period owes that much", 100000, 8, 1000, 0, 200000, 230},
        // The payment before the balloon does not exist.
        BalloonErrorCase{"balloon at payment 1", 100000, 8, 1000, 1, 0, 201}));

// A schedule paid in cents takes the cent whose balloon row comes nearer
// the balloon. 100,000 at 8 % / 12, the balloon the whole 36th payment:
// P = (100,000 - B v^36) i / (1 - v^35) by the closed form; the search runs
// on rows whose interest is rounded to the cent, so its answer may fall on
// either side of a half cent (for 20,000 it lands above 2,707.025). Rolled
// forward row by row by hand (Python decimal, each interest rounded to the
// cent), the 36th payment is:
//   B = 20,000: P = 2,707.0240; 2,707.02 leaves 20,000.14, 2,707.03 19,999.76
//   B = 30,000: P = 2,454.0872; 2,454.09 leaves 29,999.91, 2,454.08 30,000.31
// and with 2,454.09 given the amounts 100,000.06 .. 100,000.09 leave
// 30,000.00 .. 30,000.03 (the search stops within a cent of the balloon).
struct CentCase {
    const char* name;
    long double balloon;
    long double payment; // 0: solved
    long double amount;  // 0: solved
    double paymentInCents, amountLow, amountHigh;
};
class BalloonInCents : public ::testing::TestWithParam<CentCase> {};
TEST_P(BalloonInCents, TakesTheCentNearerTheBalloon)
{
    const CentCase& c = GetParam();
    TequBalloonPmt b;
    b.SetInputs(0, 36, Money(c.amount), 8, Money(c.payment), Money(c.balloon), pfMonthly, 6, false, 0);
    b.Calculate();
    const Currency solvedPayment = b.Payment, solvedAmount = b.Amount;
    const Currency payment = b.PaymentInCents();
    const Currency amount = b.AmountInCents();
    EXPECT_EQ(payment.Raw() % 100, 0);
    EXPECT_EQ(amount.Raw() % 100, 0);
    EXPECT_NEAR(payment.ToDouble(), c.paymentInCents, 1e-9);
    EXPECT_GE(amount.ToDouble(), c.amountLow);
    EXPECT_LE(amount.ToDouble(), c.amountHigh);
    // Asking changes no field.
    EXPECT_EQ(b.Payment, solvedPayment);
    EXPECT_EQ(b.Amount, solvedAmount);
}
INSTANTIATE_TEST_SUITE_P(
    ByHand, BalloonInCents,
    ::testing::Values(CentCase{"Payment20000", 20000, 0, 100000, 2707.02, 100000, 100000},
                      CentCase{"Payment30000", 30000, 0, 100000, 2454.09, 100000, 100000},
                      // Any of the four cents is within 0.03 of the balloon; the
                      // search's own answer is within a cent of it.
                      CentCase{"Amount30000", 30000, 2454.09L, 0, 2454.09, 100000.06, 100000.09}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TequBalloonPmt, FailedSearchClearsItsField)
{
    TequBalloonPmt b;
    Inputs(b, 1000, 0, 2000, 12, 100);
    EXPECT_EQ(ScheduleCode([&] { b.Calculate(); }), 230);
    EXPECT_EQ(b.Rate, 0);
    Inputs(b, 100000, 8, 1000, 0, 200000);
    EXPECT_EQ(ScheduleCode([&] { b.Calculate(); }), 230);
    EXPECT_EQ(b.BalloonPeriod, 0);
}

} // namespace
