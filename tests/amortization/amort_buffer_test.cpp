// The amortization schedule buffer without its window: defaults, the
// calculation against LibreOffice Calc's loan functions, the forced and
// refused methods, fiscal-year totals, the figure queries, the .amo case
// file (byte for byte, and a table of damaged files) and the registry.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "amortization/amort_buffer.h"
#include "engine/core/coded_error.h"
#include "engine/dates/clock.h"
#include "shell/case_file.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECodedError& e) {
        return e.Code();
    }
    return 0;
}

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

class AmortBuffer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(15, 3, 2024); });
        savedAccount_ = DefaultAccount();
    }
    void TearDown() override
    {
        DefaultAccount() = savedAccount_;
        SetTodayProvider({});
        settings_.reset();
    }

    // 200,000.00 at 6.5 % for 360 monthly payments from 1 February 2024.
    static void Mortgage(TbufFlexAmort& b, double payment = 0)
    {
        b.Rec.Amount = 200000;
        b.Rec.Periods = 360;
        b.Rec.Rate = 6.5f;
        b.Rec.Payment = payment;
        b.Rec.OriginationDate = D(1, 1, 2024);
        b.Rec.FirstPaymentDate = D(1, 2, 2024);
        b.LastPeriodAdjust = 1; // the last payment takes what is left
    }

    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    TAmortAccountRec savedAccount_;
};

// ------------------------------------------------------------------ defaults

struct FirstPaymentCase {
    const char* name;
    TStDate today, firstPayment;
};

class AmortDefaultDates : public AmortBuffer, public ::testing::WithParamInterface<FirstPaymentCase> {};

TEST_P(AmortDefaultDates, FirstPaymentIsTheFirstOfTheMonthAfterNext)
{
    const FirstPaymentCase& c = GetParam();
    SetTodayProvider([&c] { return c.today; });
    TbufFlexAmort b;
    EXPECT_EQ(b.Rec.OriginationDate, c.today);
    EXPECT_EQ(b.Rec.FirstPaymentDate, c.firstPayment);
}

INSTANTIATE_TEST_SUITE_P(Amort, AmortDefaultDates,
                         ::testing::Values(FirstPaymentCase{"FirstOfDecember", D(1, 12, 2003), D(1, 1, 2004)},
                                           FirstPaymentCase{"MidNovember", D(15, 11, 2003), D(1, 1, 2004)},
                                           FirstPaymentCase{"MidDecember", D(15, 12, 2003), D(1, 2, 2004)},
                                           FirstPaymentCase{"FirstOfMarch", D(1, 3, 2024), D(1, 4, 2024)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortBuffer, BuiltInInputsAndLocalDefaults)
{
    TbufFlexAmort b;
    EXPECT_EQ(b.Rec.PaymentPeriod.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.Compounding.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.Method.Selected(), "Normal");
    EXPECT_EQ(b.YearEnding, 12);
    EXPECT_TRUE(b.ForcePayment && b.OptimizePayments && b.RecalcAfterZeroPmt);
    // A new buffer holds every loan setting at 0.
    EXPECT_EQ(b.PointsPaidHow, 0);
    EXPECT_EQ(b.ShortPeriodCalc, 0);

    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.PaymentPeriod.ItemIndex, 5);
    EXPECT_EQ(b.Rec.Compounding.ItemIndex, 6);
    EXPECT_EQ(b.PointsPaidHow, 2);   // "With First"
    EXPECT_EQ(b.ShortPeriodCalc, 3); // "Simple 365"
    EXPECT_EQ(b.OddDaysPaidWhen, 1);
    EXPECT_EQ(b.OddDaysCalc, 2);
    EXPECT_EQ(b.ShortPeriodPaidHow, 1);
    EXPECT_EQ(b.RateBasis, 0);
}

// ------------------------------------------------------------------ calculation

struct SolveCase {
    const char* name;
    double amount;
    uint16_t periods;
    float rate;
    double payment;
    uint8_t unknown;
    double want;      // the solved input
    double tolerance; // of want
};

class AmortSolve : public AmortBuffer, public ::testing::WithParamInterface<SolveCase> {};

TEST_P(AmortSolve, TheUnknownGoesBackIntoTheInputs)
{
    const SolveCase& c = GetParam();
    TbufFlexAmort b;
    Mortgage(b);
    b.ForcePayment = false;
    b.OptimizePayments = false;
    b.Rec.Amount = c.amount;
    b.Rec.Periods = c.periods;
    b.Rec.Rate = c.rate;
    b.Rec.Payment = c.payment;
    b.Calculate();
    EXPECT_EQ(b.SolvedUnknown, c.unknown);
    const double got = c.unknown == 1   ? b.Rec.Amount
                       : c.unknown == 2 ? b.Rec.Periods
                       : c.unknown == 3 ? b.Rec.Rate
                                        : b.Rec.Payment;
    EXPECT_NEAR(got, c.want, c.tolerance);
    EXPECT_EQ(b.Lines.size(), 361u);
}

// LibreOffice Calc: PMT(0.065/12;360;-200000) = 1264.13604698593,
// PV(0.065/12;360;-1264.14) = 200000.625409596,
// NPER(0.065/12;-1264.14;200000) = 359.996531611499,
// RATE(360;-1264.14;200000)*12 = 6.50003005403638 %.
INSTANTIATE_TEST_SUITE_P(
    Amort, AmortSolve,
    ::testing::Values(SolveCase{"Payment", 200000, 360, 6.5f, 0, 4, 1264.14, 0.001},
                      SolveCase{"Amount", 0, 360, 6.5f, 1264.14, 1, 200000.63, 0.011},
                      SolveCase{"Periods", 200000, 0, 6.5f, 1264.14, 2, 360, 0},
                      SolveCase{"Rate", 200000, 360, 0, 1264.14, 3, 6.50003005403638, 0.0001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortBuffer, ScheduleLinesAgreeWithCalcsLoanFunctions)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    ASSERT_EQ(b.Lines.size(), 361u);
    const TFlexAmortRow& first = b.GetLine(1);
    // IPMT(0.065/12;1;360;-200000) = 1083.33333333333.
    EXPECT_NEAR(first.Interest, 1083.33, 0.001);
    // The payment rounded to cents less that interest: PPMT gives
    // 180.802713652594 for the unrounded payment.
    EXPECT_NEAR(first.Principal, 180.81, 0.001);
    // FV(0.065/12;1;-1264.14;200000) = -199819.193333333.
    EXPECT_NEAR(first.PrinBal, 199819.19, 0.001);
    // IPMT(0.065/12;2;360;-200000) = 1082.35398530105; the schedule's
    // balance carries the rounded payment.
    EXPECT_NEAR(b.GetLine(2).Interest, 1082.35, 0.011);
    // CUMIPMT(0.065/12;360;200000;1;12;0) = -12934.1816259112 and
    // CUMPRINC(...) = -2235.45093791997: the first year, within the cents
    // the rounded payment and interest move.
    EXPECT_NEAR(b.RunningInterestAt(12), 12934.18, 0.06);
    EXPECT_NEAR(b.RunningPrincipalAt(12), 2235.45, 0.06);
    EXPECT_NEAR(b.GetLine(360).PrinBal, 0.0, 0.005);
    EXPECT_EQ(b.LastPaymentNumber, 360);
    EXPECT_EQ(b.LastPaymentDate, D(1, 1, 2054));
    EXPECT_EQ(b.DaysToFirstPayment, 31);
}

TEST_F(AmortBuffer, SolvingThePaymentKeepsThePaymentFlagsSolvingTheAmountClearsThem)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    EXPECT_TRUE(b.GetLine(5).CalcPmt);

    TbufFlexAmort a;
    Mortgage(a, 1264.14);
    a.ForcePayment = false;
    a.Rec.Amount = 0;
    a.Calculate();
    for (const TFlexAmortRow& line : a.Lines)
        EXPECT_FALSE(line.CalcPmt);
}

TEST_F(AmortBuffer, ATypedPaymentSurvivesARateChangeInTheSchedule)
{
    TbufFlexAmort b;
    Mortgage(b, 1500);
    b.ForcePayment = false;
    b.Calculate();
    EXPECT_EQ(b.SolvedUnknown, 0);
    // The rate rises to 8 % from payment 100 on.
    for (size_t k = 100; k < b.Lines.size(); ++k)
        b.Lines[k].Rate = b.Lines[k].AccrualRt = 8;
    b.Lines[100].RateChng = true;
    b.Recalculate();
    EXPECT_DOUBLE_EQ(b.GetLine(150).Pmt, 1500);
    EXPECT_DOUBLE_EQ(b.Rec.Payment, 1500);
}

TEST_F(AmortBuffer, CanadianLoansAreMonthlyWithSemiannualCompounding)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Method.Select(1);
    b.Rec.PaymentPeriod.Select(2); // BiWeekly
    b.Rec.Compounding.Select(1);   // Daily
    b.OptimizePayments = false;
    b.Calculate();
    EXPECT_EQ(b.Rec.PaymentPeriod.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.Compounding.Selected(), "Semiannually");
    EXPECT_EQ(b.PaymentFrequency, 6);
    EXPECT_EQ(b.CompoundingCode, 9);
    // 6.5 % compounded twice a year: 1.0325^(1/6) - 1 a month; Calc
    // PMT(1.0325^(1/6)-1;360;-200000) = 1252.8048633194.
    EXPECT_NEAR(b.Rec.Payment, 1252.80, 0.001);
}

TEST_F(AmortBuffer, HalfMonthlyShowsThePaymentItsLinesPayAndKeepsTheMonthlyTerm)
{
    // Half the monthly payment every two weeks: the lines are biweekly at
    // half the payment as solved, 1,264.1363 / 2 = 632.0682 -> 632.07, and
    // the payment field shows that payment; the term stays the monthly 360.
    TbufFlexAmort b;
    Mortgage(b);
    b.Acceleration = 1;
    b.OptimizePayments = false;
    b.Calculate();
    EXPECT_NEAR(b.Rec.Payment, 632.07, 0.001);
    EXPECT_EQ(b.Rec.Periods, 360);
    EXPECT_NEAR(b.GetLine(2).Pmt, 632.07, 0.001);
    EXPECT_EQ(b.GetLine(2).PmtFreq, 3);
    // 26 half payments a year pay the loan off years early.
    EXPECT_LT(b.LastPaymentNumber, 720);
    const int32_t last = b.LastPaymentNumber;
    b.Recalculate();
    EXPECT_EQ(b.LastPaymentNumber, last);
    EXPECT_NEAR(b.GetLine(2).Pmt, 632.07, 0.001);
}

TEST_F(AmortBuffer, NoInterestTakesTheRateAsZero)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Method.Select(4);
    b.Calculate();
    EXPECT_EQ(b.Rec.Rate, 0.0f);
    EXPECT_EQ(b.TotalInterest.Raw(), 0);
}

TEST_F(AmortBuffer, InterestOnlyRefusesATypedPaymentUnlessPaymentsAreForced)
{
    TbufFlexAmort b;
    Mortgage(b, 100);
    b.Rec.Method.Select(3);
    b.ForcePayment = false;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 222);
    b.Rec.Payment = 0.001;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 0);
    // The payment it solved is no entry of the user's: calculating again
    // solves it again.
    EXPECT_NEAR(b.Rec.Payment, 1083.33, 0.01);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 0);
    EXPECT_EQ(CodeOf([&] { b.Recalculate(); }), 0);
    b.Rec.Payment = 100;
    b.ForcePayment = true;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 0);
}

TEST_F(AmortBuffer, OptimisationReachesTheEngineOnlyForLevelPayments)
{
    // The engine refuses to optimise a fixed-principal loan (228); the
    // buffer keeps the option for the loans that have a level payment.
    TbufFlexAmort b;
    Mortgage(b);
    b.OptimizePayments = true;
    b.Rec.Method.Select(2);
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 0);
    EXPECT_TRUE(b.OptimizePayments);
}

TEST_F(AmortBuffer, UnknownMethodAndHalfMonthlyWithoutMonthlyPaymentsAreRefused)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Method.ItemIndex = 6;
    EXPECT_EQ(CodeOf([&] { b.Calculate(); }), 215);
    b.Rec.Method.Select(0);
    b.Calculate();
    b.Acceleration = 1;
    b.Rec.PaymentPeriod.Select(2);
    const size_t lines = b.Lines.size();
    EXPECT_EQ(CodeOf([&] { b.Recalculate(); }), 216);
    EXPECT_EQ(b.Lines.size(), lines);
    EXPECT_EQ(CodeOf([&] { b.GetLine(static_cast<int32_t>(lines)); }), 219);
}

struct BalloonCase {
    const char* name;
    int64_t raw; // balloon amount x 10000
    bool kept;
};

class AmortBalloon : public AmortBuffer, public ::testing::WithParamInterface<BalloonCase> {};

TEST_P(AmortBalloon, FinalFiguresAreKeptFromOneCent)
{
    // The payment given, the balloon amount fixes when the loan ends.
    TbufFlexAmort b;
    Mortgage(b, 1500);
    b.ForcePayment = false;
    b.BalloonPeriod = 0;
    b.BalloonAmount = Currency::FromRaw(GetParam().raw);
    b.FinalPayment = Currency::FromRaw(1); // a value from before
    b.Calculate();
    if (GetParam().kept) {
        EXPECT_GT(b.FinalPayment.Raw(), 0);
        EXPECT_EQ(b.FinalPayment.Raw(), b.LastPayment.Raw());
    } else {
        EXPECT_EQ(b.FinalPayment.Raw(), 0);
        EXPECT_EQ(b.FinalInterest.Raw(), 0);
        EXPECT_EQ(b.FinalPrincipal.Raw(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Amort, AmortBalloon,
                         ::testing::Values(BalloonCase{"BelowACent", 90, false}, BalloonCase{"ACent", 100, true},
                                           BalloonCase{"None", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortBuffer, BaseLinesKeepTheLevelPaymentWithoutExtraPayments)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    for (size_t k = 1; k <= 12; ++k)
        b.Lines[k].ExtraPmt = 1000;
    b.Recalculate();
    const int32_t last = b.LastPaymentNumber;
    const double interest = b.TotalInterest.ToDouble();
    EXPECT_LT(last, 360);
    b.BuildBaseLines();
    EXPECT_EQ(b.BaseLines.size(), 361u);
    EXPECT_EQ(b.BaseLines[5].ExtraPmt, 0);
    EXPECT_GT(b.BaseRunningInterestAt(360), interest);
    // The shown schedule's figures and unknown are untouched.
    EXPECT_EQ(b.LastPaymentNumber, last);
    EXPECT_EQ(b.TotalInterest.ToDouble(), interest);
    EXPECT_EQ(b.SolvedUnknown, TbufFlexAmort::suPayment);
    EXPECT_NEAR(b.Rec.Payment, 1264.14, 0.001);
}

// ------------------------------------------------------------------ fiscal years

struct TabsCase {
    const char* name;
    TStDate origination, first;
    int32_t yearEnding;
    const char* firstTab;
    int firstStartYear;
};

class AmortYearTabs : public AmortBuffer, public ::testing::WithParamInterface<TabsCase> {};

TEST_P(AmortYearTabs, TabsFollowTheOriginationDate)
{
    const TabsCase& c = GetParam();
    TbufFlexAmort b;
    b.Rec.Amount = 10000;
    b.Rec.Periods = 36;
    b.Rec.Rate = 6;
    b.Rec.OriginationDate = c.origination;
    b.Rec.FirstPaymentDate = c.first;
    b.YearEnding = c.yearEnding;
    b.Calculate();
    const std::vector<TYearTab> tabs = b.YearTabs();
    ASSERT_FALSE(tabs.empty());
    EXPECT_EQ(tabs.front().Text, c.firstTab);
    EXPECT_EQ(tabs.front().StartYear, c.firstStartYear);
}

INSTANTIATE_TEST_SUITE_P(
    Amort, AmortYearTabs,
    ::testing::Values(TabsCase{"DecemberEnd", D(15, 3, 2004), D(15, 4, 2004), 12, "04", 2004},
                      TabsCase{"JuneEndBeforeJuly", D(15, 3, 2004), D(15, 4, 2004), 6, "04", 2003},
                      TabsCase{"JuneEndAfterJuly", D(15, 8, 2004), D(15, 9, 2004), 6, "05", 2004}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortBuffer, FiscalYearsWithAJuneYearEndAndAnnualPayments)
{
    // 10,000.00 at 8 % in five annual payments from 15 March 2005: Calc
    // PMT(0.08;5;-10000) = 2504.56454566837; the first year's interest is
    // 8 % of 10,000.00.
    TbufFlexAmort b;
    b.Rec.Amount = 10000;
    b.Rec.Periods = 5;
    b.Rec.Rate = 8;
    b.Rec.OriginationDate = D(15, 3, 2004);
    b.Rec.FirstPaymentDate = D(15, 3, 2005);
    b.Rec.PaymentPeriod.Select(9);
    b.Rec.Compounding.Select(10);
    b.OptimizePayments = false;
    b.YearEnding = 6;
    b.Calculate();
    ASSERT_EQ(b.Lines.size(), 6u);
    const std::vector<TYearTab> tabs = b.YearTabs();
    ASSERT_EQ(tabs.size(), 6u); // fiscal years ending June 2004 .. June 2009
    EXPECT_EQ(tabs[1].Text, "05");
    EXPECT_EQ(tabs[1].StartYear, 2004);

    // July 2004 - June 2005 holds the payment of March 2005 only.
    b.CalcYearTotals(b.FirstFiscalMonth(), tabs[1].StartYear);
    EXPECT_EQ(b.YearFirstPeriod, 1);
    EXPECT_EQ(b.YearLastPeriod, 1);
    EXPECT_NEAR(b.YearPayments.ToDouble(), 2504.56, 0.001);
    EXPECT_NEAR(b.YearInterest.ToDouble(), 800.00, 0.001);
    EXPECT_NEAR(b.YearPrincipal.ToDouble(), 1704.56, 0.001);
    EXPECT_NEAR(b.YearRunningPayments.ToDouble(), 2504.56, 0.001);

    // The first fiscal year holds the origination line alone.
    b.CalcYearTotals(b.FirstFiscalMonth(), tabs[0].StartYear);
    EXPECT_EQ(b.YearFirstPeriod, 0);
    EXPECT_EQ(b.YearLastPeriod, 0);
    EXPECT_EQ(b.YearPayments.Raw(), 0);

    // The last ends at the last line.
    b.CalcYearTotals(b.FirstFiscalMonth(), tabs[5].StartYear);
    EXPECT_EQ(b.YearFirstPeriod, 5);
    EXPECT_EQ(b.YearLastPeriod, 5);
    EXPECT_NEAR(b.YearRunningPayments.ToDouble(), b.TotalPayments.ToDouble(), 0.001);
}

// The totals under the grid add up: each year's payments are what was paid,
// extra payments included, so payments = principal + interest, and the
// running payments are the statement's paid. 10,000.00 at 6 % over 36
// months from 1 February 2024 (304.22 a month), 1,000.00 extra with 5/01
// (June 2024); row by row in Python decimal, each month's interest the
// balance x 0.005 to the cent, 33 payments:
struct PaidInAYear {
    int year;
    double payments, principal, interest, runningPayments;
};

class AmortTotalsWithAnExtraPayment : public AmortBuffer, public ::testing::WithParamInterface<PaidInAYear> {};

TEST_P(AmortTotalsWithAnExtraPayment, PaymentsAreWhatWasPaid)
{
    const PaidInAYear& y = GetParam();
    TbufFlexAmort b;
    b.Rec.Amount = 10000;
    b.Rec.Periods = 36;
    b.Rec.Rate = 6;
    b.Rec.OriginationDate = D(1, 1, 2024);
    b.Rec.FirstPaymentDate = D(1, 2, 2024);
    b.LastPeriodAdjust = 1;
    b.OptimizePayments = false;
    b.Calculate();
    b.Lines[5].ExtraPmt = 1000;
    b.Recalculate();
    ASSERT_EQ(b.LastPaymentNumber, 33);
    if (y.year == 0) {
        // All years: 10,000.00 lent and 793.01 of interest.
        EXPECT_EQ(b.TotalPaid().Raw(), Currency::FromDouble(y.payments).Raw());
        EXPECT_EQ(b.TotalPaid().Raw(), (b.TotalPrincipal + b.TotalInterest).Raw());
        EXPECT_EQ(b.TotalPrincipal.Raw(), Currency::FromDouble(y.principal).Raw());
        EXPECT_EQ(b.TotalInterest.Raw(), Currency::FromDouble(y.interest).Raw());
        return;
    }
    b.CalcYearTotals(1, y.year);
    EXPECT_EQ(b.YearPayments.Raw(), Currency::FromDouble(y.payments).Raw());
    EXPECT_EQ(b.YearPrincipal.Raw(), Currency::FromDouble(y.principal).Raw());
    EXPECT_EQ(b.YearInterest.Raw(), Currency::FromDouble(y.interest).Raw());
    EXPECT_EQ(b.YearRunningPayments.Raw(), Currency::FromDouble(y.runningPayments).Raw());
    EXPECT_EQ(b.YearRunningPayments.Raw(), (b.YearRunningPrincipal + b.YearRunningInterest).Raw());
}

INSTANTIATE_TEST_SUITE_P(ByHand, AmortTotalsWithAnExtraPayment,
                         ::testing::Values(PaidInAYear{2024, 4346.42, 3897.76, 448.66, 4346.42},
                                           PaidInAYear{2025, 3650.64, 3376.33, 274.31, 7997.06},
                                           PaidInAYear{2026, 2795.95, 2725.91, 70.04, 10793.01},
                                           PaidInAYear{0, 10793.01, 10000.00, 793.01, 10793.01}),
                         [](const auto& info) {
                             return info.param.year == 0 ? std::string("AllYears")
                                                         : "Year" + std::to_string(info.param.year);
                         });

TEST_F(AmortBuffer, CalendarYearStartsAtTheOriginationLine)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    b.CalcYearTotals(1, 2024);
    EXPECT_EQ(b.YearFirstPeriod, 0);
    EXPECT_EQ(b.YearLastPeriod, 11); // 1 February .. 1 December
    EXPECT_NEAR(b.YearPayments.ToDouble(), 11 * 1264.14, 0.001);
    b.CalcYearTotals(1, 2025);
    EXPECT_EQ(b.YearFirstPeriod, 12);
    EXPECT_EQ(b.YearLastPeriod, 23);
    b.SelectAllYears();
    EXPECT_EQ(b.YearFirstPeriod, 0);
    EXPECT_EQ(b.YearLastPeriod, 360);
}

// ------------------------------------------------------------------ queries

TEST_F(AmortBuffer, BalanceAndPayoffByDate)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    TStDate date = D(1, 2, 2024);
    int32_t period = -1;
    EXPECT_NEAR(b.BalanceAtDate(date, period), 199819.19, 0.001);
    EXPECT_EQ(period, 1);
    date = D(1, 1, 2024);
    EXPECT_EQ(CodeOf([&] { b.BalanceAtDate(date, period); }), 227);
    date = D(31, 12, 2023);
    EXPECT_EQ(CodeOf([&] { b.BalanceAtDate(date, period); }), 226);
    date = D(1, 1, 2060);
    EXPECT_NEAR(b.BalanceAtDate(date, period), b.GetLine(360).PrinBal, 1e-9);
    EXPECT_EQ(date, D(1, 1, 2054));

    // Half a period after the first payment (15 of 30 days): the balance
    // grows by (1 + 0.065/12)^0.5 - 1, rounded to cents: Calc
    // 199819.19*((1+0.065/12)^0.5-1) = 540.446107190557.
    EXPECT_NEAR(b.PayoffAtDate(D(16, 2, 2024), period), 199819.19 + 540.45, 0.001);
    EXPECT_EQ(period, 1);

    TStDate on;
    EXPECT_NEAR(b.BalanceAtPeriod(12, on), b.GetLine(12).PrinBal, 1e-9);
    EXPECT_EQ(on, D(1, 1, 2025));
    EXPECT_EQ(CodeOf([&] { b.BalanceAtPeriod(361, on); }), 214);
    EXPECT_EQ(CodeOf([&] { b.RunningPaymentsAt(-1); }), 214);
    b.Lines[7].TransNo = 8;
    EXPECT_EQ(CodeOf([&] { b.RunningPaymentsAt(7); }), 225);
}

TEST_F(AmortBuffer, ExtraPaymentsGrowToTheirFutureValue)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    for (size_t k = 1; k <= 12; ++k)
        b.Lines[k].ExtraPmt = 100;
    b.Recalculate();
    EXPECT_DOUBLE_EQ(b.RunningExtraPaymentsAt(12), 1200);
    // Calc FV(0.005;12;-100) = 1233.55623728997 (6 % a year, monthly).
    EXPECT_NEAR(b.ExtraPaymentsFutureValue(12, 6), 1233.56, 0.02);
    // At no interest: what was paid.
    EXPECT_DOUBLE_EQ(b.ExtraPaymentsFutureValue(12, 0), 1200);
}

// The extra payments grow over the schedule's own dates. A series on the
// 30th from 30 March 2025 (made 28 February): line 11 is 30 January 2026,
// line 12 28 February, line 13 30 March. 100.00 extra on lines 11 and 12,
// grown to line 13 at 6 % simple interest by actual days over 365: 100 x
// 0.06 x 29 / 365 = 0.48 (30 Jan to 28 Feb) and 200 x 0.06 x 30 / 365 =
// 0.99 (28 Feb to 30 Mar): 200.00 + 1.47 = 201.47 (hand calculation, each
// period's interest rounded to cents). Stepped afresh from 28 February 2025
// the series ran on the 28th (31 and 28 days): 0.51 + 0.92, 201.43.
TEST_F(AmortBuffer, ExtraPaymentsGrowOverTheSchedulesDates)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.OriginationDate = D(28, 2, 2025);
    b.Rec.FirstPaymentDate = D(30, 3, 2025);
    b.Rec.Compounding.Select(11); // simple
    b.RateBasis = 4;              // Actual/365
    b.Calculate();
    ASSERT_EQ(b.Lines[11].TransDate, D(30, 1, 2026));
    ASSERT_EQ(b.Lines[12].TransDate, D(28, 2, 2026));
    ASSERT_EQ(b.Lines[13].TransDate, D(30, 3, 2026));
    b.Lines[11].ExtraPmt = 100;
    b.Lines[12].ExtraPmt = 100;
    b.Recalculate();
    EXPECT_NEAR(b.ExtraPaymentsFutureValue(13, 6), 201.47, 1e-9);
}

TEST_F(AmortBuffer, PresentValueDiscountsTheLinesThatRemain)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.Calculate();
    // Calc PV(0.065/12;348;-1264.14) = 197765.167481313, with the last
    // payment's adjustment discounted over the 348 periods.
    const double adjustment = (b.GetLine(360).Pmt - 1264.14) * std::pow(1 + 0.065 / 12, -348);
    EXPECT_NEAR(b.RemainingPaymentsPresentValue(12, 6.5), 197765.167481313 + adjustment, 0.005);
    // At 0 % the payments left, summed.
    EXPECT_NEAR(b.RemainingPaymentsPresentValue(12, 0), b.TotalPayments.ToDouble() - b.RunningPaymentsAt(12), 1e-6);
    EXPECT_DOUBLE_EQ(b.RemainingPaymentsPresentValue(360, 6.5), 0);
}

// ------------------------------------------------------------------ case file

TEST_F(AmortBuffer, CaseFileRoundTripsByteForByte)
{
    DefaultAccount().FirstName = "Ada";
    DefaultAccount().LastName = "Lovelace";
    TbufFlexAmort b;
    Mortgage(b);
    b.RateBasis = 1;
    b.PointsPaidHow = 1;
    b.Rec.Points = 1.5f;
    b.OptimizePayments = false;
    b.Calculate();
    b.LoanRecord().Collateral = "House";
    const std::string path = Path("loan.amo");
    b.SaveToFile(path);
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    // 752 + 331 + 400 + 361 x 344.
    ASSERT_EQ(bytes.size(), 125667u);
    // The header: "Amt", 1, 0, the rest zero.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "Amt");
    for (size_t i = 4; i < 17; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 0);
    for (size_t i = 19; i < 752; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // Force payment, recalc after zero, optimise as 1/0 bytes.
    EXPECT_EQ(bytes[1083 + 144], 1);
    EXPECT_EQ(bytes[1083 + 145], 1);
    EXPECT_EQ(bytes[1083 + 146], 0);

    DefaultAccount() = TAmortAccountRec{};
    TbufFlexAmort c;
    c.LoadFromFile(path);
    EXPECT_EQ(DefaultAccount().FirstName, "Ada");
    EXPECT_EQ(c.Lines.size(), 361u);
    EXPECT_EQ(c.RateBasis, 1);
    EXPECT_FALSE(c.OptimizePayments);
    EXPECT_TRUE(c.ForcePayment);
    EXPECT_NEAR(c.Rec.Payment, b.Rec.Payment, 0);
    EXPECT_EQ(c.LoanRecord().Collateral, "House");
    EXPECT_EQ(c.FileBytes(), bytes);
}

// Pins the .amo layout: a loan with every stored field set to a value of its
// own (the contact, the loan's terms, settings, options and figures, its
// collateral texts and reserved bytes, a line with the fields a schedule
// never fills) is written byte for byte as the committed file, made by this
// program's writer when the layout was settled; reading that file back and
// writing it again gives the same bytes.
void EveryField(TbufFlexAmort& b)
{
    TAmortAccountRec& a = DefaultAccount();
    a.AccountNumber = "LOVADA001";
    a.FirstName = "Ada";
    a.MiddleInitial = "K";
    a.LastName = "Lovelace";
    a.Business = "Analytical Engines Ltd";
    a.Address1 = "12 St James's Square";
    a.Address2 = "Second floor";
    a.City = "London";
    a.Zip = "SW1Y 4JH";
    a.Country = "United Kingdom";
    a.Phone1 = "020-7946-001";
    a.Phone2 = "020-7946-099";
    a.Extension = "42";
    a.State = "LN";

    b.Rec.Amount = 15000;
    b.Rec.Periods = 12;
    b.Rec.Rate = 7.25f;
    b.Rec.Payment = 0;
    b.Rec.OriginationDate = D(17, 3, 2025);
    b.Rec.FirstPaymentDate = D(1, 5, 2025);
    b.Rec.Points = 1.5f;
    b.RateBasis = 1;
    b.Acceleration = 2;
    b.PointsPaidHow = 3;
    b.TwiceMonthlyRule = 3;
    b.WeekendAdjust = 1;
    b.LastPeriodAdjust = 2;
    b.USRule = true;
    b.LastDayOfMonth = 1;
    b.OddDaysPaidWhen = 2;
    b.OddDaysCalc = 3;
    b.ShortPeriodPaidHow = 2;
    b.ShortPeriodCalc = 3;
    b.ForcePayment = true;
    b.RecalcAfterZeroPmt = false;
    b.OptimizePayments = true;
    b.OneTimeFees = Currency::FromDouble(275.5);
    b.BalloonPeriod = 10;
    b.BalloonAmount = Currency::FromDouble(2500.75);
    b.Calculate();
    // A balloon loan has no interest-only periods; the file keeps the field
    // whatever it holds.
    b.InterestOnlyPeriods = 2;

    TAmortLoanRec& r = b.LoanRecord();
    r.LoanNumber = "42";
    r.IPYR = 12;
    r.Collateral = "Terraced house";
    r.BlockNumber = "B12";
    r.LotNumber = "L7";
    r.PropertyAddress = "4 Marylebone Road";
    r.PropertyCity = "London";
    r.PropertyState = "LN";
    r.PropertyZip = "NW1 5LR";
    r.PropertyCountry = "United Kingdom";
    r.OtherCollateral = "Difference engine drawings";
    r.Reserved10 = {1, 2, 3, 4, 5, 6};
    r.Reserved26 = {7, 8};
    r.Reserved50 = {9, 10};
    r.Reserved70 = {11, 12};
    r.Reserved100 = {13, 14, 15, 16};
    r.Reserved379 = {17, 18, 19, 20, 21};
    r.Reserved396 = {22, 23, 24, 25};

    TFlexAmortRow& l = b.Lines.at(3);
    l.DaysLate = 3;
    l.MinPmtDue = 1290.5;
    l.Escrow = 125.4;
    l.LatePenal = 25;
    l.CalcLatePn = true;
    l.Other = 12.75;
    l.EscrowBal = 376.2;
    l.PenBal = 25;
    l.Actual = 1;
    l.TransFlag = 7;
    l.UserID = "ADA";
    l.ClientRef = "REF-7";
    l.Comment = "paid by cheque";
}

TEST_F(AmortBuffer, EveryFieldIsWrittenAsTheFixedLayout)
{
    const std::string fixture = std::string(KELRO_SOURCE_DIR) + "/tests/amortization/fixtures/amort_every_field.amo";
    const std::vector<uint8_t> expected = ReadWholeFile(fixture);
    TbufFlexAmort b;
    EveryField(b);
    ASSERT_EQ(expected.size(), AmoLinesOffset + b.Lines.size() * TFlexAmortRow::Size);
    b.SaveToFile(Path("every.amo"));
    EXPECT_EQ(ReadWholeFile(Path("every.amo")), expected);

    DefaultAccount() = TAmortAccountRec{};
    TbufFlexAmort c;
    c.LoadFromFile(fixture);
    EXPECT_EQ(DefaultAccount().Business, "Analytical Engines Ltd");
    EXPECT_EQ(c.LoanRecord().OtherCollateral, "Difference engine drawings");
    EXPECT_EQ(c.Lines.at(3).Comment.str(), "paid by cheque");
    EXPECT_EQ(c.FileBytes(), expected);
}

TEST_F(AmortBuffer, CaseFileWithoutLinesLoadsAnEmptySchedule)
{
    TbufFlexAmort b;
    Mortgage(b);
    b.SaveToFile(Path("empty.amo"));
    EXPECT_EQ(ReadWholeFile(Path("empty.amo")).size(), 1483u);
    TbufFlexAmort c;
    Mortgage(c);
    c.Rec.Amount = 1000;
    c.Calculate();
    c.LoadFromFile(Path("empty.amo"));
    EXPECT_FALSE(c.HasSchedule());
    EXPECT_EQ(c.Rec.Amount, 200000);
}

// A loan taken from the database solved nothing in this window: the marker
// of the field the last Calc solved must not stay beside the loaded loan's.
TEST_F(AmortBuffer, ALoanTakenFromItsRecordSolvedNothingHere)
{
    TbufFlexAmort saved;
    Mortgage(saved, 1300);
    saved.ForcePayment = false; // the typed payment is the loan's
    saved.Calculate();
    ASSERT_EQ(saved.SolvedUnknown, TbufFlexAmort::suNone);
    saved.PrepareLoanRecord();

    TbufFlexAmort b;
    Mortgage(b);
    b.Rec.Amount = 1000;
    b.Calculate();
    ASSERT_EQ(b.SolvedUnknown, TbufFlexAmort::suPayment);
    b.LoanRecord() = saved.LoanRecord();
    ASSERT_TRUE(b.UnpackLoanRecord());
    EXPECT_EQ(b.Rec.Amount, 200000);
    EXPECT_EQ(b.Rec.Payment, 1300);
    EXPECT_EQ(b.SolvedUnknown, TbufFlexAmort::suNone);
}

struct HostileCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class AmortHostileFiles : public AmortBuffer, public ::testing::WithParamInterface<HostileCase> {};

void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

TEST_P(AmortHostileFiles, AreRefusedAndChangeNothing)
{
    DefaultAccount().FirstName = "Grace";
    TbufFlexAmort good;
    Mortgage(good);
    good.Rec.Periods = 12;
    good.Calculate();
    std::vector<uint8_t> bytes = good.FileBytes();
    GetParam().spoil(bytes);
    {
        std::ofstream out(Path("bad.amo"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    DefaultAccount().FirstName = "Kept";
    TbufFlexAmort b;
    b.Rec.Amount = 1234;
    b.Rec.Periods = 24;
    b.Rec.Rate = 5;
    b.Calculate();
    const size_t lines = b.Lines.size();
    EXPECT_EQ(CodeOf([&] { b.LoadFromFile(Path("bad.amo")); }), 412);
    EXPECT_EQ(b.Rec.Amount, 1234);
    EXPECT_EQ(b.Lines.size(), lines);
    EXPECT_EQ(DefaultAccount().FirstName, "Kept");
    EXPECT_FALSE(b.HasLoanRecord());
}

constexpr size_t kLoan = 1083;
constexpr size_t kLines = 1483;

INSTANTIATE_TEST_SUITE_P(
    Amort, AmortHostileFiles,
    ::testing::Values(
        HostileCase{"Empty", [](auto& b) { b.clear(); }},
        HostileCase{"HeaderOnly", [](auto& b) { b.resize(752); }},
        HostileCase{"UpperCaseSignature", [](auto& b) { b[2] = 'M'; b[3] = 'T'; }},
        HostileCase{"Version11", [](auto& b) { b[18] = 1; }},
        HostileCase{"OneByteMore", [](auto& b) { b.push_back(0); }},
        HostileCase{"LastLineCut", [](auto& b) { b.resize(b.size() - 100); }},
        HostileCase{"MoreLinesThanTheFileHolds", [](auto& b) { PutI32(b, kLoan + 392, 20); }},
        HostileCase{"NegativeLineCount", [](auto& b) { PutI32(b, kLoan + 392, -1); }},
        HostileCase{"HugeLineCount", [](auto& b) { PutI32(b, kLoan + 392, 0x7FFFFFFF); }},
        HostileCase{"PaymentPeriodZero", [](auto& b) { b[kLoan + 48] = 0; }},
        HostileCase{"PaymentPeriodEleven", [](auto& b) { b[kLoan + 48] = 11; }},
        HostileCase{"CompoundingTwelve", [](auto& b) { b[kLoan + 49] = 12; }},
        HostileCase{"MethodSix", [](auto& b) { b[kLoan + 56] = 6; }},
        HostileCase{"RateBasisSix", [](auto& b) { b[kLoan + 57] = 6; }},
        HostileCase{"TwiceMonthlyRule13", [](auto& b) { b[kLoan + 61] = 13; }},
        HostileCase{"InvalidOriginationDate", [](auto& b) { PutI32(b, kLoan + 40, -5); }},
        HostileCase{"AmountNotANumber", [](auto& b) { for (int k = 0; k < 8; ++k) b[kLoan + 16 + k] = 0xFF; }},
        HostileCase{"LinePaymentNotANumber",
                    [](auto& b) { for (int k = 0; k < 8; ++k) b[kLines + 344 + 40 + k] = 0xFF; }},
        HostileCase{"LineDateInvalid", [](auto& b) { PutI32(b, kLines + 344 + 4, 0x7FFFFFFF); }},
        HostileCase{"LineFrequencyZero", [](auto& b) { b[kLines + 344 + 280] = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ registry

TEST_F(AmortBuffer, LastCalculationComesBackWithoutItsDates)
{
    TbufFlexAmort b;
    Mortgage(b, 1300);
    b.Rec.Points = 2;
    b.Rec.Method.Select(2);
    b.YearEnding = 6;
    b.ForcePayment = false;
    b.RateBasis = 4;
    b.Acceleration = 2;
    b.ShortPeriodCalc = 3;
    b.USRule = true;
    b.InterestOnlyPeriods = 3;
    b.OneTimeFees = Currency::FromDouble(500);
    b.BalloonPeriod = 60;
    b.BalloonAmount = Currency::FromDouble(50000.25);
    b.SaveLast();

    TbufFlexAmort c;
    c.LoadLast();
    EXPECT_EQ(c.Rec.Amount, 200000);
    EXPECT_EQ(c.Rec.Periods, 360);
    EXPECT_FLOAT_EQ(c.Rec.Rate, 6.5f);
    EXPECT_EQ(c.Rec.Payment, 1300);
    EXPECT_FLOAT_EQ(c.Rec.Points, 2);
    EXPECT_EQ(c.Rec.Method.ItemIndex, 2);
    EXPECT_EQ(c.YearEnding, 6);
    EXPECT_FALSE(c.ForcePayment);
    EXPECT_EQ(c.RateBasis, 4);
    EXPECT_EQ(c.Acceleration, 2);
    EXPECT_EQ(c.ShortPeriodCalc, 3);
    EXPECT_TRUE(c.USRule);
    EXPECT_EQ(c.InterestOnlyPeriods, 3);
    EXPECT_EQ(c.OneTimeFees.Raw(), 5000000);
    EXPECT_EQ(c.BalloonPeriod, 60);
    EXPECT_EQ(c.BalloonAmount.Raw(), 500002500);
    // Written, never read back: the window starts from today.
    EXPECT_EQ(c.Rec.OriginationDate, D(15, 3, 2024));
    EXPECT_EQ(c.Rec.FirstPaymentDate, D(1, 5, 2024));
}

TEST_F(AmortBuffer, AbsentOrDamagedRegistryValuesTakeTheirDefaults)
{
    TbufFlexAmort b;
    b.LoadLast();
    EXPECT_TRUE(b.ForcePayment);
    EXPECT_FALSE(b.OptimizePayments);
    EXPECT_FALSE(b.RecalcAfterZeroPmt);
    EXPECT_TRUE(b.QuickSaveLoad);
    EXPECT_EQ(b.PointsPaidHow, 1);
    EXPECT_EQ(b.LastPeriodAdjust, 1);
    EXPECT_EQ(b.LastDayOfMonth, 1);
    EXPECT_EQ(b.OddDaysPaidWhen, 1);
    EXPECT_EQ(b.OddDaysCalc, 2);
    EXPECT_EQ(b.ShortPeriodPaidHow, 1);
    EXPECT_EQ(b.ShortPeriodCalc, 2);
    EXPECT_EQ(b.YearEnding, 12);
    EXPECT_EQ(b.Rec.PaymentPeriod.ItemIndex, 5);

    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(QString::fromStdString(b.CalculatorKey()));
    s.WriteInteger("Rate Basis?:", 9);
    s.WriteInteger("Year Ending", 13);
    s.WriteInteger("Payme&nt Period?:", 10);
    s.WriteFloat("Final Balloon Amount :", 1e300);
    b.BalloonAmount = Currency::FromDouble(7);
    b.LoadLast();
    EXPECT_EQ(b.RateBasis, 0);
    EXPECT_EQ(b.YearEnding, 12);
    EXPECT_EQ(b.Rec.PaymentPeriod.ItemIndex, 5);
    EXPECT_EQ(b.BalloonAmount.Raw(), 70000);
}

TEST_F(AmortBuffer, OptionsRoundTripUnderTheirDefaultNames)
{
    TbufFlexAmort b;
    b.Opt.DefaultRate = 7.25f;
    b.Opt.DefaultPoints = 1.5f;
    b.Opt.DefaultPaymentPeriod.Select(2);
    b.Opt.DefaultShortCalc.Select(0);
    b.Opt.DefaultMethod.Select(5);
    b.Open.rbLastCalc = false;
    b.Open.rbDefaults = true;
    b.Open.rbLocal = true;
    b.Open.rbPublisher = false;
    b.WriteOptions();
    TStRegIniEx& s = SettingsStore();
    s.SetCurSubKey(QString::fromStdString(b.CalculatorKey()));
    EXPECT_DOUBLE_EQ(s.ReadFloat("DefaultAnnual &Rate? (%):", 0), 7.25);
    EXPECT_EQ(s.ReadInteger("DefaultAmorti&zing Method?:", 0), 5);

    TbufFlexAmort c;
    c.ReadOptions();
    EXPECT_FLOAT_EQ(c.Opt.DefaultRate, 7.25f);
    EXPECT_FLOAT_EQ(c.Opt.DefaultPoints, 1.5f);
    EXPECT_EQ(c.Opt.DefaultPaymentPeriod.ItemIndex, 2);
    EXPECT_EQ(c.Opt.DefaultShortCalc.ItemIndex, 0);
    EXPECT_EQ(c.Opt.DefaultMethod.ItemIndex, 5);
    EXPECT_TRUE(c.Open.rbLocal && c.Open.rbDefaults);
    EXPECT_FALSE(c.Open.rbLastCalc || c.Open.rbPublisher);
    c.ApplyLocalDefaults();
    EXPECT_EQ(c.ShortPeriodCalc, 1);
    EXPECT_EQ(c.Rec.Method.ItemIndex, 5);
}

} // namespace
} // namespace kelro
