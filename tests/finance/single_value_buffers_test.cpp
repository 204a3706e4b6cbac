// The buffers of the five single-value finance calculators, without windows:
// calculation, the engine errors they end with, days and dates in step.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "engine/core/finance_errors.h"
#include "engine/dates/clock.h"
#include "finance/equrate_buffer.h"
#include "finance/int_rate_buffer.h"
#include "finance/interest_buffer.h"
#include "finance/pmt_req_buffer.h"
#include "finance/pv_buffer.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

const TStDate kToday = DMYtoStDate(14, 12, 2026, 0);

class BufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return kToday; });
    }
    void TearDown() override
    {
        SetTodayProvider({});
        store_.reset();
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
};

int FinanceCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EFinanceException& e) {
        return e.Code();
    }
    return 0;
}

// ---- compound and simple interest ---------------------------------------------

struct InterestCase {
    const char* name;
    double amount;
    int32_t days;
    float rate;
    int compounding; // item index = code
    int basis;       // 0 "Actual/360", 1 "Actual/365"
    double fv, interest;
    double apy, daily; // percent
};

class InterestCalc : public BufferTest, public ::testing::WithParamInterface<InterestCase> {};

TEST_P(InterestCalc, GivesFutureValueInterestYieldAndDailyRate)
{
    const InterestCase& c = GetParam();
    TbufInterest b;
    b.Rec.oedPV = c.amount;
    b.Rec.oedNumDays = c.days;
    b.Rec.oedRate = c.rate;
    b.Rec.cbxCmpPYR.Select(c.compounding);
    b.Rec.cbxRateBasis.Select(c.basis);
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedFV, c.fv, 0.005);
    EXPECT_NEAR(b.Rec.oedInterest, c.interest, 0.005);
    EXPECT_NEAR(b.Rec.oedAPY, c.apy, 1e-4);
    EXPECT_NEAR(b.Rec.oedDailyRate, c.daily, 1e-6);
}

// Expected values by hand from the closed formulas (checked with Python):
//   working rate r' = 365 x ((1 + r/m)^(m/365) - 1); FV = PV x (1 + r'/Y)^n;
//   APY = ((FV / PV)^(365/n) - 1) x 100; daily rate = ((1 + r/m)^m - 1) / Y x 100.
// LibreOffice Calc: FV(0.06/12;12;0;-10000) = 10616.78, EFFECT(0.06;12) = 6.16778 %.
INSTANTIATE_TEST_SUITE_P(
    Interest, InterestCalc,
    ::testing::Values(
        // 10000 x 1.005^12 = 10616.78; daily 6.16778 / 365 = 0.016898.
        InterestCase{"MonthlyActual365", 10000, 365, 6, 6, 1, 10616.78, 616.78, 6.1678, 0.016898},
        // 10000 x (1 + r'/360)^365 = 10625.61; daily 6.16778 / 360 = 0.017133.
        InterestCase{"MonthlyActual360", 10000, 365, 6, 6, 0, 10625.61, 625.61, 6.2561, 0.017133},
        // Simple: 10000 x (1 + 180 x 0.06/360) = 10300; APY 1.03^(365/180) - 1 = 6.1771 %;
        // daily rate = 6 / 360 unconverted.
        InterestCase{"Simple", 10000, 180, 6, 11, 0, 10300.00, 300.00, 6.1771, 0.016667},
        // Continuous: 10000 x e^0.06 = 10618.37; daily (e^0.06 - 1) / 365 x 100 = 0.016942.
        InterestCase{"Continuous", 10000, 365, 6, 0, 1, 10618.37, 618.37, 6.1837, 0.016942},
        // Daily compounding on Actual/365: the working rate is the annual rate,
        // 10000 x (1 + 0.06/365)^365 = 10618.31; EFFECT(0.06;365) = 6.18313 %.
        InterestCase{"DailyActual365", 10000, 365, 6, 1, 1, 10618.31, 618.31, 6.1831, 0.016940},
        // A daily rate under 0.00002 still earns: 10000 x (1 + 0.005/12)^12 = 10050.1147
        // (FV(0.005/12;12;0;-10000) in LibreOffice Calc), ROUND(10050.1147; 2) = 10050.11;
        // the yield of 50.11 over a year 0.5011 %; daily 0.50115 / 365 = 0.001373.
        InterestCase{"SmallRateStillEarns", 10000, 365, 0.5f, 6, 1, 10050.11, 50.11, 0.5011, 0.001373},
        // A negative term discounts: 10000 / 1.005^12 = 9419.05 over -365 days.
        InterestCase{"NegativeDays", 10000, -365, 6, 6, 1, 9419.05, -580.95, 6.1678, 0.016898}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    double amount;
    int32_t days;
    int code;
};

class InterestError : public BufferTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(InterestError, EndsWithTheFinanceErrorAndKeepsTheResults)
{
    const ErrorCase& c = GetParam();
    TbufInterest b;
    b.Rec.oedFV = 123.45;
    b.Rec.oedPV = c.amount;
    b.Rec.oedNumDays = c.days;
    b.Rec.oedRate = 6;
    EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), c.code);
    EXPECT_EQ(b.Rec.oedFV, 123.45);
}

INSTANTIATE_TEST_SUITE_P(Interest, InterestError,
                         ::testing::Values(ErrorCase{"ZeroAmount", 0, 365, 405}, ErrorCase{"ZeroDays", 10000, 0, 404}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BufferTest, InterestWithNoDefinedYieldEndsWithTheArithmeticError)
{
    // Simple interest 7000 days back at 6 % on Actual/360 leaves a growth
    // factor of 1 - 7000 x 0.06/360 = -0.1667: the yield would be a negative
    // number raised to 365 / -7000, which has no value.
    TbufInterest b;
    b.Rec.oedPV = 10000;
    b.Rec.oedNumDays = -7000;
    b.Rec.oedRate = 6;
    b.Rec.cbxCmpPYR.Select(11);
    b.Rec.cbxRateBasis.Select(0);
    b.Rec.oedAPY = 1.25f;
    EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), 401);
    EXPECT_EQ(b.Rec.oedAPY, 1.25f);
}

TEST_F(BufferTest, InterestStartsWithTodayMonthlyAndActual360)
{
    TbufInterest b;
    EXPECT_EQ(b.Rec.oedStartDate, kToday);
    EXPECT_EQ(b.Rec.oedEndDate, kToday);
    EXPECT_EQ(b.Rec.StartDay, "Monday"); // 14 December 2026 is a Monday
    EXPECT_EQ(b.Rec.cbxCmpPYR.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.cbxRateBasis.Selected(), "Actual/360");
    EXPECT_EQ(b.Opt.cbxDefaultCmpPYR.Selected(), "Every 4 Weeks");
}

TEST_F(BufferTest, InterestGlobalRateBasisOutsideItsTwoItemsGivesActual360)
{
    SettingsStore().SetRateBasis(5); // "Actual/Actual"
    SettingsStore().SetCompoundingPeriod(10);
    SettingsStore().SetAnnualRate(7.5f);
    TbufInterest b;
    b.Rec.cbxRateBasis.Select(1);
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.cbxRateBasis.Selected(), "Actual/360");
    EXPECT_EQ(b.Rec.cbxCmpPYR.Selected(), "Annually");
    EXPECT_EQ(b.Rec.oedRate, 7.5f);
    SettingsStore().SetRateBasis(4);
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.cbxRateBasis.Selected(), "Actual/365");
}

// ---- days and dates in step --------------------------------------------------------

TEST_F(BufferTest, InterestDaysMoveTheOtherDate)
{
    TbufInterest b;
    b.Rec.oedStartDate = DMYtoStDate(1, 1, 2026, 0);
    b.Rec.oedEndDate = DMYtoStDate(1, 1, 2026, 0);
    b.Rec.oedNumDays = 45;
    EXPECT_EQ(b.EndDateFromDays(), DMYtoStDate(15, 2, 2026, 0)); // 31 January days + 14
    b.Rec.oedNumDays = -31;
    EXPECT_EQ(b.StartDateFromDays(), DMYtoStDate(15, 1, 2026, 0));
    EXPECT_EQ(b.Rec.oedStartDate, DMYtoStDate(15, 1, 2026, 0));
    EXPECT_EQ(b.DaysFromDates(), 31);
    // Past the calendar's end nothing moves.
    b.Rec.oedNumDays = 999999;
    EXPECT_EQ(b.EndDateFromDays(), BadDate);
    EXPECT_EQ(b.Rec.oedEndDate, DMYtoStDate(15, 2, 2026, 0));
}

TEST_F(BufferTest, PresentValueDaysHoldSpansBeyondSixteenBits)
{
    TbufPVAmount b;
    b.Rec.oedStartDate = DMYtoStDate(1, 1, 1950, 0);
    b.Rec.oedEndDate = DMYtoStDate(1, 1, 2060, 0);
    // 110 years with 27 leap days (1952 .. 2056): 110 x 365 + 27 = 40177.
    EXPECT_EQ(b.DaysFromDates(), 40177);
    EXPECT_EQ(b.Rec.oedNumPmts, 40177);
    b.Rec.oedNumPmts = -40177;
    EXPECT_EQ(b.StartDateFromDays(), DMYtoStDate(1, 1, 1950, 0));
    b.Rec.oedNumPmts = 40177;
    b.Rec.oedEndDate = 0;
    EXPECT_EQ(b.EndDateFromDays(), DMYtoStDate(1, 1, 2060, 0));
}

// ---- equivalent rate -------------------------------------------------------------------

struct EquRateCase {
    const char* name;
    double nominal, effective;
    int compounding;
    int days; // 0 "360", 1 "365"
    double outNominal, outEffective, thisDaily, thisPeriodic, annual, semi, monthly, daily;
};

class EquRateCalc : public BufferTest, public ::testing::WithParamInterface<EquRateCase> {};

TEST_P(EquRateCalc, ConvertsAndShowsTheRatesAtEachCompounding)
{
    const EquRateCase& c = GetParam();
    TbufEquivalentRate b;
    b.Rec.oedNominalRate = c.nominal;
    b.Rec.oedEffectiveRate = c.effective;
    b.Rec.cbxCmpPYR.Select(c.compounding);
    b.Rec.cbxDaysInYear.Select(c.days);
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedNominalRate, c.outNominal, 5e-6);
    EXPECT_NEAR(b.Rec.oedEffectiveRate, c.outEffective, 5e-6);
    EXPECT_NEAR(b.Rec.oedThisDailyRate, c.thisDaily, 5e-6);
    EXPECT_NEAR(b.Rec.oedThisPeriodicRate, c.thisPeriodic, 5e-6);
    EXPECT_NEAR(b.Rec.oedAnnual, c.annual, 5e-6);
    EXPECT_NEAR(b.Rec.oedSemiAnnual, c.semi, 5e-6);
    EXPECT_NEAR(b.Rec.oedMonthly, c.monthly, 5e-6);
    EXPECT_NEAR(b.Rec.oedDaily, c.daily, 5e-6);
}

// LibreOffice Calc: EFFECT(0.12;12) = 0.1268250301, EFFECT(0.12;2) = 0.1236,
// EFFECT(0.12;365) = 0.1274746156, EFFECT(0.12;360) = 0.1274743069,
// NOMINAL(0.12682503013;12) = 0.12. Daily rate at monthly compounding:
// (1.01^(12/365) - 1) x 100 = 0.0327188 (0.0331733 on 360 days). Continuous:
// (e^0.12 - 1) x 100 = 12.7496852.
INSTANTIATE_TEST_SUITE_P(
    EquivalentRate, EquRateCalc,
    ::testing::Values(
        EquRateCase{"Nominal12Monthly365", 12, 0, 6, 1, 12, 12.6825030, 0.0327188, 1.0, 12.0, 12.36, 12.6825030,
                    12.7474616},
        EquRateCase{"EffectiveGivesNominal", 0, 12.682503013, 6, 1, 12.0, 12.682503013, 0.0327188, 1.0, 12.0,
                    12.36, 12.6825030, 12.7474616},
        EquRateCase{"NominalWinsOverEffective", 12, 5, 6, 1, 12, 12.6825030, 0.0327188, 1.0, 12.0, 12.36,
                    12.6825030, 12.7474616},
        EquRateCase{"Days360ChangesOnlyDailyFigures", 12, 0, 6, 0, 12, 12.6825030, 0.0331733, 1.0, 12.0, 12.36,
                    12.6825030, 12.7474307},
        EquRateCase{"Continuous", 12, 0, 0, 1, 12, 12.7496852, 0, 0, 12.0, 12.36, 12.6825030, 12.7474616},
        // Simple: effective = nominal; daily = 12 / 360.
        EquRateCase{"Simple", 12, 0, 11, 0, 12, 12, 0.0333333, 0, 12.0, 12.36, 12.6825030, 12.7474307},
        // From an effective rate under continuous compounding: ln(1.12) x 100 = 11.3328685.
        // The other effective rates follow from N = 0.113328685: (1 + N/2)^2 - 1 = 11.6539533 %,
        // (1 + N/12)^12 - 1 = 11.9404547 %, (1 + N/365)^365 - 1 = 11.9980299 %.
        EquRateCase{"ContinuousFromEffective", 0, 12, 0, 1, 11.3328685, 12, 0, 0, 11.3328685, 11.6539533,
                    11.9404547, 11.9980299}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BufferTest, EquivalentRateRefusesAnEffectiveRateOfMinus100OrBelow)
{
    for (double effective : {-100.0, -150.0}) {
        TbufEquivalentRate b;
        b.Rec.oedEffectiveRate = effective;
        b.Rec.oedAnnual = 1.5;
        // The check that refuses the rate speaks, not the arithmetic ("Rounding Error.").
        EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), 422) << effective;
        EXPECT_EQ(b.Rec.oedAnnual, 1.5);
        EXPECT_EQ(b.Rec.oedEffectiveRate, effective);
    }
}

// ---- return on investment ---------------------------------------------------------------

struct RoiCase {
    const char* name;
    double invested, returned;
    int days;
    double gain, percent, annual, years;
};

class RoiCalc : public BufferTest, public ::testing::WithParamInterface<RoiCase> {};

TEST_P(RoiCalc, GivesGainPercentAndAnnualizedReturn)
{
    const RoiCase& c = GetParam();
    TbufROI b;
    b.Rec.oedAmtInv = c.invested;
    b.Rec.oedAmtRet = c.returned;
    b.Rec.oedStartDate = DMYtoStDate(1, 1, 2003, 0);
    b.Rec.oedEndDate = b.Rec.oedStartDate + c.days;
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedGainLoss, c.gain, 1e-9);
    EXPECT_NEAR(b.Rec.oedPctGainLoss, c.percent, 1e-9);
    EXPECT_NEAR(b.Rec.oedAnnualizedROI, c.annual, 1e-5);
    EXPECT_NEAR(b.Rec.oedNumYears, c.years, 1e-6);
}

// By hand: gain = returned - invested; percent = gain / invested x 100;
// years = days / 365; annualized = percent / years.
INSTANTIATE_TEST_SUITE_P(
    ROI, RoiCalc,
    ::testing::Values(RoiCase{"OneYearTenPercent", 1000, 1100, 365, 100, 10, 10, 1},
                      RoiCase{"Loss", 1000, 900, 365, -100, -10, -10, 1},
                      RoiCase{"TwoYearsHalveTheAnnualRate", 1000, 1100, 730, 100, 10, 5, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoiErrorCase {
    const char* name;
    double invested, returned;
    int days;
    int code;
};

class RoiError : public BufferTest, public ::testing::WithParamInterface<RoiErrorCase> {};

TEST_P(RoiError, EndsWithTheFinanceError)
{
    const RoiErrorCase& c = GetParam();
    TbufROI b;
    b.Rec.oedAmtInv = c.invested;
    b.Rec.oedAmtRet = c.returned;
    b.Rec.oedStartDate = DMYtoStDate(1, 1, 2003, 0);
    b.Rec.oedEndDate = b.Rec.oedStartDate + c.days;
    EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), c.code);
}

INSTANTIATE_TEST_SUITE_P(ROI, RoiError,
                         ::testing::Values(RoiErrorCase{"SameDates", 1000, 1100, 0, 411},
                                           RoiErrorCase{"EndBeforeStart", 1000, 1100, -1, 411},
                                           RoiErrorCase{"NothingInvested", 0, 1100, 365, 405},
                                           RoiErrorCase{"NothingReturned", 1000, 0, 365, 405}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BufferTest, RoiStartsTodayAndEndsTomorrow)
{
    TbufROI b;
    EXPECT_EQ(b.Rec.oedStartDate, kToday);
    EXPECT_EQ(b.Rec.oedEndDate, kToday + 1);
}

// ---- payment required ------------------------------------------------------------------

struct PmtCase {
    const char* name;
    double fv;
    int16_t periods;
    float rate;
    int frequency;   // item index: code - 1
    int compounding; // item index = code
    double payment, invested, gain, years, toDouble;
};

class PmtReqCalc : public BufferTest, public ::testing::WithParamInterface<PmtCase> {};

TEST_P(PmtReqCalc, GivesPaymentTotalsAndDoublingTime)
{
    const PmtCase& c = GetParam();
    TbufPmtReq b;
    b.Rec.oedFV = c.fv;
    b.Rec.oedNumPmts = c.periods;
    b.Rec.oedRate = c.rate;
    b.Rec.cbxPYR.Select(c.frequency);
    b.Rec.cbxCmpPYR.Select(c.compounding);
    b.Calculate();
    EXPECT_NEAR(b.Rec.oedPmt, c.payment, 5e-5);
    EXPECT_NEAR(b.Rec.oedPrincipal, c.invested, 0.005);
    EXPECT_NEAR(b.Rec.oedGain, c.gain, 0.005);
    EXPECT_NEAR(b.Rec.OedNumYears, c.years, 1e-4);
    EXPECT_NEAR(b.Rec.oedTimeToDouble, c.toDouble, 1e-3);
}

// LibreOffice Calc: PMT(0.005;120;0;-10000) = 61.0205; 120 x 61.0205 = 7322.46;
// NPER(0.005;0;-1;2) / 12 = 11.581 years. PMT(0.05;10;0;-10000) = 795.0457;
// NPER(0.05;0;-1;2) = 14.2067. Continuous: i = e^0.005 - 1, payment
// 10000 i / ((1 + i)^120 - 1) = 60.9708; doubling ln 2 / 0.06 = 11.5525.
INSTANTIATE_TEST_SUITE_P(
    PaymentRequired, PmtReqCalc,
    ::testing::Values(PmtCase{"MonthlyMonthly", 10000, 120, 6, 5, 6, 61.0205, 7322.46, 2677.54, 10.0, 11.581},
                      PmtCase{"AnnualAnnual", 10000, 10, 5, 9, 10, 795.0457, 7950.46, 2049.54, 10.0, 14.2067},
                      PmtCase{"ContinuousMonthly", 10000, 120, 6, 5, 0, 60.9708, 7316.50, 2683.50, 10.0, 11.5525}),
    [](const auto& info) { return std::string(info.param.name); });

struct PmtErrorCase {
    const char* name;
    double fv;
    int16_t periods;
    float rate;
    int code;
};

class PmtReqError : public BufferTest, public ::testing::WithParamInterface<PmtErrorCase> {};

TEST_P(PmtReqError, ChecksRateThenFutureValueThenPeriods)
{
    const PmtErrorCase& c = GetParam();
    TbufPmtReq b;
    b.Rec.oedFV = c.fv;
    b.Rec.oedNumPmts = c.periods;
    b.Rec.oedRate = c.rate;
    EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), c.code);
}

INSTANTIATE_TEST_SUITE_P(PaymentRequired, PmtReqError,
                         ::testing::Values(PmtErrorCase{"ZeroRateBeforeZeroFutureValue", 0, 0, 0, 407},
                                           PmtErrorCase{"ZeroFutureValue", 0, 120, 6, 406},
                                           PmtErrorCase{"NoPeriods", 10000, 0, 6, 404},
                                           PmtErrorCase{"NegativePeriods", 10000, -5, 6, 404}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BufferTest, PaymentRequiredListsHaveNoSimpleCompounding)
{
    TbufPmtReq b;
    ASSERT_EQ(b.Rec.cbxCmpPYR.Items.size(), 11u);
    EXPECT_EQ(b.Rec.cbxCmpPYR.Items.front(), "Continuous");
    EXPECT_EQ(b.Rec.cbxCmpPYR.Items.back(), "Annually");
    ASSERT_EQ(b.Rec.cbxPYR.Items.size(), 10u);
    EXPECT_EQ(b.Opt.cbxDefaultPYR.Selected(), "BiMonthly");
    // A global "Simple" keeps the compounding shown.
    SettingsStore().SetCompoundingPeriod(11);
    SettingsStore().SetPaymentPeriod(9);
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.cbxCmpPYR.Selected(), "Monthly");
    EXPECT_EQ(b.Rec.cbxPYR.Selected(), "Annually");
}

// ---- present value of an amount -------------------------------------------------------------

struct PvCase {
    const char* name;
    double fv;
    int32_t days;
    float rate;
    int compounding;
    int basis;
    double pv, years;
};

class PvAmountCalc : public BufferTest, public ::testing::WithParamInterface<PvCase> {};

TEST_P(PvAmountCalc, DiscountsTheFutureValue)
{
    const PvCase& c = GetParam();
    TbufPVAmount b;
    b.Rec.oedFV = c.fv;
    b.Rec.oedNumPmts = c.days;
    b.Rec.oedRate = c.rate;
    b.Rec.cbxCmpPYR.Select(c.compounding);
    b.Rec.cbxRateBasis.Select(c.basis);
    b.Rec.OedNumYears = 7; // kept when the calculation stops early
    b.Calculate();
    EXPECT_NEAR(b.Rec.OedPVA, c.pv, 0.005);
    EXPECT_NEAR(b.Rec.OedNumYears, c.years, 1e-5);
}

// LibreOffice Calc: PV(0.05;1;0;-1000) = 952.38 (annual compounding over 365
// days on Actual/365 is exactly one year). Simple 180 days at 6 % on
// Actual/360: 1000 / 1.03 = 970.87. Continuous: 1000 x e^-0.05 = 951.23.
// 40,177 days at 1 % annually: 1000 / 1.01^(40177/365) = 334.45 (more than
// 32,767 days: the count is kept whole).
INSTANTIATE_TEST_SUITE_P(
    PresentValue, PvAmountCalc,
    ::testing::Values(PvCase{"AnnualActual365", 1000, 365, 5, 10, 1, 952.38, 1.0},
                      PvCase{"Simple180Actual360", 1000, 180, 6, 11, 0, 970.87, 180.0 / 365},
                      PvCase{"Continuous", 1000, 365, 5, 0, 1, 951.23, 1.0},
                      PvCase{"LongSpan", 1000, 40177, 1, 10, 1, 334.45, 40177.0 / 365},
                      PvCase{"ZeroRateGivesTheFutureValue", 1000, 365, 0, 10, 1, 1000, 7},
                      PvCase{"ZeroDaysGivesTheFutureValue", 1000, 0, 5, 10, 1, 1000, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BufferTest, PresentValueRefusesAZeroFutureValue)
{
    TbufPVAmount b;
    b.Rec.oedNumPmts = 365;
    b.Rec.oedRate = 5;
    EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), 406);
}

TEST_F(BufferTest, PresentValueRefusesAZeroSimpleDiscountFactor)
{
    // Simple discounting divides by 1 + n x r / Y; with r = 100 %, n = -360
    // and Y = 360 that is 1 - 1 = 0, so no present value exists.
    TbufPVAmount b;
    b.Rec.oedFV = 1000;
    b.Rec.oedNumPmts = -360;
    b.Rec.oedRate = 100;
    b.Rec.cbxCmpPYR.Select(11);
    b.Rec.cbxRateBasis.Select(0);
    EXPECT_EQ(FinanceCode([&] { b.Calculate(); }), 401);
}

TEST_F(BufferTest, PresentValueStartsTodayAndTomorrowEveryFourWeeks)
{
    TbufPVAmount b;
    EXPECT_EQ(b.Rec.oedStartDate, kToday);
    EXPECT_EQ(b.Rec.oedEndDate, kToday + 1);
    EXPECT_EQ(b.Rec.cbxCmpPYR.Selected(), "Every 4 Weeks");
    EXPECT_EQ(b.Rec.cbxRateBasis.Selected(), "Actual/360");
}

} // namespace
} // namespace kelro
