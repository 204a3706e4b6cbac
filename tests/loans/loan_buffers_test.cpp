// The six loan buffers without their windows: calculations against closed
// formulas (the values LibreOffice Calc's PMT, PV, NPER, RATE and FV give),
// the coded errors, the solver state kept between calculations, and the exact
// report and clipboard lines.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/coded_error.h"
#include "loans/accel_pmt_buffer.h"
#include "loans/affd_hse_buffer.h"
#include "loans/balloon_pmt_buffer.h"
#include "loans/loan_buffer.h"
#include "loans/remain_bal_buffer.h"
#include "loans/sec_mortgage_buffer.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

// Runs f and returns the coded error it raised, 0 when it raised none.
int CodeOf(const std::function<void()>& f)
{
    // Only ECodedError is caught. Any other exception leaves CodeOf, and gtest reports it as an
    // uncaught exception, so a case that expects a code fails instead of reading 0.
    try {
        f();
    } catch (const ECodedError& e) {
        return e.Code();
    }
    return 0;
}

// ------------------------------------------------------------------ Loan

struct LoanCase {
    // Each case sets four inputs, leaves the one to solve at 0 and lists all four values the
    // record must hold afterwards. The givens are therefore checked to come back as typed, not
    // just the solved value.
    const char* name;
    double amount;
    // The same int16_t width as the periods field, which is the limit the TermTooLongForItsField
    // error case runs into.
    int16_t periods;
    // Percent per year as typed: 6 means 6 %, or 0.5 % a month under monthly payments.
    float rate;
    double payment;
    // These are combo item indexes handed to Select. The indexes used are listed above the
    // instantiation.
    int32_t pyr, cmp, timing, method;
    double wantAmount;
    int16_t wantPeriods;
    double wantRate;
    double wantPayment;
    double wantInterest; // < 0: not checked
    // The lu* code the buffer must report as solved. It is compared with b.Unknown.
    uint8_t unknown;
};

class LoanCalcTest : public ::testing::TestWithParam<LoanCase> {};

TEST_P(LoanCalcTest, SolvesTheTermLeftAtZero)
{
    const LoanCase& c = GetParam();
    // Each case gets a fresh buffer, so no unknown remembered from an earlier Calculate steers
    // which field is solved.
    TbufLoan b;
    b.Rec.oedPV = c.amount;
    b.Rec.oedNumPmts = c.periods;
    b.Rec.oedRate = c.rate;
    b.Rec.oedPmt = c.payment;
    // All four combos are set before Calculate, because the rate per period depends on the payment
    // and compounding frequencies chosen.
    b.Rec.cbxPYR.Select(c.pyr);
    b.Rec.cbxCmpPYR.Select(c.cmp);
    b.Rec.cbxPmtMthd.Select(c.timing);
    b.Rec.cbxAmortMthd.Select(c.method);
    // Calculate solves the one field left at 0 and writes it back into Rec.
    b.Calculate();
    // The unknown is checked first, so a case that solved the wrong field reports that before the
    // value mismatches.
    EXPECT_EQ(b.Unknown, c.unknown);
    // The 0.005 tolerance is half a cent, so money must agree with the closed formula to the cent.
    EXPECT_NEAR(b.Rec.oedPV, c.wantAmount, 0.005);
    // Compared exactly because the solved term is rounded to whole periods: NPER gives 360.0009
    // and the field must read 360.
    EXPECT_EQ(b.Rec.oedNumPmts, c.wantPeriods);
    // Expected rates are given to five decimals.
    EXPECT_NEAR(b.Rec.oedRate, c.wantRate, 1e-5);
    EXPECT_NEAR(b.Rec.oedPmt, c.wantPayment, 0.005);
    // A negative wantInterest skips this check.
    if (c.wantInterest >= 0) {
        EXPECT_NEAR(b.Rec.oedInterest, c.wantInterest, 0.005);
    }
}

// Indexes: payment period 5 Monthly; compounding 0 Continuous, 6 Monthly,
// 9 Semiannually, 11 Simple; timing 1 Advance.
INSTANTIATE_TEST_SUITE_P(
    Loan, LoanCalcTest,
    ::testing::Values(
        // PMT(0.5%;360;-100000) = 599.5505; interest 360 x 599.55 - 100000.
        LoanCase{"Payment", 100000, 360, 6, 0, 5, 6, 0, 0, 100000, 360, 6, 599.55, 115838.00, luPayment},
        // PMT(0.5%;360;-100000;0;1) = 596.5677; interest 360 x 596.57 - 100000.
        LoanCase{"PaymentInAdvance", 100000, 360, 6, 0, 5, 6, 1, 0, 100000, 360, 6, 596.57, 114765.20, luPayment},
        // Monthly rate of 6 % compounded semiannually: 1.03^(1/6) - 1;
        // PMT(1.03^(1/6)-1;300;-100000) = 639.8066.
        LoanCase{"SemiannualCompounding", 100000, 300, 6, 0, 5, 9, 0, 0, 100000, 300, 6, 639.81, -1, luPayment},
        // Simple compounding is taken at the payment frequency: as Monthly.
        LoanCase{"SimpleAsMonthly", 100000, 360, 6, 0, 5, 11, 0, 0, 100000, 360, 6, 599.55, 115838.00, luPayment},
        // PV(0.5%;360;-599.55) = 99999.9124.
        LoanCase{"Amount", 0, 360, 6, 599.55, 5, 6, 0, 0, 99999.91, 360, 6, 599.55, -1, luAmount},
        // NPER(0.5%;-599.55;100000) = 360.0009, rounded to whole periods.
        LoanCase{"Term", 100000, 0, 6, 599.55, 5, 6, 0, 0, 100000, 360, 6, 599.55, -1, luTerm},
        // RATE(360;-599.55;100000) = 0.00499999; x 12 x 100 = 5.99999.
        LoanCase{"Rate", 100000, 360, 0, 599.55, 5, 6, 0, 0, 100000, 360, 5.99999, 599.55, -1, luRate},
        // Continuous compounding: 100 x 12 x ln(1 + 0.00499999) = 5.98504.
        LoanCase{"RateContinuous", 100000, 360, 0, 599.55, 5, 0, 0, 0, 100000, 360, 5.98504, 599.55, -1, luRate},
        // Rate 0 under No Interest is no unknown: 100000 / 100 = 1000.00.
        LoanCase{"NoInterest", 100000, 100, 0, 0, 5, 6, 0, 4, 100000, 100, 0, 1000.00, 0, luPayment}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the four numbers vary here. The combos keep a fresh buffer's selections: monthly at 0.5 % a
// month for a rate of 6.
struct LoanErrorCase {
    const char* name;
    double amount;
    int16_t periods;
    float rate;
    double payment;
    // The coded error Calculate must raise.
    int code;
};

class LoanErrorTest : public ::testing::TestWithParam<LoanErrorCase> {};

TEST_P(LoanErrorTest, RaisesTheLoanErrorAndKeepsTheRecord)
{
    const LoanErrorCase& c = GetParam();
    TbufLoan b;
    b.Rec.oedPV = c.amount;
    b.Rec.oedNumPmts = c.periods;
    b.Rec.oedRate = c.rate;
    b.Rec.oedPmt = c.payment;
    // The lambda captures b by reference, so the record can still be inspected after Calculate has
    // thrown.
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), c.code);
    // The fields must equal the inputs exactly, so a refused calculation may write no partial
    // result into the amount, periods or payment.
    EXPECT_EQ(b.Rec.oedPV, c.amount);
    EXPECT_EQ(b.Rec.oedNumPmts, c.periods);
    EXPECT_EQ(b.Rec.oedPmt, c.payment);
}

// TwoUnknowns leaves both periods and payment at 0 with amount 100000 and rate 6, so there is no
// single field to solve.
INSTANTIATE_TEST_SUITE_P(
    Loan, LoanErrorTest,
    ::testing::Values(
        LoanErrorCase{"TwoUnknowns", 100000, 0, 6, 0, 708},
        // 100000 at 0.5 % a month owes 500.00 interest; 400 never pays it off.
        LoanErrorCase{"PaymentBelowInterest", 100000, 0, 6, 400, 702},
        // 4,000,000 at 0.25 % a year owes 833.33 a month; a payment of 833.34
        // takes ln(833.34 / 0.0067) / ln(1 + 0.0025/12) = about 56,300
        // periods, more than the periods field holds: refused, not wrapped.
        LoanErrorCase{"TermTooLongForItsField", 4000000, 0, 0.25f, 833.34, 702}),
    [](const auto& info) { return std::string(info.param.name); });

// The remembered unknown matters once no field is 0. The buffer then solves what it solved last
// time rather than taking the typed value as given.
TEST(LoanBuffer, WithNoZeroTheUnknownOfThePreviousCalcIsSolvedAgain)
{
    TbufLoan b;
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    // The rate is left at 0, so the first Calculate solves it (5.99999, as in the Rate case) and
    // records luRate.
    b.Rec.oedRate = 0;
    b.Rec.oedPmt = 599.55;
    b.Calculate();
    ASSERT_EQ(b.Unknown, luRate);
    // The same payment on half the amount: RATE(360;-599.55;50000) x 1200 =
    // 14.1796 (bisection on 50000 x r / (1 - (1+r)^-360) = 599.55).
    b.Rec.oedPV = 50000;
    // Every field is now non-zero, including the rate just solved. Only the remembered luRate
    // tells Calculate to solve the rate again against the new amount.
    b.Calculate();
    EXPECT_EQ(b.Unknown, luRate);
    EXPECT_NEAR(b.Rec.oedRate, 14.1796, 0.003); // search tolerance as above
    // The payment is a given in this calculation and must stay as typed.
    EXPECT_NEAR(b.Rec.oedPmt, 599.55, 0.005);
}

TEST(LoanBuffer, FreshBufferWithNoZeroSolvesThePayment)
{
    TbufLoan b;
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    // A payment of 1 makes no field 0. With no earlier calculation, the buffer's starting unknown
    // decides, and the 1 is overwritten.
    b.Rec.oedPmt = 1;
    b.Calculate();
    EXPECT_EQ(b.Unknown, luPayment);
    EXPECT_NEAR(b.Rec.oedPmt, 599.55, 0.005); // PMT(0.5%;360;-100000)
}

TEST(LoanBuffer, RateIsTheDecimalTyped)
{
    // PMT(11.315%/12;180;-100000) = 1,156.4551 rounds to 1,156.46; the
    // single-precision 11.3149996 would give 1,156.45.
    TbufLoan b;
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 180;
    // 11.315f holds 11.3149996 in single precision. The buffer must work with the decimal the user
    // typed, or the payment rounds a cent low.
    b.Rec.oedRate = 11.315f;
    b.Rec.oedPmt = 0;
    b.Calculate();
    // EXPECT_DOUBLE_EQ allows only a few units in the last place. The payment must be rounded to
    // exactly 1156.46, not merely lie near it.
    EXPECT_DOUBLE_EQ(b.Rec.oedPmt, 1156.46);
}

// --------------------------------------------------------- Accelerated

struct AccCase {
    const char* name;
    // The first period that carries the extra amount. 1 means from the first payment.
    int16_t start;
    double extra;
    // How many periods the loan takes to pay off with the extra amount added.
    int16_t wantCount;
    // The interest saved against the full 360-period schedule at the level payment.
    double wantSaved;
};

class AcceleratedTest : public ::testing::TestWithParam<AccCase> {};

TEST_P(AcceleratedTest, PeriodsAndInterestSaved)
{
    const AccCase& c = GetParam();
    TbufAcceleratedPmt b;
    // The same loan for every case: 100000 over 360 months at 6 %, a level payment of 599.55.
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    b.Rec.oedIncAfter = c.start;
    b.Rec.oedExtraPd = c.extra;
    b.Calculate();
    // The new count is whole periods, compared exactly. The last, partial payment counts as one
    // period.
    EXPECT_EQ(b.Rec.oedNewNumPmts, c.wantCount);
    // Exact decimal rounding of the interest; binary arithmetic may round a
    // half-cent tie the other way in a few periods.
    EXPECT_NEAR(b.Rec.oedIntSaved, c.wantSaved, 0.03);
}

// Hand simulation (Python): level payment 599.55 (PMT(0.5%;360;-100000));
// each period interest = balance x 0.005 rounded to cents, balance +=
// interest - 599.55 - extra, until the balance is paid; saved = (360 x
// 599.55 - 100000) - the interest paid.
INSTANTIATE_TEST_SUITE_P(Accelerated, AcceleratedTest,
                         ::testing::Values(AccCase{"Extra100FromTheStart", 1, 100, 252, 39899.98},
                                           AccCase{"Extra200FromPeriod13", 13, 200, 205, 54509.04}),
                         [](const auto& info) { return std::string(info.param.name); });

// The compounding and amortizing combos are set by index. The case names say which choices the
// indexes stand for.
struct AccErrorCase {
    const char* name;
    int32_t cmp;
    int32_t method;
    double extra;
    double amount;
    // The coded error Calculate must raise.
    int code;
};

class AcceleratedErrorTest : public ::testing::TestWithParam<AccErrorCase> {};

TEST_P(AcceleratedErrorTest, Refused)
{
    const AccErrorCase& c = GetParam();
    TbufAcceleratedPmt b;
    b.Rec.oedPV = c.amount;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    b.Rec.oedIncAfter = 1;
    b.Rec.oedExtraPd = c.extra;
    b.Rec.cbxCmpPYR.Select(c.cmp);
    b.Rec.cbxAmortMthd.Select(c.method);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), c.code);
    // The new period count stays 0, so a refused calculation leaves no result in the record.
    EXPECT_EQ(b.Rec.oedNewNumPmts, 0);
}

// Continuous and Simple compounding share one code, so both are refused for the same reason.
// NoExtra, RuleOf78 and NoAmount each get their own code.
INSTANTIATE_TEST_SUITE_P(Accelerated, AcceleratedErrorTest,
                         ::testing::Values(AccErrorCase{"Continuous", 0, 0, 100, 100000, 710},
                                           AccErrorCase{"Simple", 11, 0, 100, 100000, 710},
                                           AccErrorCase{"NoExtra", 6, 0, 0, 100000, 716},
                                           AccErrorCase{"RuleOf78", 6, 5, 100, 100000, 714},
                                           AccErrorCase{"NoAmount", 6, 0, 100, 0, 718}),
                         [](const auto& info) { return std::string(info.param.name); });

// CopyInputsFrom carries the inputs and the combo selections from one buffer to another but leaves
// the results of the source's calculation behind.
TEST(AcceleratedBuffer, ASecondWindowTakesTheInputsButNotTheResults)
{
    TbufAcceleratedPmt first;
    first.Rec.oedPV = 100000;
    first.Rec.oedNumPmts = 360;
    first.Rec.oedRate = 6;
    first.Rec.oedIncAfter = 1;
    first.Rec.oedExtraPd = 100;
    // A non-default payment period is selected so the copy is shown to take combo selections, not
    // just the numeric fields.
    first.Rec.cbxPYR.Select(8);
    first.Calculate();
    TbufAcceleratedPmt second;
    second.CopyInputsFrom(first);
    EXPECT_EQ(second.Rec.oedPV, 100000);
    EXPECT_EQ(second.Rec.oedNumPmts, 360);
    EXPECT_EQ(second.Rec.oedExtraPd, 100);
    EXPECT_EQ(second.Rec.cbxPYR.ItemIndex, 8);
    // Both results stay 0 in the copy, though the first buffer has computed them.
    EXPECT_EQ(second.Rec.oedNewNumPmts, 0);
    EXPECT_EQ(second.Rec.oedIntSaved, 0);
}

// ----------------------------------------------------- Affordable house

struct AffCase {
    const char* name;
    double income, cash;
    float rate;
    int16_t periods;
    // Yearly amounts taken out of the monthly budget: (2400 + 1200) / 12 = 300, leaving 1400 - 300
    // = 1100 for the loan payment.
    double taxes, maintenance;
    // Percent of income for the payment: 28 means 28 %, so 60000 a year allows 0.28 × 60000 / 12 =
    // 1400 a month.
    float percent;
    // wantFinanced is the loan the payment carries (oedPV). wantPrice is that loan plus the cash
    // available.
    double wantFinanced, wantPrice;
    // The exact sentence, padding included. The share is in a five-wide, one-decimal field: "
    // 9.5" for 9.49 % and " 11.8" for 11.77 %.
    const char* wantSentence;
};

class AffordableTest : public ::testing::TestWithParam<AffCase> {};

TEST_P(AffordableTest, FinancedAmountAndPrice)
{
    const AffCase& c = GetParam();
    TbufAffHse b;
    b.Rec.oedAnnualIncome = c.income;
    b.Rec.oedCashAvailable = c.cash;
    b.Rec.oedRate = c.rate;
    b.Rec.oedNumPmts = c.periods;
    b.Rec.oedEstTaxIns = c.taxes;
    b.Rec.oedEstMaintenance = c.maintenance;
    b.Rec.oedPercentIncome = c.percent;
    // With Calculate not throwing, all three results are written.
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedPV, c.wantFinanced, 0.005);
    EXPECT_NEAR(b.Rec.oedAffordableAmount, c.wantPrice, 0.005);
    // Compared as a string, so a change in the width or decimals of the share fails the case.
    EXPECT_EQ(b.Rec.lResult, c.wantSentence);
}

INSTANTIATE_TEST_SUITE_P(
    Affordable, AffordableTest,
    ::testing::Values(
        // Payment 0.28 x 60000 / 12 = 1400; PV(8%/12;360;-1400) = 190796.89;
        // cash share 20000 / 210796.89 = 9.49 %.
        AffCase{"Example", 60000, 20000, 8, 360, 0, 0, 28, 190796.89, 210796.89,
                "Available cash is   9.5% of house price."},
        // Taxes and maintenance 3600 a year leave 1100 a month:
        // PV(8%/12;360;-1100) = 149911.84; share 20000 / 169911.84 = 11.77 %.
        AffCase{"TaxesAndMaintenance", 60000, 20000, 8, 360, 2400, 1200, 28, 149911.84, 169911.84,
                "Available cash is  11.8% of house price."},
        // Without interest the loan is the payments added up: 1400 x 360.
        AffCase{"ZeroRate", 60000, 20000, 0, 360, 0, 0, 28, 504000.00, 524000.00,
                "Available cash is   3.8% of house price."}),
    [](const auto& info) { return std::string(info.param.name); });

// The other inputs are valid, so only the zero income can cause the refusal.
TEST(AffordableBuffer, IncomeZeroIsRefused)
{
    TbufAffHse b;
    b.Rec.oedCashAvailable = 20000;
    b.Rec.oedRate = 8;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedPercentIncome = 28;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 717);
    // The financed amount stays 0 after the refusal.
    EXPECT_EQ(b.Rec.oedPV, 0);
}

// ------------------------------------------------------------- Balloon

struct BalloonCase {
    const char* name;
    double amount;
    float rate;
    // The payment number at which the balloon falls due.
    int16_t due;
    double payment, balloon;
    // The bu* code Calculate must report, read back through UnknownCode.
    uint8_t unknown;
    double want;       // the solved value
    // Per case, because solving backwards from the cent-rounded balloon does not land exactly on
    // the forward values: the payment within 1.1 cents, the amount within 2 cents, the rate within
    // 0.001.
    double tolerance;
};

class BalloonTest : public ::testing::TestWithParam<BalloonCase> {};

// This picks the field that UnknownCode names, so one test body checks whichever value was solved.
// Any other code gives NaN, which EXPECT_NEAR never accepts, so an unexpected unknown fails the
// case.
double SolvedValue(const TbufBalloonPmt& b)
{
    switch (b.UnknownCode) {
    case buAmount: return b.Rec.oedPV;
    case buRate: return b.Rec.oedRate;
    case buPayment: return b.Rec.oedPmt;
    case buBalloonPeriod: return b.Rec.oedPeriodDue;
    case buBalloonAmount: return b.Rec.oedFV;
    default: return NAN;
    }
}

TEST_P(BalloonTest, SolvesTheValueLeftAtZero)
{
    const BalloonCase& c = GetParam();
    TbufBalloonPmt b;
    b.Rec.oedPV = c.amount;
    b.Rec.oedRate = c.rate;
    b.Rec.oedPeriodDue = c.due;
    b.Rec.oedPmt = c.payment;
    // The balloon is 0 in the BalloonAmount case, which is how that case makes it the unknown.
    b.Rec.oedFV = c.balloon;
    b.Calculate();
    // The unknown is checked before the value, since SolvedValue reads the field the unknown
    // names.
    EXPECT_EQ(b.UnknownCode, c.unknown);
    EXPECT_NEAR(SolvedValue(b), c.want, c.tolerance);
}

// The balloon at payment 60 of 100000 at 0.5 % a month with payments of
// 599.55 is what is owed then: the balance after payment 59 plus a month's
// interest. The closed formula gives 93188.0034 x 1.005 = 93653.94; the
// schedule rounds each period's balance with interest to the cent (half away
// from zero, as Calc's ROUND(x; 2)), and a hand simulation of that (Python,
// decimal arithmetic, 60 rows at 6 % as typed, 0.5 % a month) gives 93653.92.
INSTANTIATE_TEST_SUITE_P(
    Balloon, BalloonTest,
    ::testing::Values(BalloonCase{"BalloonAmount", 100000, 6, 60, 599.55, 0, buBalloonAmount, 93653.92, 0.005},
                      // The same loan read backwards: the payment that leaves
                      // a balloon of 93653.92 is 599.55 to the cent.
                      BalloonCase{"Payment", 100000, 6, 60, 0, 93653.92, buPayment, 599.55, 0.011},
                      // And the amount those payments and balloon repay.
                      BalloonCase{"Amount", 0, 6, 60, 599.55, 93653.92, buAmount, 100000, 0.02},
                      BalloonCase{"Rate", 100000, 0, 60, 599.55, 93653.92, buRate, 6, 0.001}),
    [](const auto& info) { return std::string(info.param.name); });

// Total interest runs up to and including the balloon payment.
TEST(BalloonBuffer, TotalInterestToTheBalloon)
{
    TbufBalloonPmt b;
    b.Rec.oedPV = 100000;
    b.Rec.oedRate = 6;
    b.Rec.oedPeriodDue = 60;
    // The balloon is left at its default 0, so Calculate solves it (93653.92) and totals the
    // interest along the way.
    b.Rec.oedPmt = 599.55;
    b.Calculate();
    // The interest of the 60 cent-rounded rows (hand simulation as above:
    // 59 x 599.55 + 93653.92 - 100000 = 29027.37); the closed formula,
    // 59 x 599.55 + 93653.9435 - 100000, gives 29027.39.
    EXPECT_NEAR(b.Rec.oedInterest, 29027.37, 0.005);
}

// The amount (100000) and rate (6) are fixed; the payment, the due period and the balloon vary.
struct BalloonErrorCase {
    const char* name;
    double payment;
    int16_t due;
    double balloon;
    int code;
};

class BalloonErrorTest : public ::testing::TestWithParam<BalloonErrorCase> {};

TEST_P(BalloonErrorTest, Refused)
{
    const BalloonErrorCase& c = GetParam();
    TbufBalloonPmt b;
    b.Rec.oedPV = 100000;
    b.Rec.oedRate = 6;
    b.Rec.oedPmt = c.payment;
    b.Rec.oedPeriodDue = c.due;
    b.Rec.oedFV = c.balloon;
    // Only the code is checked here; the record is not inspected after the refusal.
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), c.code);
}

// FirstCalcWithNoZero gets the same code as NeitherBalloonValue. Unlike TbufLoan, a fresh balloon
// buffer with every field filled solves nothing. BalloonTooLow leaves the payment unknown, but a
// balloon of 100 is below the 1933.28 that pays the loan off by period 60.
INSTANTIATE_TEST_SUITE_P(
    Balloon, BalloonErrorTest,
    ::testing::Values(BalloonErrorCase{"NeitherBalloonValue", 599.55, 0, 0, 232},
                      BalloonErrorCase{"NeitherBalloonValueNorPayment", 0, 0, 0, 211},
                      BalloonErrorCase{"FirstCalcWithNoZero", 599.55, 60, 93653.91, 232},
                      // The fully amortizing payment over 60 is 1933.28; a
                      // balloon of 100 is below it.
                      BalloonErrorCase{"BalloonTooLow", 0, 60, 100, 238}),
    [](const auto& info) { return std::string(info.param.name); });

// The second buffer takes the balloon the first one solved as an input value, while the interest,
// a result, is not copied.
TEST(BalloonBuffer, ASecondWindowTakesTheInputsButNotTheInterest)
{
    TbufBalloonPmt first;
    first.Rec.oedPV = 100000;
    first.Rec.oedRate = 6;
    first.Rec.oedPeriodDue = 60;
    first.Rec.oedPmt = 599.55;
    first.Calculate();
    TbufBalloonPmt second;
    second.CopyInputsFrom(first);
    // oedFV counts as an input to copy, even though the first buffer filled it by solving.
    EXPECT_NEAR(second.Rec.oedFV, 93653.92, 0.005);
    EXPECT_EQ(second.Rec.oedPeriodDue, 60);
    EXPECT_EQ(second.Rec.oedInterest, 0);
}

// --------------------------------------------------- Remaining balance

struct RemCase {
    const char* name;
    // The total term of the loan, in payment periods.
    int16_t periods;
    // The payment number after which the balance is wanted.
    int16_t after;
    int32_t pyr, cmp, method;
    double wantPayment;
    double wantBalance;
    // The combo selections Calculate must leave behind. They can differ from the ones set, as in
    // the CanadianIsCorrected case.
    int32_t wantPyr, wantCmp;
};

class RemainingBalanceTest : public ::testing::TestWithParam<RemCase> {};

TEST_P(RemainingBalanceTest, BalanceAfterPaymentN)
{
    const RemCase& c = GetParam();
    TbufRemainingBalance b;
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = c.periods;
    b.Rec.oedRate = 6;
    b.Rec.oedBalAfter = c.after;
    b.Rec.cbxPYR.Select(c.pyr);
    b.Rec.cbxCmpPYR.Select(c.cmp);
    b.Rec.cbxAmortMthd.Select(c.method);
    b.Calculate();
    // The level payment is computed along the way and checked as well.
    EXPECT_NEAR(b.Rec.oedPmt, c.wantPayment, 0.005);
    // A one-cent tolerance on the balance after the cent-rounded schedule.
    EXPECT_NEAR(b.Rec.oedFV, c.wantBalance, 0.01);
    // Calculate may change the selections. In the Canadian case, indexes 1 and 1 become 5
    // (Monthly) and 9 (Semiannually).
    EXPECT_EQ(b.Rec.cbxPYR.ItemIndex, c.wantPyr);
    EXPECT_EQ(b.Rec.cbxCmpPYR.ItemIndex, c.wantCmp);
}

// AfterTheLastPayment shows that the final row is adjusted: after payment 360 the balance is
// exactly 0, not the few cents a level 599.55 would leave.
INSTANTIATE_TEST_SUITE_P(
    RemainingBalance, RemainingBalanceTest,
    ::testing::Values(
        // -FV(0.5%;60;-599.55;100000) = 93054.39 by the closed formula; the
        // schedule rounds each period's balance with interest to the cent
        // (half away from zero, as Calc's ROUND(x; 2)): a hand simulation of
        // its 60 rows (Python, decimal arithmetic, at 6 % as typed) gives
        // 93054.37.
        RemCase{"AfterPayment60", 360, 60, 5, 6, 0, 599.55, 93054.37, 5, 6},
        // The last payment is adjusted to leave nothing.
        RemCase{"AfterTheLastPayment", 360, 360, 5, 6, 0, 599.55, 0, 5, 6},
        // Canadian: weekly payments with daily compounding become monthly
        // payments compounded semiannually; PMT(1.03^(1/6)-1;300;-100000)
        // = 639.81; the balance after 60 rows, simulated as above, 89836.47
        // (the closed -FV(1.03^(1/6)-1;60;-639.81;100000) is 89836.47 too).
        RemCase{"CanadianIsCorrected", 300, 60, 1, 1, 1, 639.81, 89836.47, 5, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// The amount (100000) and term (360) are fixed; the rate, the payment number and the amortizing
// method vary.
struct RemErrorCase {
    const char* name;
    float rate;
    int16_t after;
    int32_t method;
    int code;
};

class RemainingBalanceErrorTest : public ::testing::TestWithParam<RemErrorCase> {};

TEST_P(RemainingBalanceErrorTest, Refused)
{
    const RemErrorCase& c = GetParam();
    TbufRemainingBalance b;
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = c.rate;
    b.Rec.oedBalAfter = c.after;
    // Method 4 is the index the Loan NoInterest case uses.
    b.Rec.cbxAmortMthd.Select(c.method);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), c.code);
    // Neither result is written when Calculate refuses.
    EXPECT_EQ(b.Rec.oedPmt, 0);
    EXPECT_EQ(b.Rec.oedFV, 0);
}

// NZero and NBeyondTheTerm share a code: the payment number must lie between 1 and the 360
// periods, so both 0 and 361 are refused. RateZero gets 708, the code TbufLoan raised for two
// unknowns.
INSTANTIATE_TEST_SUITE_P(RemainingBalance, RemainingBalanceErrorTest,
                         ::testing::Values(RemErrorCase{"NZero", 6, 0, 0, 201},
                                           RemErrorCase{"NBeyondTheTerm", 6, 361, 0, 201},
                                           RemErrorCase{"NoInterestMethod", 6, 60, 4, 215},
                                           RemErrorCase{"RateZero", 0, 60, 0, 708}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------- Bridge loan

TEST(BridgeLoanBuffer, PaymentsOfBothLoans)
{
    // Calculate fills oedSM, oedFP, oedSP and oedBP from the price, cash, first-loan amount, term
    // and the two rates set here. The clipboard test below shows each field's label.
    TbufSecondMortgage b;
    b.Rec.oedPP = 200000;
    b.Rec.oedCA = 20000;
    b.Rec.oedFM = 150000;
    b.Rec.oedFT = 360;
    b.Rec.oedFIR = 7;
    b.Rec.oedSIR = 10;
    // All four results come from one Calculate. oedSM is derived first, and the second payment is
    // figured on it.
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedSM, 30000.00, 0.005);  // 200000 - 20000 - 150000
    EXPECT_NEAR(b.Rec.oedFP, 997.95, 0.005);    // PMT(7%/12;360;-150000) = 997.9537
    EXPECT_NEAR(b.Rec.oedSP, 250.00, 0.005);    // 30000 x 10 % / 12, interest only
    EXPECT_NEAR(b.Rec.oedBP, 1247.95, 0.005);   // the sum
}

// The price is fixed at 200000; the cash and the first-loan amount vary.
struct BridgeErrorCase {
    const char* name;
    double cash;
    double first;
    int code;
};

class BridgeLoanErrorTest : public ::testing::TestWithParam<BridgeErrorCase> {};

TEST_P(BridgeLoanErrorTest, Refused)
{
    const BridgeErrorCase& c = GetParam();
    TbufSecondMortgage b;
    b.Rec.oedPP = 200000;
    b.Rec.oedCA = c.cash;
    b.Rec.oedFM = c.first;
    b.Rec.oedFT = 360;
    b.Rec.oedFIR = 7;
    b.Rec.oedSIR = 10;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), c.code);
    // The second-loan amount stays 0 on a refusal.
    EXPECT_EQ(b.Rec.oedSM, 0);
}

// CashAndFirstCoverThePrice: 50000 + 150000 equals the price, leaving nothing for the second loan.
// NoCash gets 718, the same code as the Accelerated NoAmount case.
INSTANTIATE_TEST_SUITE_P(BridgeLoan, BridgeLoanErrorTest,
                         ::testing::Values(BridgeErrorCase{"CashAndFirstCoverThePrice", 50000, 150000, 715},
                                           BridgeErrorCase{"NoCash", 0, 150000, 718}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------- Clipboard and report
//
// The records are filled by hand, so only the layout is under test. The
// expected text was laid out with Python's str.format from the line formats:
// label left-justified in its width, a blank, the value right-justified in
// its width, money as "$1,234.56".

TEST(LoanClipboard, ExactText)
{
    TbufLoan b;
    // The title is the first clipboard line, followed by an empty line.
    b.SetTitle("Loan Calculator 1");
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    b.Rec.oedPmt = 599.55;
    b.Rec.oedInterest = 115838;
    // Every line ends in CR LF. Here each label is padded to 20 and each value right-justified in
    // 20 after a blank: 16 characters of "Amount of Loan?:" + 4 + 1 + 9 spaces + 11 characters of
    // "$100,000.00" = 41.
    EXPECT_EQ(b.ClipboardText(),
              "Loan Calculator 1\r\n\r\n"
              "Amount of Loan?:              $100,000.00\r\n"
              "Total Periods? (#):                   360\r\n"
              "Annual Rate? (%):                    6.00\r\n"
              "Periodic Payment?:                $599.55\r\n"
              "Payment Period?:                  Monthly\r\n"
              "Compounding Period?:              Monthly\r\n"
              "Payment Method?:                  Arrears\r\n"
              "Amortizing Method?:                Normal\r\n"
              "Interest For Term:            $115,838.00\r\n");
}

// The start-period value has a width of 9, not 20. The 31-character label plus a blank plus 9
// still gives the 41-character line the other items have.
TEST(AcceleratedClipboard, ExactTextWithTheNarrowStartField)
{
    TbufAcceleratedPmt b;
    b.SetTitle("Accelerated Payment Calculator 1");
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    b.Rec.oedIncAfter = 1;
    b.Rec.oedExtraPd = 100;
    b.Rec.oedNewNumPmts = 252;
    b.Rec.oedIntSaved = 39899.98;
    EXPECT_EQ(b.ClipboardText(),
              "Accelerated Payment Calculator 1\r\n\r\n"
              "Amount of Loan?:              $100,000.00\r\n"
              "Total Periods? (#):                   360\r\n"
              "Annual Rate? (%):                    6.00\r\n"
              "Increase Starts at Period? (#):         1\r\n"
              "Extra Amount Paid?:               $100.00\r\n"
              "Payment Period?:                  Monthly\r\n"
              "Compounding Period?:              Monthly\r\n"
              "Payment Method?:                  Arrears\r\n"
              "Amortizing Method?:                Normal\r\n"
              "Periods To Pay Off:                   252\r\n"
              "Total Interest Saved:          $39,899.98\r\n");
}

// In this buffer's text the accelerator ampersand is gone ("Buyers"), while the taxes label keeps
// its "&". The text ends in the result sentence after an empty line and a tab, with no final CR
// LF.
TEST(AffordableClipboard, ExactTextEndingInTheSentence)
{
    TbufAffHse b;
    b.SetTitle("Affordable House Calculator 1");
    b.Rec.oedAnnualIncome = 60000;
    b.Rec.oedCashAvailable = 20000;
    b.Rec.oedRate = 8;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedPercentIncome = 28;
    b.Rec.oedPV = 190796.89;
    b.Rec.oedAffordableAmount = 210796.89;
    b.Rec.lResult = "Available cash is   9.5% of house price.";
    EXPECT_EQ(b.ClipboardText(),
              "Affordable House Calculator 1\r\n\r\n"
              "Buyers Annual Income?:                       $60,000.00\r\n"
              "Cash Available?:                             $20,000.00\r\n"
              "Annual Rate? (%):                                  8.00\r\n"
              "Total Periods? (#):                                 360\r\n"
              "Est. Taxes & Insurance?:                          $0.00\r\n"
              "Est. Maintenance?:                                $0.00\r\n"
              "Percent of Income for Payments? (%):              28.00\r\n"
              "Amount Financed:                            $190,796.89\r\n"
              "Affordable Amount:                          $210,796.89\r\n"
              "\r\n\tAvailable cash is   9.5% of house price.");
}

// The balloon text has no amortizing-method line, unlike the loan text.
TEST(BalloonClipboard, ExactText)
{
    TbufBalloonPmt b;
    b.SetTitle("Balloon Payment Calculator 1");
    b.Rec.oedPV = 100000;
    b.Rec.oedRate = 6;
    b.Rec.oedPeriodDue = 60;
    b.Rec.oedPmt = 599.55;
    b.Rec.oedFV = 93653.94;
    b.Rec.oedInterest = 29027.39;
    EXPECT_EQ(b.ClipboardText(),
              "Balloon Payment Calculator 1\r\n\r\n"
              "Amount of Loan?:              $100,000.00\r\n"
              "Annual Rate? (%):                    6.00\r\n"
              "Balloon Due at Payment No.?:           60\r\n"
              "Periodic Payment?:                $599.55\r\n"
              "Final Balloon Payment?:        $93,653.94\r\n"
              "Payment Period?:                  Monthly\r\n"
              "Compounding Period?:              Monthly\r\n"
              "Payment Method?:                  Arrears\r\n"
              "Total Interest:                $29,027.39\r\n");
}

// Here the balance comes before the payment, although the payment is the level payment the balance
// is figured from.
TEST(RemainingBalanceClipboard, ExactText)
{
    TbufRemainingBalance b;
    b.SetTitle("Remaining Balance Calculator 1");
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    b.Rec.oedBalAfter = 60;
    b.Rec.oedFV = 93054.39;
    b.Rec.oedPmt = 599.55;
    EXPECT_EQ(b.ClipboardText(),
              "Remaining Balance Calculator 1\r\n\r\n"
              "Amount of Loan?:              $100,000.00\r\n"
              "Total Periods? (#):                   360\r\n"
              "Annual Rate? (%):                    6.00\r\n"
              "Balance AFTER Payment? (#):            60\r\n"
              "Payment Period?:                  Monthly\r\n"
              "Compounding Period?:              Monthly\r\n"
              "Payment Method?:                  Arrears\r\n"
              "Amortizing Method?:                Normal\r\n"
              "Remaining Balance:             $93,054.39\r\n"
              "Periodic Payment:                 $599.55\r\n");
}

// Both rates carry four decimals ("7.0000"), where the other buffers' clipboard text shows two.
TEST(BridgeLoanClipboard, ExactTextWithFourDecimalRates)
{
    TbufSecondMortgage b;
    b.SetTitle("Bridge Loan Calculator 1");
    b.Rec.oedPP = 200000;
    b.Rec.oedCA = 20000;
    b.Rec.oedFM = 150000;
    b.Rec.oedFT = 360;
    b.Rec.oedFIR = 7;
    b.Rec.oedSIR = 10;
    b.Rec.oedFP = 997.95;
    b.Rec.oedSP = 250;
    b.Rec.oedBP = 1247.95;
    b.Rec.oedSM = 30000;
    EXPECT_EQ(b.ClipboardText(),
              "Bridge Loan Calculator 1\r\n\r\n"
              "Purchase Price?:                         $200,000.00\r\n"
              "Cash Available?:                          $20,000.00\r\n"
              "First Mortgage?:                         $150,000.00\r\n"
              "First Term? (Months) (#):                        360\r\n"
              "First Interest Rate? (%):                     7.0000\r\n"
              "Second Interest Rate? (%):                   10.0000\r\n"
              "First Payment:                               $997.95\r\n"
              "Second Payment:                              $250.00\r\n"
              "Both Payments Total:                       $1,247.95\r\n"
              "Second Mortgage:                          $30,000.00\r\n");
}

TEST(LoanReport, RateHasFourDecimalsAndItemsFollowTheirLabels)
{
    TbufLoan b;
    b.Rec.oedPV = 100000;
    b.Rec.oedNumPmts = 360;
    b.Rec.oedRate = 6;
    // Calculate runs first, so the interest line shows the solved 115,838.00 and the report
    // reflects a computed record.
    b.Calculate();
    const auto lines = b.ReportLines();
    ASSERT_EQ(lines.size(), 9u);
    // Report lines are a tab, the label padded to 23, a tab, and the value right-justified in 16.
    // The rate shows four decimals here, against two on the clipboard.
    EXPECT_EQ(lines[2], "\tAnnual Rate? (%):       \t          6.0000");
    // Text items such as combo selections follow the tab unpadded.
    EXPECT_EQ(lines[4], "\tPayment Period?:        \tMonthly");
    EXPECT_EQ(lines[8], "\tInterest For Term:      \t     $115,838.00");
}

TEST(AffordableReport, TaxesLabelKeepsOneAmpersand)
{
    // A fresh buffer with no Calculate: every value is 0 and the sentence is empty.
    TbufAffHse b;
    const auto lines = b.ReportLines();
    ASSERT_EQ(lines.size(), 10u);
    // The label keeps one ampersand, as typed, in the 37-wide label field.
    EXPECT_EQ(lines[4], "\tEst. Taxes & Insurance?:              \t           $0.00");
    EXPECT_EQ(lines[9], "\t                                    ");  // "%35s " of the empty sentence
}

TEST(BalloonReport, PaymentNumberInATwelveWideField)
{
    TbufBalloonPmt b;
    b.Rec.oedPeriodDue = 60;
    // The 28-character label is longer than the label field, so no padding follows it, and the
    // payment number is right-justified in 12.
    EXPECT_EQ(b.ReportLines()[2], "\tBalloon Due at Payment No.?:\t          60");
}

// ------------------------------------------------------------ Defaults

class LoanDefaultsTest : public ::testing::Test {
protected:
    // Each test gets its own settings store in a fresh temporary directory, so settings written
    // here never reach another test. store_ is declared after dir_, so it is destroyed first,
    // before the directory is removed.
    void SetUp() override
    {
        // ASSERT in SetUp stops the test if the temporary directory could not be made.
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
};

// The local defaults differ by buffer type: the loan buffer starts at Every 4 Weeks and BiMonthly,
// the remaining-balance buffer at Monthly and Monthly.
TEST_F(LoanDefaultsTest, LocalDefaultsStartAtEveryFourWeeksAndBiMonthly)
{
    TbufLoan b;
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.cbxCmpPYR.Selected(), "Every 4 Weeks");
    EXPECT_EQ(b.Rec.cbxPYR.Selected(), "BiMonthly");
    TbufRemainingBalance r;
    r.ApplyLocalDefaults();
    EXPECT_EQ(r.Rec.cbxCmpPYR.Selected(), "Monthly");
    EXPECT_EQ(r.Rec.cbxPYR.Selected(), "Monthly");
}

TEST_F(LoanDefaultsTest, GlobalDefaultsComeFromTheSettings)
{
    // The settings are written before any buffer exists, and ApplyGlobalDefaults must read these
    // values.
    TStRegIniEx& s = SettingsStore();
    s.SetAnnualRate(7.5f);
    // The compounding list has Continuous ahead of the payment items, so its indexes run one
    // higher: 5 and 6 are both Monthly, and 8 and 9 both Semiannually.
    s.SetPaymentPeriod(8);
    s.SetCompoundingPeriod(9);
    s.SetPaymentMethod(1);
    s.SetAmortizingMethod(2);
    s.SetFirstInterestRate(6.25f);
    s.SetSecondInterestRate(9.5f);

    TbufLoan loan;
    loan.ApplyGlobalDefaults();
    // Exact float comparison holds because 7.5, 6.25 and 9.5 are exact in binary.
    EXPECT_EQ(loan.Rec.oedRate, 7.5f);
    EXPECT_EQ(loan.Rec.cbxPYR.Selected(), "Semiannually");
    EXPECT_EQ(loan.Rec.cbxCmpPYR.Selected(), "Semiannually");
    EXPECT_EQ(loan.Rec.cbxPmtMthd.Selected(), "Advance");
    EXPECT_EQ(loan.Rec.cbxAmortMthd.Selected(), "Fixed Principal");

    TbufSecondMortgage bridge;
    bridge.ApplyGlobalDefaults();
    // The bridge buffer takes its two rates from their own settings, not from the annual rate.
    EXPECT_EQ(bridge.Rec.oedFIR, 6.25f);
    EXPECT_EQ(bridge.Rec.oedSIR, 9.5f);
}

TEST_F(LoanDefaultsTest, LastCalculationRoundTripsThroughTheRegistryUnderTheLabels)
{
    {
        // The buffer lives in an inner scope, so it is gone before the store is reopened and
        // nothing can reach the reload except through the store.
        TbufAffHse b;
        b.Rec.oedAnnualIncome = 60000;
        b.Rec.oedCashAvailable = 20000;
        b.Rec.oedRate = 8;
        b.Rec.oedNumPmts = 360;
        b.Rec.oedPercentIncome = 28;
        b.Calculate();
        // SaveLast runs after Calculate, so the two results are in the record when it is saved.
        b.SaveLast();
    }
    // The store is reopened between saving and loading, so the values must come back through what
    // SaveLast wrote.
    store_->Reopen();
    TbufAffHse b;
    // A second, fresh buffer reloads the saved values.
    b.LoadLast();
    EXPECT_EQ(b.Rec.oedAnnualIncome, 60000);
    EXPECT_EQ(b.Rec.oedNumPmts, 360);
    // Both results come back, the sentence does not.
    EXPECT_NEAR(b.Rec.oedPV, 190796.89, 0.005);
    EXPECT_NEAR(b.Rec.oedAffordableAmount, 210796.89, 0.005);
    // The sentence is not saved; it stays empty until the next Calculate.
    EXPECT_EQ(b.Rec.lResult, "");
    // Stored under the label text, accelerator included.
    SettingsStore().SetCurSubKey(QString::fromStdString(b.CalculatorKey()));
    // The key is the label with its accelerator "&", not the "Buyers" text the clipboard shows.
    // The default 0 would make a missing key fail the comparison with 60000.
    EXPECT_EQ(SettingsStore().ReadFloat("Buyer&s Annual Income?:", 0), 60000);
}

} // namespace
} // namespace kelro
