#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/amortization/amort_schd.h"
#include "engine/schedules/cash_flow_errors.h"
#include "engine/core/global_types.h"
#include "engine/loans/loan_equations.h"

using namespace kelro;

namespace {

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

std::unique_ptr<TschSimpleBaseAmort> MakeKind(uint8_t method)
{
    switch (method) {
    case amCanadian: return std::make_unique<TschSimpleCanadianAmort>();
    case amFixedPrincipal: return std::make_unique<TschSimpleFixPrinAmort>();
    case amInterestOnly: return std::make_unique<TschSimpleIntOnlyAmort>();
    case amRule78: return std::make_unique<TschSimpleRules78Amort>();
    default: return std::make_unique<TschSimpleNormalAmort>();
    }
}

// A monthly loan with monthly compounding (Canadian: semiannual), fees paid
// with the first payment, no fees, no US rule.
void Build(TschSimpleBaseAmort& s, uint16_t term, double amount, double payment, float rate, bool advance = false,
           uint8_t adjust = lpIncreasePayment, uint8_t compounding = 6)
{
    s.SetParameters(term, pfMonthly, amount, payment, rate, compounding, 0, advance, 0, kFeesWithFirstPayment, adjust,
                    false, 0);
    s.Calculate();
}

std::vector<TSimpleAmortRow> Rows(const TschSimpleBaseAmort& s)
{
    std::vector<TSimpleAmortRow> rows;
    s.CopyTo(&rows);
    return rows;
}

// -------------------------------------------------------- the 30-year loan
// 100,000 at 6 % a year compounded monthly (0.5 % a month), 360 payments of
// 599.55 (Calc PMT), arrears. Expected values: LibreOffice Calc IPMT, PPMT,
// CUMIPMT, CUMPRINC (type 0) on that loan. The schedule pays the rounded
// 599.55 and rounds each period's interest to cents, so a value after k rows
// may differ from Calc's by up to k x 0.005 plus the 0.0005 a period the
// payment was rounded by.
class ThirtyYearLoan : public ::testing::Test {
protected:
    void SetUp() override { Build(s, 360, 100000, 599.55, 0.06f); }
    TschSimpleNormalAmort s;
};

struct RowCase { int period; double ipmt; double ppmt; double tolerance; };
class ThirtyYearRows : public ThirtyYearLoan, public ::testing::WithParamInterface<RowCase> {};
TEST_P(ThirtyYearRows, InterestAndPrincipalMatchCalc)
{
    const auto& c = GetParam();
    EXPECT_NEAR(s.GetInterest(c.period - 1), c.ipmt, c.tolerance);
    EXPECT_NEAR(s.GetPrincipal(c.period - 1), c.ppmt, c.tolerance);
}
INSTANTIATE_TEST_SUITE_P(Calc, ThirtyYearRows,
                         ::testing::Values(RowCase{1, 500.000000, 99.550525, 0.001},
                                           RowCase{2, 499.502247, 100.048278, 0.006},
                                           RowCase{12, 494.385765, 105.164760, 0.07}));

TEST_F(ThirtyYearLoan, RunningTotalsMatchCalc)
{
    // CUMIPMT(0.005; 360; 100000; 1; 12; 0) = 5966.594590,
    // CUMPRINC(0.005; 360; 100000; 1; 12; 0) = 1228.011712.
    EXPECT_NEAR(s.GetCumInterest(11), 5966.594590, 0.07);
    EXPECT_NEAR(s.GetCumPrincipal(11), 1228.011712, 0.07);
    EXPECT_NEAR(s.GetCumPayments(11), 12 * 599.55, 1e-9);
    // Balance after 12 payments: 100000 - 1228.01 within the same tolerance.
    EXPECT_NEAR(s.GetBalance(11), 100000 - 1228.011712, 0.07);
}

TEST_F(ThirtyYearLoan, LastRowTakesTheResidue)
{
    // Paying 599.55 instead of 599.550525 leaves -FV(0.005; 360; -599.55;
    // 100000) = 0.5275 (Calc) owing after payment 360 with exact interest.
    // Each row's interest is rounded to cents, half away from zero, as Calc's
    // ROUND(x; 2); simulating the 360 rows by hand (Python, decimal
    // arithmetic, at 0.06 as typed, 0.005 a month) leaves 0.45.
    EXPECT_EQ(s.RowCount(), 360u);
    EXPECT_EQ(s.LastPeriod, 360);
    EXPECT_NEAR(s.UnadjustedFinalBalance, 0.45, 1e-6);
    EXPECT_EQ(s.GetFinalBalance(), 0);
    EXPECT_NEAR(s.GetPayment(359), 599.55 + s.UnadjustedFinalBalance, 1e-9);
    // Total interest 360 x 599.55 - 100000 = 115838.00 plus the residue.
    EXPECT_NEAR(s.TotalInterest, 115838.00 + s.UnadjustedFinalBalance, 1e-6);
    EXPECT_NEAR(s.GetCumPrincipal(359), 100000, 1e-6);
    EXPECT_EQ(s.LastYear, 30);
}

TEST_F(ThirtyYearLoan, YearCountsWholeYearsOfPayments)
{
    // Period div 12: periods 1..11 are year 0, 12..23 year 1.
    const auto rows = Rows(s);
    EXPECT_EQ(rows[0].Year, 0);
    EXPECT_EQ(rows[10].Year, 0);
    EXPECT_EQ(rows[11].Year, 1);
    EXPECT_EQ(rows[22].Year, 1);
    EXPECT_EQ(rows[23].Year, 2);
    EXPECT_EQ(rows[0].Amount, 100000);
    EXPECT_EQ(rows[1].Amount, 0);
}

// ------------------------------------------------------ schedule invariants
// On every kind, timing and adjusting option that pays the loan off: each
// row's balance is the previous balance plus its interest less its payment;
// principal + interest = payment; running totals add up; the final balance is
// 0 and the principal column sums to the amount.
struct InvariantCase {
    const char* name;
    uint8_t method;
    bool advance;
    uint8_t adjust;
    uint16_t term;
    double amount;
    float rate;
};
class ScheduleInvariants : public ::testing::TestWithParam<InvariantCase> {};
TEST_P(ScheduleInvariants, Hold)
{
    const auto& c = GetParam();
    // The level payment of each kind, as the remaining balance calculator
    // gets it, from the loan equation over the periodic rate.
    TequRate rate;
    const uint8_t compounding = c.method == amCanadian ? 9 : 6;
    const double i = static_cast<double>(rate.PeriodicRate(pfMonthly, compounding, c.rate, 0));
    TequLoan loan;
    loan.SetInputs(c.term, c.advance, Currency::FromDouble(c.amount), i, Currency(), c.method);
    const double payment = loan.GetPayment().ToDouble();

    auto s = MakeKind(c.method);
    Build(*s, c.term, c.amount, payment, c.rate, c.advance, c.adjust, compounding);
    const auto rows = Rows(*s);
    ASSERT_FALSE(rows.empty());
    double previousBalance = c.amount;
    double sumPrincipal = 0, sumInterest = 0, sumPayment = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& r = rows[k];
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(k + 1));
        EXPECT_EQ(r.Period, static_cast<int32_t>(k + 1));
        EXPECT_NEAR(r.Balance, previousBalance + r.Interest - r.Payment, 1e-6);
        EXPECT_NEAR(r.Principal + r.Interest, r.Payment, 1e-6);
        sumPrincipal += r.Principal;
        sumInterest += r.Interest;
        sumPayment += r.Payment;
        EXPECT_NEAR(r.CumPrincipal, sumPrincipal, 1e-6);
        EXPECT_NEAR(r.CumInterest, sumInterest, 1e-6);
        EXPECT_NEAR(r.CumPayment, sumPayment, 1e-6);
        previousBalance = r.Balance;
    }
    // Zero, or binary noise far below the cent that is left alone.
    EXPECT_NEAR(rows.back().Balance, 0, 1e-6) << c.name;
    EXPECT_NEAR(sumPrincipal, c.amount, 1e-6) << c.name;
    EXPECT_EQ(s->LastPeriod, rows.back().Period) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ScheduleInvariants,
    ::testing::Values(InvariantCase{"normal arrears", amNormal, false, lpIncreasePayment, 360, 100000, 0.06f},
                      InvariantCase{"normal advance", amNormal, true, lpIncreasePayment, 360, 100000, 0.06f},
                      InvariantCase{"normal reduce interest", amNormal, false, lpReduceInterest, 60, 25000, 0.07f},
                      InvariantCase{"canadian arrears", amCanadian, false, lpIncreasePayment, 300, 150000, 0.055f},
                      InvariantCase{"canadian advance", amCanadian, true, lpReduceInterest, 300, 150000, 0.055f},
                      InvariantCase{"fixed principal", amFixedPrincipal, false, lpIncreasePayment, 37, 10000, 0.09f},
                      InvariantCase{"fixed principal reduce", amFixedPrincipal, false, lpReduceInterest, 37, 10000,
                                    0.09f},
                      InvariantCase{"interest only", amInterestOnly, false, lpIncreasePayment, 24, 50000, 0.08f},
                      InvariantCase{"rule of 78", amRule78, false, lpIncreasePayment, 48, 20000, 0.12f},
                      InvariantCase{"rule of 78 reduce", amRule78, false, lpReduceInterest, 48, 20000, 0.12f},
                      InvariantCase{"one period", amNormal, false, lpIncreasePayment, 1, 1000, 0.12f}));

// -------------------------------------------------------------- the kinds

// A long daily loan shows any bias in the cent rounding: half a cent too
// often rounded up adds up over 10,000 rows. 200,000 at 6.5 % a year, daily
// payments and compounding (6.5 % / 365 a day), 10,950 payments of 41.53
// (PMT = 41.525460..., Calc PMT). Expected: Python decimal, 50 digits, each
// day's interest = balance x 0.065/365 rounded to the cent half away from
// zero, balance += interest - 41.53, 10,000 times: balance 36,164.04,
// interest paid 251,464.04.
TEST(SimpleSchedule, DailyThirtyYearsDoesNotDrift)
{
    TschSimpleNormalAmort s;
    s.SetParameters(10950, pfDaily, 200000, 41.53, 0.065f, pfDaily, 0, false, 0, kFeesWithFirstPayment,
                    lpIncreasePayment, false, 0);
    s.Calculate();
    EXPECT_NEAR(200000 - s.GetCumPrincipal(9999), 36164.04, 0.001);
    EXPECT_NEAR(s.GetCumInterest(9999), 251464.04, 0.001);
}

TEST(SimpleSchedule, CanadianMonthlyRate)
{
    // 6 % compounded semiannually paid monthly: the monthly rate is
    // (1 + 0.06 / 2)^(1/6) - 1 = 0.004938622031 (Canadian mortgage rule), so
    // the first interest on 100,000 is 493.86.
    TschSimpleCanadianAmort s;
    Build(s, 300, 100000, 639.81, 0.06f, false, lpIncreasePayment, 9);
    const auto rows = Rows(s);
    EXPECT_NEAR(static_cast<double>(rows[0].PeriodicRate), 0.004938622031, 1e-9);
    EXPECT_DOUBLE_EQ(s.GetInterest(0), 493.86);
    // PMT(0.004938622; 300; -100000) = 639.806624 (Calc), paid as 639.81,
    // overpays: -FV(0.004938622; 300; -639.81; 100000) = -2.32 with exact
    // interest; simulating the rows by hand (Python, each interest rounded
    // half away from zero as Calc's ROUND(x; 2)) leaves the last payment
    // at 637.66.
    EXPECT_EQ(s.RowCount(), 300u);
    EXPECT_NEAR(s.GetPayment(299), 637.66, 1e-6);
}

TEST(SimpleSchedule, InterestOnlyRepaysAtTheLastRow)
{
    // 100,000 at 0.5 % a month: 500 interest every row; the balance stays and
    // the last row, adjusted, repays it: 100,500.
    TschSimpleIntOnlyAmort s;
    Build(s, 12, 100000, 0, 0.06f);
    for (int k = 0; k < 11; ++k) {
        EXPECT_DOUBLE_EQ(s.GetInterest(k), 500);
        EXPECT_DOUBLE_EQ(s.GetPayment(k), 500);
        EXPECT_DOUBLE_EQ(s.GetPrincipal(k), 0);
        EXPECT_DOUBLE_EQ(s.GetBalance(k), 100000);
    }
    EXPECT_DOUBLE_EQ(s.GetPayment(11), 100500);
    EXPECT_DOUBLE_EQ(s.UnadjustedFinalBalance, 100000);
    // Without adjusting the balance stays owing.
    Build(s, 12, 100000, 0, 0.06f, false, lpNoAdjustment);
    EXPECT_DOUBLE_EQ(s.GetFinalBalance(), 100000);
}

TEST(SimpleSchedule, FixedPrincipalByHand)
{
    // 12,000 over 12 at 1 % a month: principal 1,000 a row; row k's interest
    // is 1 % of 12,000 - 1,000 (k - 1): 120, 110, ..., 10.
    TschSimpleFixPrinAmort s;
    Build(s, 12, 12000, 0, 0.12f);
    EXPECT_DOUBLE_EQ(s.FixedPrincipal, 1000);
    for (int k = 1; k <= 12; ++k) {
        EXPECT_NEAR(s.GetInterest(k - 1), 120 - 10 * (k - 1), 1e-9) << k;
        EXPECT_NEAR(s.GetPayment(k - 1), 1120 - 10 * (k - 1), 1e-9) << k;
    }
    EXPECT_EQ(s.RowCount(), 12u);
    EXPECT_NEAR(s.GetFinalBalance(), 0, 1e-9);
}

TEST(SimpleSchedule, RuleOf78InterestByDigits)
{
    // 1,000 over 12 at 1 %: payment PMT = 88.85 (Calc), finance charge
    // F = 12 x 88.85 - 1000 = 66.20. Row k carries (12 - k + 1) / 78 of F:
    // 12/78 x 66.20 = 10.184615 in row 1, 1/78 x 66.20 = 0.848718 in row 12.
    TschSimpleRules78Amort s;
    Build(s, 12, 1000, 88.85, 0.12f);
    EXPECT_NEAR(s.GetInterest(0), 10.184615, 1e-6);
    EXPECT_NEAR(s.GetInterest(11), 0.848718, 1e-6);
    for (int k = 1; k <= 12; ++k)
        EXPECT_NEAR(s.GetInterest(k - 1), (12 - k + 1) * 66.20 / 78, 1e-9) << k;
    EXPECT_NEAR(s.GetCumInterest(11), 66.20, 1e-9);
    EXPECT_NEAR(s.UnadjustedFinalBalance, 0, 1e-9);
}

TEST(SimpleSchedule, ContinuousCompounding)
{
    // Continuous 6 %: a month's interest on 100,000 is 100000 (e^0.005 - 1) =
    // 501.25 (standard formula).
    TschSimpleNormalAmort s;
    Build(s, 12, 100000, 9000, 0.06f, false, lpIncreasePayment, kCompoundContinuous);
    EXPECT_DOUBLE_EQ(s.GetInterest(0), 501.25);
}

// Without dates the Actual bases count one period as one day, and the rows
// show the daily rate of a 365-day year for Actual/Actual (e^(r/365) - 1 when
// continuous). Continuous interest must grow the balance by that same rate,
// for a negative rate too. Hand calculation, x = 0.06 / 365 = 0.000164383562:
// 100000 (e^x - 1) = 100000 (x + x^2/2 + x^3/6) = 16.4397 -> 16.44;
// 100000 (e^-x - 1) = 100000 (-x + x^2/2 - x^3/6) = -16.4370 -> -16.44.
struct UndatedActualCase {
    float rate;
    double typed, interest;
};
class SimpleContinuousActualActual : public ::testing::TestWithParam<UndatedActualCase> {};
TEST_P(SimpleContinuousActualActual, GrowsByOneDayOfA365DayYear)
{
    TschSimpleNormalAmort s;
    s.SetParameters(12, pfMonthly, 100000, 9000, GetParam().rate, kCompoundContinuous, 0, false, rbActualActual,
                    kFeesWithFirstPayment, lpIncreasePayment, false, 0);
    s.Calculate();
    EXPECT_NEAR(s.GetInterest(0), GetParam().interest, 1e-9);
    const auto rows = Rows(s);
    EXPECT_NEAR(static_cast<double>(rows[0].PeriodicRate), std::expm1(GetParam().typed / 365),
                1e-12);
    // The same day's growth as Actual/365, which has a year of its own.
    TschSimpleNormalAmort actual365;
    actual365.SetParameters(12, pfMonthly, 100000, 9000, GetParam().rate, kCompoundContinuous, 0, false,
                            rbActual365, kFeesWithFirstPayment, lpIncreasePayment, false, 0);
    actual365.Calculate();
    EXPECT_EQ(s.GetInterest(0), actual365.GetInterest(0));
}
INSTANTIATE_TEST_SUITE_P(Rates, SimpleContinuousActualActual,
                         ::testing::Values(UndatedActualCase{0.06f, 0.06, 16.44},
                                           UndatedActualCase{-0.06f, -0.06, -16.44}));

// The rate arrives in single precision and is figured as the decimal typed:
// 100013.61 at 11.315 % / 12 earns 100013.61 x 0.11315 / 12 = 943.044997625
// -> 943.04 in the first month (hand); the single-precision 0.1131500006
// would earn 943.0450024 -> 943.05.
TEST(SimpleSchedule, RateIsTheDecimalTyped)
{
    TschSimpleNormalAmort s;
    Build(s, 12, 100013.61, 9000, 0.11315f);
    EXPECT_EQ(Rows(s)[0].AnnualRate, static_cast<long double>(0.11315));
    EXPECT_NEAR(s.GetInterest(0), 943.04, 1e-9);
}

TEST(SimpleSchedule, AdvanceFirstRowCarriesNoInterest)
{
    // In advance the first 596.57 is all principal: 100000 - 596.57 =
    // 99403.43; the second row's interest is 0.5 % of that, 497.02.
    TschSimpleNormalAmort s;
    Build(s, 360, 100000, 596.57, 0.06f, true);
    EXPECT_EQ(s.GetInterest(0), 0);
    EXPECT_EQ(s.GetPrincipal(0), 596.57);
    EXPECT_NEAR(s.GetBalance(0), 99403.43, 1e-9);
    EXPECT_NEAR(s.GetInterest(1), 497.02, 1e-9);
}

TEST(SimpleSchedule, FeesWithTheFirstPaymentOrFinanced)
{
    TschSimpleNormalAmort s;
    // Paid with the first payment: counted as interest and added to it.
    s.SetParameters(12, pfMonthly, 10000, 900, 0.12f, 6, 0, false, 0, kFeesWithFirstPayment, lpIncreasePayment,
                    false, 150);
    s.Calculate();
    EXPECT_DOUBLE_EQ(s.GetInterest(0), 150 + 100);
    EXPECT_DOUBLE_EQ(s.GetPayment(0), 900 + 150);
    // Financed: the first interest is 1 % of 10,150.
    s.SetParameters(12, pfMonthly, 10000, 900, 0.12f, 6, 0, false, 0, 1, lpIncreasePayment, false, 150);
    s.Calculate();
    EXPECT_DOUBLE_EQ(s.GetInterest(0), 101.50);
    EXPECT_DOUBLE_EQ(s.GetPayment(0), 900);
}

// --------------------------------------------------- zero rate and the end
// By hand, without interest: the balance falls by the payment each row.
struct EndCase {
    const char* name;
    double amount;
    uint16_t term;
    uint8_t adjust;
    std::size_t rows;
    double unadjusted;
    double lastPayment, lastInterest, lastPrincipal, finalBalance;
};
class ScheduleEnd : public ::testing::TestWithParam<EndCase> {};
TEST_P(ScheduleEnd, LastRow)
{
    const auto& c = GetParam();
    TschSimpleNormalAmort s;
    Build(s, c.term, c.amount, 100, 0.0f, false, c.adjust);
    EXPECT_EQ(s.RowCount(), c.rows) << c.name;
    EXPECT_NEAR(s.UnadjustedFinalBalance, c.unadjusted, 1e-9) << c.name;
    const int last = s.LastRowIndex();
    EXPECT_NEAR(s.GetPayment(last), c.lastPayment, 1e-9) << c.name;
    EXPECT_NEAR(s.GetInterest(last), c.lastInterest, 1e-9) << c.name;
    EXPECT_NEAR(s.GetPrincipal(last), c.lastPrincipal, 1e-9) << c.name;
    EXPECT_NEAR(s.GetFinalBalance(), c.finalBalance, 1e-9) << c.name;
    for (int k = 0; k < last; ++k)
        EXPECT_EQ(s.GetInterest(k), 0) << c.name;
}
INSTANTIATE_TEST_SUITE_P(
    ByHand, ScheduleEnd,
    ::testing::Values(
        // 1,000 repaid by 100s: exactly 10 rows, however long the term.
        EndCase{"paid off on time", 1000, 20, lpIncreasePayment, 10, 0, 100, 0, 100, 0},
        // Term of 5 reached with 500 owing.
        EndCase{"increase payment", 1000, 5, lpIncreasePayment, 5, 500, 600, 0, 600, 0},
        EndCase{"reduce interest", 1000, 5, lpReduceInterest, 5, 500, 100, -500, 600, 0},
        EndCase{"no adjustment", 1000, 5, lpNoAdjustment, 5, 500, 100, 0, 100, 500},
        // 950 overpaid by 50 in row 10: either option takes it off the payment.
        EndCase{"overpaid, increase", 950, 20, lpIncreasePayment, 10, -50, 50, 0, 50, 0},
        EndCase{"overpaid, reduce", 950, 20, lpReduceInterest, 10, -50, 50, 0, 50, 0},
        // Half a cent left over is not worth adjusting.
        EndCase{"below a cent", 1000.005, 10, lpIncreasePayment, 10, 0.005, 100, 0, 100, 0.005}));

// ----------------------------------------------------------------- errors

TEST(SimpleSchedule, GetterRangesRaiseTheirCodes)
{
    TschSimpleNormalAmort s;
    Build(s, 12, 1000, 100, 0.12f);
    const int n = static_cast<int>(s.RowCount());
    for (int bad : {-1, n}) {
        EXPECT_EQ(ScheduleCode([&] { s.GetPayment(bad); }), 214) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.GetPrincipal(bad); }), 214) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.GetInterest(bad); }), 201) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.GetCumInterest(bad); }), 201) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.GetCumPayments(bad); }), 201) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.GetCumPrincipal(bad); }), 201) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.GetBalance(bad); }), 201) << bad;
        EXPECT_EQ(ScheduleCode([&] { s.InterestPV(bad); }), 201) << bad;
    }
    EXPECT_EQ(ScheduleCode([&] { s.GetCumPrincipal(n - 1); }), 0);
}

TEST(SimpleSchedule, CopiesAndRefusesNullDestinations)
{
    TschSimpleNormalAmort s;
    Build(s, 12, 1000, 100, 0.12f);
    std::vector<TSimpleAmortRow> rows(3); // replaced, not appended to
    s.CopyTo(&rows);
    ASSERT_EQ(rows.size(), s.RowCount());
    EXPECT_EQ(rows[4].Balance, s.GetBalance(4));
    EXPECT_EQ(ScheduleCode([&] { s.CopyTo(nullptr); }), 220);
    TSimpleAmortRow one;
    TschSimpleBaseAmort::CopyRow(rows[4], &one);
    EXPECT_EQ(one.Period, 5);
    EXPECT_EQ(ScheduleCode([&] { TschSimpleBaseAmort::CopyRow(rows[4], nullptr); }), 219);
}

struct ParameterErrorCase {
    const char* name;
    uint8_t method;
    uint16_t term;
    uint8_t frequency;
    uint8_t compounding;
    bool usRule;
    int code; // 0: accepted
};
class ScheduleParameterErrors : public ::testing::TestWithParam<ParameterErrorCase> {};
TEST_P(ScheduleParameterErrors, Checks)
{
    const auto& c = GetParam();
    auto s = MakeKind(c.method);
    const int code = ScheduleCode([&] {
        s->SetParameters(c.term, c.frequency, 1000, 100, 0.12f, c.compounding, 0, false, 0, kFeesWithFirstPayment,
                         lpIncreasePayment, c.usRule, 0);
    });
    EXPECT_EQ(code, c.code) << c.name;
    if (c.code != 0) {
        EXPECT_EQ(s->Term, 0) << c.name << ": nothing stored";
    }
}
INSTANTIATE_TEST_SUITE_P(
    Codes, ScheduleParameterErrors,
    ::testing::Values(
        ParameterErrorCase{"canadian quarterly", amCanadian, 12, pfQuarterly, 9, false, 203},
        ParameterErrorCase{"canadian monthly compounding", amCanadian, 12, pfMonthly, 6, false, 202},
        ParameterErrorCase{"canadian both wrong: 202 first", amCanadian, 12, pfQuarterly, 6, false, 202},
        ParameterErrorCase{"canadian right", amCanadian, 12, pfMonthly, 9, false, 0},
        ParameterErrorCase{"US rule, daily compounding", amNormal, 12, pfMonthly, 1, true, 204},
        ParameterErrorCase{"US rule, continuous", amNormal, 12, pfMonthly, kCompoundContinuous, true, 204},
        ParameterErrorCase{"US rule, annual compounding", amNormal, 12, pfMonthly, 10, true, 0},
        ParameterErrorCase{"US rule, simple interest", amNormal, 12, pfAnnually, kCompoundSimple, true, 0},
        ParameterErrorCase{"no US rule, daily compounding", amNormal, 12, pfMonthly, 1, false, 0},
        ParameterErrorCase{"term 0 normal", amNormal, 0, pfMonthly, 6, false, 201},
        ParameterErrorCase{"term 0 interest only", amInterestOnly, 0, pfMonthly, 6, false, 201},
        ParameterErrorCase{"term 0 rule of 78", amRule78, 0, pfMonthly, 6, false, 201},
        ParameterErrorCase{"term 0 fixed principal", amFixedPrincipal, 0, pfMonthly, 6, false, 234}));

TEST(SimpleSchedule, BadCodesAreRefusedBeforeStoring)
{
    TschSimpleNormalAmort s;
    EXPECT_THROW(s.SetParameters(12, 11, 1000, 100, 0.12f, 6, 0, false, 0, 2, 1, false, 0), EFinanceException);
    EXPECT_THROW(s.SetParameters(12, 6, 1000, 100, 0.12f, 12, 0, false, 0, 2, 1, false, 0), EFinanceException);
    EXPECT_THROW(s.SetParameters(12, 6, 1000, 100, 0.12f, 6, 0, false, 6, 2, 1, false, 0), EFinanceException);
    EXPECT_EQ(s.Term, 0);
}

TEST(SimpleSchedule, RecalculatesFromScratch)
{
    // The same object rebuilt with other terms holds only the new rows.
    TschSimpleNormalAmort s;
    Build(s, 360, 100000, 599.55, 0.06f);
    Build(s, 12, 1000, 100, 0.0f);
    EXPECT_EQ(s.RowCount(), 10u);
    EXPECT_EQ(s.GetCumPayments(9), 1000);
}

// ------------------------------------------------------------- InterestPV

TEST(SimpleSchedule, InterestPVDiscountsEachPeriodOnce)
{
    // Interest only, 100,000 at 0.5 % a month: 500 of interest at the end of
    // every month. At 12 % a year (1 % a month) its present value over 12
    // months is PV(0.01; 12; -500) = 5627.5387 (Calc), and the first month's
    // alone 500 / 1.01 = 495.0495.
    TschSimpleIntOnlyAmort s;
    Build(s, 12, 100000, 0, 0.06f);
    s.DiscountRate = 12;
    EXPECT_NEAR(s.InterestPV(11), 5627.5387, 1e-3);
    EXPECT_NEAR(s.InterestPV(0), 495.0495, 1e-3);
    // Nothing to discount at: refused by the present-value schedule.
    s.DiscountRate = 0;
    try {
        s.InterestPV(11);
        ADD_FAILURE() << "no exception";
    } catch (const EFinCFException& e) {
        EXPECT_EQ(e.Code(), 509);
    }
}

} // namespace
