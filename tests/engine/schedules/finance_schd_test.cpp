#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "engine/schedules/finance_schd.h"
#include "engine/core/global_types.h"

using namespace kelro;

namespace {

TStDate D(int day, int month, int year) { return DMYtoStDate(day, month, year, 0); }
Currency C(double v) { return Currency::FromDouble(v); }
double Money(Currency c) { return c.ToDouble(); }
int CalendarYearOf(TStDate date)
{
    int day, month, year;
    StDateToDMY(date, day, month, year);
    return year;
}

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EFinCFException& e) {
        return e.Code();
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- future value

// Expected balances were computed period by period in Python: each period's
// balance is grown in exact decimal arithmetic and rounded to cents the way
// every future value is (half away from zero: the part below the cent moves
// the cent up at half a cent or more, as Calc's ROUND(x; 2)), deposits added
// at the end of the period (arrears) or before it grows (advance).
struct FVCase {
    const char* name;
    double pv, deposit, rate;
    uint8_t frequency, compounding, basis, advance;
    int periods;
    double futureValue;
    double totalInterest;
};
class FVScheduleTest : public ::testing::TestWithParam<FVCase> {};
TEST_P(FVScheduleTest, FutureValueWithInterestRoundedEachPeriod)
{
    const FVCase& c = GetParam();
    TschFV fv;
    fv.SetInputs(c.periods, D(15, 1, 2023), C(c.pv), C(c.deposit), c.rate, c.frequency, c.compounding, c.basis,
                 c.advance, 0, 0);
    fv.Calculate();
    EXPECT_NEAR(Money(fv.FutureValue), c.futureValue, 0.00005);
    EXPECT_NEAR(Money(fv.TotalInterest), c.totalInterest, 0.00005);
    EXPECT_EQ(fv.LastRowIndex(), c.periods);
    EXPECT_NEAR(Money(fv.TotalAmount), c.pv + c.deposit * c.periods, 0.00005);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FVScheduleTest,
    ::testing::Values(
        // 1000 at 1 % a month for 12 months: 1126.84, not the unrounded
        // 1000 x 1.01^12 = 1126.825.
        FVCase{"monthly_lump", 1000, 0, 12, 6, 6, 0, 0, 12, 1126.84, 126.84},
        // LibreOffice FV(1%;12;-100) = 1268.2503; per-period rounding gives 1268.25.
        FVCase{"deposits_in_arrears", 0, 100, 12, 6, 6, 0, 0, 12, 1268.25, 68.25},
        // LibreOffice FV(1%;12;-100;0;1) = 1280.9328; rounded per period 1280.93.
        FVCase{"deposits_in_advance", 0, 100, 12, 6, 6, 0, 1, 12, 1280.93, 80.93},
        // Deposits earning in their own period: the opening amount earns one
        // period in row 0 as well, 13 roundings of 1 %: 1138.11.
        FVCase{"present_value_in_advance", 1000, 0, 12, 6, 6, 0, 1, 12, 1138.11, 138.11},
        // Quarterly compounding, monthly deposits of 50: rate per month
        // 1.03^(1/3) - 1 = 0.0099016; Python: 1759.29.
        FVCase{"quarterly_compounding", 1000, 50, 12, 6, 8, 0, 0, 12, 1759.28, 159.28},
        // Simple interest on the deposits so far: 1 % of 1000, 1100, ...,
        // 2100 = 186 (by hand); 1000 + 1200 + 186 = 2386.
        FVCase{"simple", 1000, 100, 12, 6, 11, 0, 0, 12, 2386.00, 186.00},
        // Continuous: 1000 x e^(0.01) each month (e = 2.718281828), rounded
        // per period: 1127.51 (unrounded 1000 e^0.12 = 1127.50).
        FVCase{"continuous", 1000, 0, 12, 6, 0, 0, 0, 12, 1127.51, 127.51},
        // Actual/365, monthly compounding: daily rate 1.01^(12/365) - 1 over
        // the actual days from 15 January 2023 (31, 28, 31, ...): 1126.81.
        FVCase{"actual_365_days", 1000, 0, 12, 6, 6, 4, 0, 12, 1126.81, 126.81}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FVSchedule, RowsDatesAndLabels)
{
    TschFV fv;
    fv.SetInputs(14, D(15, 1, 2023), C(1000), C(0), 12, 6, 6, 0, 0, 0, 0);
    fv.Calculate();
    TschFV::RowList rows;
    fv.CopyTo(&rows);
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0].Label, "0/1");
    EXPECT_EQ(rows[0].Date, D(15, 1, 2023));
    EXPECT_EQ(rows[0].Amount, 1000);
    EXPECT_EQ(rows[11].Label, "11/1");
    // 15 January 2024 is one whole year after the start: year 2.
    EXPECT_EQ(rows[12].Label, "12/2");
    EXPECT_EQ(rows[12].Date, D(15, 1, 2024));
    EXPECT_EQ(rows[11].YearIndex, 1);
    EXPECT_EQ(rows[12].YearIndex, 2);
    EXPECT_EQ(rows[12].PaymentFrequency, 6);
    EXPECT_EQ(rows[12].Rate, 12);
    EXPECT_EQ(fv.LastDate, D(15, 3, 2024));
    EXPECT_FLOAT_EQ(fv.Years, 14.0f / 12);
    // Row 1: 1000 grown one month.
    EXPECT_DOUBLE_EQ(rows[1].Interest, 10.0);
    EXPECT_DOUBLE_EQ(rows[1].FutureValue, 1010.0);
    EXPECT_DOUBLE_EQ(rows[2].RunningInterest, 20.10);
}

// Start 15 July 2023, present value 1000, deposits of 50, 12 % monthly, tax
// 25 %, inflation 6 %. By hand, row by row: the interest of 2023 (rows 1-5:
// 10 + 10.60 + 11.21 + 11.82 + 12.44 = 56.07) is taxed in the December row:
// 25 % of it is 14.0175, paid as 14.02; 2024's interest (104.89) closes no year and stays untaxed. The net
// future value of row k is (future value + taxes paid so far) /
// 1.005^k, rounded to cents: row 1 1060.00 / 1.005 = 1054.73, so inflation
// took 5.27 of it; row 5 (1306.07 - 14.02) / 1.005^5 = 1292.05 / 1.0252513
// = 1260.23; row 12 (1760.96 - 14.02) / 1.005^12 = 1746.94 / 1.0616778 =
// 1645.45, of which inflation took 1746.94 - 1645.45 = 101.49 in all.
TEST(FVSchedule, TaxesEachCalendarYearAndInflation)
{
    TschFV fv;
    fv.SetInputs(12, D(15, 7, 2023), C(1000), C(50), 12, 6, 6, 0, 0, 25, 6);
    fv.Calculate();
    const auto& rows = fv.Rows();
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k != 5) {
            EXPECT_EQ(rows[k].Tax, 0) << k;
        }
    }
    EXPECT_NEAR(rows[5].Tax, -14.02, 1e-9);
    EXPECT_NEAR(rows[1].LostPurchasingPower, -5.27, 1e-9);
    EXPECT_NEAR(rows[1].RealFutureValue, 1054.73, 1e-9);
    EXPECT_NEAR(rows[5].RealFutureValue, 1260.23, 1e-9);
    EXPECT_NEAR(Money(fv.FutureValue), 1760.96, 0.00005);
    EXPECT_NEAR(Money(fv.TotalInterest), 160.96, 0.00005);
    EXPECT_NEAR(Money(fv.TotalTax), -14.02, 0.00005);
    EXPECT_NEAR(Money(fv.TotalInflation), -101.49, 0.00005);
    EXPECT_NEAR(Money(fv.RealFutureValue), 1645.45, 0.00005);
}

// The net future value is the after-tax value in money of the start date.
// Each case's figures are worked out by hand (with the closed formulas named)
// and checked with Python's decimal arithmetic: the future value rounded to
// cents each period, as in the table above; the after-tax value A = future
// value + taxes paid; the net future value A / (1 + inflation / payments per
// year)^n rounded to cents; the loss to inflation the difference.
struct FVNetCase {
    const char* name;
    double pv, deposit, rate;
    uint8_t frequency, compounding;
    int periods;
    TStDate start;
    double taxRate, inflationRate;
    double futureValue, taxesPaid, netFutureValue;
    int row;            // a row checked on its own
    double rowNetValue; // its net future value
};
class FVNetValueTest : public ::testing::TestWithParam<FVNetCase> {};
TEST_P(FVNetValueTest, DeflatesTheAfterTaxValueToTheStart)
{
    const FVNetCase& c = GetParam();
    TschFV fv;
    fv.SetInputs(c.periods, c.start, C(c.pv), C(c.deposit), c.rate, c.frequency, c.compounding, 0, 0, c.taxRate,
                 c.inflationRate);
    fv.Calculate();
    EXPECT_NEAR(Money(fv.FutureValue), c.futureValue, 0.00005);
    EXPECT_NEAR(Money(fv.TotalTax), c.taxesPaid, 0.00005);
    EXPECT_NEAR(Money(fv.RealFutureValue), c.netFutureValue, 0.00005);
    EXPECT_NEAR(Money(fv.TotalInflation), c.netFutureValue - c.futureValue - c.taxesPaid, 0.00005);
    // The totals add up exactly: future value + taxes + loss = net future value.
    EXPECT_EQ((fv.FutureValue + fv.TotalTax + fv.TotalInflation).Raw(), fv.RealFutureValue.Raw());

    const auto& rows = fv.Rows();
    EXPECT_NEAR(rows[static_cast<size_t>(c.row)].RealFutureValue, c.rowNetValue, 1e-9);
    // Every row's net future value is its future value, the taxes paid so far
    // and the losses to inflation so far; the rows' losses add up to the
    // total. Taxes are paid in whole cents; summed exactly in ten-thousandths
    // and rounded to cents half away from zero, as money is.
    long long taxes = 0; // ten-thousandths
    double losses = 0;
    for (const TFVScheduleRow& r : rows) {
        taxes += std::llround(r.Tax * 10000);
        losses += r.LostPurchasingPower;
        const long long cents = taxes < 0 ? -((-taxes + 50) / 100) : (taxes + 50) / 100;
        EXPECT_NEAR(r.FutureValue + cents / 100.0 + losses, r.RealFutureValue, 1e-6) << r.Label;
    }
    EXPECT_NEAR(losses, Money(fv.TotalInflation), 1e-6);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FVNetValueTest,
    ::testing::Values(
        // 10,000 now and 500 a month for 240 months at 6 % compounded monthly,
        // in arrears, from December: future value 10,000 x 1.005^240 + 500 x
        // (1.005^240 - 1) / 0.005 = 264,122.4 (264,122.45 rounded each
        // period); 25 % of each calendar year's interest, each year's tax
        // rounded to the cent (784.56 x 25 % = 196.14 for 2024, 1,203.01 x
        // 25 % = 300.7525 paid as 300.75 for 2025, ...), 29,742.25 in all;
        // after tax 234,380.20, deflated at 3 % / 12 a month: 234,380.20 /
        // 1.0025^240 = 234,380.20 / 1.8207550 = 128,726.93. Row 12 (the
        // next December): (16,784.56 - 196.14) / 1.0025^12 = 16,588.42 /
        // 1.0304160 = 16,098.76.
        FVNetCase{"monthly_taxed_and_inflated", 10000, 500, 6, 6, 6, 240, D(1, 12, 2023), 25, 3, 264122.45,
                  -29742.25, 128726.93, 12, 16098.76},
        // 5,000 now and 1,000 a quarter for 20 quarters at 8 % compounded
        // quarterly, no tax, inflation 4 %: future value 5,000 x 1.02^20 +
        // 1,000 x (1.02^20 - 1) / 0.02 = 31,727.11 (31,727.12 rounded each
        // quarter); deflated at 1 % a quarter: 31,727.12 / 1.01^20 =
        // 31,727.12 / 1.2201900 = 26,001.79. Row 4: 9,533.77 / 1.01^4 =
        // 9,533.77 / 1.0406040 = 9,161.77.
        FVNetCase{"quarterly_inflated_untaxed", 5000, 1000, 8, 8, 8, 20, D(1, 1, 2024), 0, 4, 31727.12, 0, 26001.79,
                  4, 9161.77},
        // No inflation: the net future value is the future value plus the
        // taxes, 1,760.96 - 14.02 = 1,746.94 (the case of the test above).
        FVNetCase{"taxed_without_inflation", 1000, 50, 12, 6, 6, 12, D(15, 7, 2023), 25, 0, 1760.96, -14.02,
                  1746.94, 5, 1306.07 - 14.02}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cell of the schedule is a figure in cents, and the cells add up as
// they are shown: each money column to its total, each row's future value
// to the one before it with its deposit and interest, and on every row
// future value + taxes paid so far + losses so far = net future value. Each
// year's tax is the tax rate on that year's interest cells, rounded to the
// cent (half away from zero) when it is paid, so the taxes column adds to
// Taxes Paid. The totals were worked out independently in Python's decimal
// arithmetic (60 digits): each period's balance grown at rate / payments a
// year and rounded to the cent half up, the deposit added after it (arrears)
// or before it grows (advance, where the opening amount also earns one
// period in row 0); the interest of each calendar year taxed in the last row
// of that year, rounded to the cent, the last row closing no year; the net
// future value (future value + taxes) / (1 + inflation / payments a
// year)^periods, rounded to the cent.
struct FVCellsCase {
    const char* name;
    double pv, deposit, rate;
    uint8_t frequency; // compounded as often as the deposits
    uint8_t advance;
    int periods;
    TStDate start;
    int taxTenths; // tax rate in tenths of a percent
    double inflationRate;
    double futureValue, taxesPaid, netFutureValue;
};
void PrintTo(const FVCellsCase& c, std::ostream* os) { *os << c.name; }
class FVCellsTest : public ::testing::TestWithParam<FVCellsCase> {};

// A cell as shown: the figure rounded to the cent, in cents.
long long Cents(double v) { return std::llround(v * 100); }

// Checks every cell of fv's rows as shown against the cells before it and
// against the totals; taxTenths is the tax rate in tenths of a percent.
void ExpectCellsAddUp(const TschFV& fv, int taxTenths, double inflationRate, uint8_t frequency)
{
    const auto& rows = fv.Rows();
    const long double deflator = 1 + inflationRate / 100 / PaymentsPerYear[frequency];
    long long amounts = 0, interest = 0, taxes = 0, losses = 0, yearInterest = 0, previousFV = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const TFVScheduleRow& r = rows[k];
        for (double cell : {r.Amount, r.Interest, r.RunningAmount, r.RunningInterest, r.FutureValue, r.Tax,
                            r.LostPurchasingPower, r.RealFutureValue})
            ASSERT_NEAR(cell * 100, static_cast<double>(Cents(cell)), 1e-6) << r.Label << " shows a part of a cent";
        amounts += Cents(r.Amount);
        interest += Cents(r.Interest);
        taxes += Cents(r.Tax);
        losses += Cents(r.LostPurchasingPower);
        yearInterest += Cents(r.Interest);
        EXPECT_EQ(Cents(r.RunningAmount), amounts) << r.Label;
        EXPECT_EQ(Cents(r.RunningInterest), interest) << r.Label;
        EXPECT_EQ(Cents(r.FutureValue), previousFV + Cents(r.Amount) + Cents(r.Interest)) << r.Label;
        previousFV = Cents(r.FutureValue);
        EXPECT_EQ(Cents(r.FutureValue) + taxes + losses, Cents(r.RealFutureValue)) << r.Label;
        // The net future value is the after-tax value of the cells deflated.
        const long double net = (Cents(r.FutureValue) + taxes) / 100.0L / std::pow(deflator, static_cast<long double>(k));
        EXPECT_NEAR(r.RealFutureValue, static_cast<double>(net), 0.005 + 1e-9) << r.Label;
        const bool closesYear =
            k + 1 < rows.size() && CalendarYearOf(rows[k + 1].Date) != CalendarYearOf(r.Date);
        if (closesYear) {
            // The year's interest x the rate, to the cent, half up.
            EXPECT_EQ(-Cents(r.Tax), (yearInterest * taxTenths + 500) / 1000) << r.Label;
            yearInterest = 0;
        } else {
            EXPECT_EQ(Cents(r.Tax), 0) << r.Label;
        }
    }
    // The columns add to the totals shown above the schedule.
    EXPECT_EQ(amounts, Cents(Money(fv.TotalAmount)));
    EXPECT_EQ(interest, Cents(Money(fv.TotalInterest)));
    EXPECT_EQ(taxes, Cents(Money(fv.TotalTax)));
    EXPECT_EQ(losses, Cents(Money(fv.TotalInflation)));
    EXPECT_EQ(Cents(rows.back().FutureValue), Cents(Money(fv.FutureValue)));
    EXPECT_EQ(Cents(rows.back().RealFutureValue), Cents(Money(fv.RealFutureValue)));
}

TEST_P(FVCellsTest, AddUpAsShown)
{
    const FVCellsCase& c = GetParam();
    TschFV fv;
    fv.SetInputs(c.periods, c.start, C(c.pv), C(c.deposit), c.rate, c.frequency, c.frequency, 0, c.advance,
                 c.taxTenths / 10.0, c.inflationRate);
    fv.Calculate();
    ASSERT_EQ(fv.Rows().size(), static_cast<size_t>(c.periods) + 1);
    ExpectCellsAddUp(fv, c.taxTenths, c.inflationRate, c.frequency);
    // The totals are those worked out independently.
    EXPECT_EQ(Cents(Money(fv.FutureValue)), Cents(c.futureValue));
    EXPECT_EQ(Cents(Money(fv.TotalTax)), Cents(c.taxesPaid));
    EXPECT_EQ(Cents(Money(fv.RealFutureValue)), Cents(c.netFutureValue));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FVCellsTest,
    ::testing::Values(
        // 10,000 and 500 a month for 20 years at 6 %, tax 25 %, inflation 3 %:
        // 20 years close in the schedule (the opening December with no
        // interest, then 2024 to 2042), 29,742.25 of tax in all. Loss to
        // inflation 264,122.45 - 29,742.25 - 128,726.93 = 105,653.27.
        FVCellsCase{"monthly_taxed_and_inflated", 10000, 500, 6, 6, 0, 240, D(1, 12, 2023), 250, 3, 264122.45,
                    -29742.25, 128726.93},
        FVCellsCase{"quarterly_taxed_and_inflated", 10000, 1500, 7, 8, 0, 40, D(15, 2, 2024), 250, 3, 105867.19,
                    -8518.05, 72198.79},
        // Every row but the last closes a year of its own.
        FVCellsCase{"annual_taxed_and_inflated", 5000, 6000, 5.5, 10, 0, 30, D(1, 7, 2024), 280, 2.5, 459532.60,
                    -70248.84, 185588.19},
        // 22.5 % of a year's interest is mostly a figure in parts of a cent.
        FVCellsCase{"taxed_at_22_5_percent", 2500, 250, 4.75, 6, 0, 120, D(31, 1, 2025), 225, 3.5, 42321.98,
                    -2172.62, 28307.19},
        FVCellsCase{"inflated_untaxed", 0, 300, 8, 6, 0, 180, D(1, 3, 2024), 0, 4, 103811.50, 0, 57029.83},
        FVCellsCase{"taxed_without_inflation", 50000, 0, 5, 6, 0, 60, D(10, 9, 2024), 330, 0, 64167.94, -3897.63,
                    60270.31},
        FVCellsCase{"deposits_in_advance", 1000, 200, 6, 6, 1, 120, D(1, 6, 2024), 250, 3, 34768.29, -2189.54,
                    24143.97}),
    [](const auto& info) { return std::string(info.param.name); });

// Deposits grown by a yearly increase spread over the periods (the adjust
// dialog's 3 % a year, 1.0025 a month: 500, 501.25, 502.503125, ...) are
// paid in cents, as they are shown: the deposit cells, the running amount and
// the future value stay figures in cents and the rows add up as above.
TEST(FVSchedule, DepositsGivenInPartsOfACentArePaidInCents)
{
    TschFV fv;
    fv.SetInputs(36, D(1, 1, 2024), C(1000), C(500), 6, 6, 6, 0, 0, 25, 3);
    fv.Calculate();
    TschFV::RowList rows = fv.Rows();
    double deposit = 500;
    for (size_t k = 1; k < rows.size(); ++k, deposit *= 1.0025)
        rows[k].Amount = deposit;
    fv.Recalculate(&rows);
    // Row 3's deposit 502.503125 is paid as 502.50, row 4's 503.7594 as 503.76.
    EXPECT_DOUBLE_EQ(fv.Rows()[3].Amount, 502.50);
    EXPECT_DOUBLE_EQ(fv.Rows()[4].Amount, 503.76);
    ExpectCellsAddUp(fv, 250, 3, 6);
}

TEST(FVSchedule, WithdrawalsNeverTakeTheBalanceBelowZero)
{
    // 100 at 12 % monthly with withdrawals of 60: month 1 leaves 41 (101 - 60),
    // month 2 would need 60 of 41.41, so it takes 41.41 and then nothing more.
    TschFV fv;
    fv.SetInputs(4, D(1, 3, 2023), C(100), C(-60), 12, 6, 6, 0, 0, 0, 0);
    fv.Calculate();
    const auto& rows = fv.Rows();
    EXPECT_DOUBLE_EQ(rows[1].FutureValue, 41.0);
    EXPECT_DOUBLE_EQ(rows[2].Amount, -41.41);
    EXPECT_DOUBLE_EQ(rows[2].FutureValue, 0.0);
    EXPECT_DOUBLE_EQ(rows[3].Amount, 0.0);
    EXPECT_NEAR(Money(fv.TotalAmount), 100 - 60 - 41.41, 0.00005);
}

struct FVRefusal { const char* name; int periods; double pv, deposit, rate; uint8_t f, c, b; TStDate start; int code; };
class FVRefusalTest : public ::testing::TestWithParam<FVRefusal> {};
TEST_P(FVRefusalTest, RefusesBadInputs)
{
    const auto& c = GetParam();
    TschFV fv;
    EXPECT_EQ(CodeOf([&] { fv.SetInputs(c.periods, c.start, C(c.pv), C(c.deposit), c.rate, c.f, c.c, c.b, 0, 0, 0); }),
              c.code);
}
INSTANTIATE_TEST_SUITE_P(
    Inputs, FVRefusalTest,
    ::testing::Values(FVRefusal{"one_period", 1, 1000, 0, 12, 6, 6, 0, 146097, 530},
                      FVRefusal{"no_periods", 0, 1000, 0, 12, 6, 6, 0, 146097, 530},
                      FVRefusal{"both_half_a_cent", 12, 0.005, 0.005, 12, 6, 6, 0, 146097, 531},
                      FVRefusal{"rate_below_floor", 12, 1000, 0, 0.005, 6, 6, 0, 146097, 509},
                      FVRefusal{"negative_rate", 12, 1000, 0, -1, 6, 6, 0, 146097, 509},
                      FVRefusal{"frequency_0", 12, 1000, 0, 12, 0, 6, 0, 146097, 512},
                      FVRefusal{"frequency_11", 12, 1000, 0, 12, 11, 6, 0, 146097, 512},
                      FVRefusal{"compounding_12", 12, 1000, 0, 12, 6, 12, 0, 146097, 512},
                      FVRefusal{"basis_6", 12, 1000, 0, 12, 6, 6, 6, 146097, 512},
                      FVRefusal{"bad_start", 12, 1000, 0, 12, 6, 6, 0, BadDate, 512},
                      // yearly periods past 31 December 3999
                      FVRefusal{"beyond_calendar", 5000, 1000, 0, 12, 10, 6, 0, 146097, 512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FVSchedule, PresentValueWithDepositsOnlyWorks)
{
    TschFV fv;
    fv.SetInputs(2, D(1, 1, 2024), C(0), C(100), 12, 6, 6, 0, 0, 0, 0);
    fv.Calculate();
    EXPECT_EQ(fv.LastRowIndex(), 2);
    EXPECT_EQ(fv.Rows()[0].Amount, 0);
    // 100 at the end of month 1, grown one month, plus 100: 201.
    EXPECT_NEAR(Money(fv.FutureValue), 201.0, 0.00005);
}

// Editing rows in the middle: the schedule keeps the edited amounts and
// rates. Expected values by Python, as for the table above.
TEST(FVSchedule, RecalculateAfterEditingADepositAndARate)
{
    TschFV fv;
    fv.SetInputs(12, D(15, 1, 2023), C(0), C(100), 12, 6, 6, 0, 0, 0, 0);
    fv.Calculate();
    TschFV::RowList rows;
    fv.CopyTo(&rows);

    rows[6].Amount = 500; // one larger deposit in month 6
    fv.Recalculate(&rows);
    // The extra 400 grows for six months with cent rounding: Python gives
    // 1692.85 (the unedited schedule ends at 1268.25).
    EXPECT_NEAR(Money(fv.FutureValue), 1692.85, 0.00005);
    EXPECT_EQ(fv.Rows()[6].Amount, 500);
    EXPECT_NEAR(Money(fv.TotalAmount), 1600.0, 0.00005);

    // The rate of a row applies from that row to the next: 24 % from row 6 on
    // means months 7..12 earn 2 %. Python: 1774.09.
    fv.CopyTo(&rows);
    for (size_t k = 6; k < rows.size(); ++k)
        rows[k].Rate = 24;
    fv.Recalculate(&rows);
    EXPECT_NEAR(Money(fv.FutureValue), 1774.09, 0.00005);
}

TEST(FVSchedule, RecalculateKeepsEditedDates)
{
    TschFV fv;
    fv.SetInputs(3, D(1, 1, 2023), C(1000), C(0), 12, 6, 6, 4, 0, 0, 0); // Actual/365: days count
    fv.Calculate();
    TschFV::RowList rows;
    fv.CopyTo(&rows);
    rows[1].Date = D(1, 3, 2023); // 59 days instead of 31
    fv.Recalculate(&rows);
    EXPECT_EQ(fv.Rows()[1].Date, D(1, 3, 2023));
    // 1000 x (1.01^(12/365))^59, rounded to cents: 1019.49 (Python).
    EXPECT_DOUBLE_EQ(fv.Rows()[1].FutureValue, 1019.49);
    // A full calculation steps the dates afresh.
    fv.Calculate();
    EXPECT_EQ(fv.Rows()[1].Date, D(1, 2, 2023));
}

TEST(FVSchedule, PeriodDepositAndRowAccess)
{
    TschFV fv;
    fv.SetInputs(12, D(15, 1, 2023), C(1000), C(0), 12, 6, 6, 0, 0, 0, 0);
    EXPECT_EQ(CodeOf([&] { fv.SetPeriodDeposit(-1, 5); }), 514);
    EXPECT_EQ(CodeOf([&] { fv.SetPeriodDeposit(13, 5); }), 514);
    fv.SetPeriodDeposit(12, 100);
    fv.Recalculate(nullptr);
    EXPECT_NEAR(Money(fv.FutureValue), 1226.84, 0.00005); // the example's 1126.84 plus 100 in the last month
    EXPECT_EQ(CodeOf([&] { fv.CopyTo(nullptr); }), 520);
    TFVScheduleRow row;
    EXPECT_EQ(CodeOf([&] { fv.CopyRow(&row, nullptr); }), 519);
    TschFV::RowList one(1);
    EXPECT_EQ(CodeOf([&] { fv.Recalculate(&one); }), 517);
    TschFV fresh;
    EXPECT_EQ(CodeOf([&] { fresh.Calculate(); }), 512);
}

// ---------------------------------------------------------------- present value of a series

// Totals against closed formulas: LibreOffice PV(i; n; -A) = A (1 - (1 + i)^-n) / i
// for the compounded cases; the sums for the simple and continuous cases by
// Python (100 / (1 + 0.01 k) and 100 q^k with q = 2.718281828^-0.01).
struct PVCase {
    const char* name;
    double amount, rate;
    uint8_t frequency, compounding, basis;
    int periods;
    double totalPV;
};
class PVScheduleTest : public ::testing::TestWithParam<PVCase> {};
TEST_P(PVScheduleTest, TotalPresentValue)
{
    const PVCase& c = GetParam();
    TschPV pv;
    pv.SetInputs(D(15, 1, 2023), c.periods, C(c.amount), c.rate, c.frequency, c.compounding, c.basis);
    pv.Calculate();
    EXPECT_NEAR(Money(pv.TotalPV), c.totalPV, 0.0002);
    EXPECT_NEAR(Money(pv.TotalAmount), c.amount * c.periods, 0.00005);
    EXPECT_EQ(pv.LastRowIndex(), c.periods);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PVScheduleTest,
    ::testing::Values(
        // PV(0.01; 12; -100) = 1125.5077
        PVCase{"monthly", 100, 12, 6, 6, 0, 12, 1125.5077},
        // quarterly 250 at 8 % compounded yearly: i = 1.08^0.25 - 1,
        // PV(i; 20; -250) = 4110.5710
        PVCase{"quarterly_annual_compounding", 250, 8, 8, 10, 0, 20, 4110.5710},
        PVCase{"simple", 100, 12, 6, 11, 0, 12, 1127.9466},
        PVCase{"continuous", 100, 12, 6, 0, 0, 12, 1125.1511},
        // Actual/365: daily rate 1.01^(12/365) - 1 over the actual days from
        // the start (Python): 1125.8023
        PVCase{"actual_365_days", 100, 12, 6, 6, 4, 12, 1125.8023}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PVSchedule, RowsAndLabels)
{
    TschPV pv;
    pv.SetInputs(D(15, 1, 2023), 12, C(100), 12, 6, 6, 0);
    pv.Calculate();
    const auto& rows = pv.Rows();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0].Label, "0/01");
    EXPECT_EQ(rows[0].Amount, 0);
    EXPECT_EQ(rows[0].PresentValue, 0); // row 0 contributes nothing
    EXPECT_EQ(rows[3].Label, "3/01");
    EXPECT_EQ(rows[12].Label, "12/02"); // 15 January 2024: one whole year on
    EXPECT_NEAR(rows[1].PresentValue, 100 / 1.01, 1e-9);
    EXPECT_NEAR(rows[2].RunningPV, 100 / 1.01 + 100 / 1.0201, 1e-9);
    EXPECT_EQ(rows[12].YearIndex, 2);
    EXPECT_FLOAT_EQ(pv.Years, 1.0f);
}

TEST(PVSchedule, RecalculateAfterEditingAnAmount)
{
    TschPV pv;
    pv.SetInputs(D(15, 1, 2023), 12, C(100), 12, 6, 6, 0);
    pv.Calculate();
    TschPV::RowList rows;
    pv.CopyTo(&rows);
    rows[6].Amount = 500;
    pv.Recalculate(&rows);
    // 1125.5077 + 400 / 1.01^6 = 1125.5077 + 376.8182 (closed formula)
    EXPECT_NEAR(Money(pv.TotalPV), 1125.5077 + 400 / std::pow(1.01, 6), 0.0002);
    EXPECT_NEAR(Money(pv.TotalAmount), 1600, 0.00005);

    // An amount on the opening row is on the start date: its own present value.
    pv.SetPeriodAmount(0, C(100));
    pv.Recalculate();
    EXPECT_NEAR(pv.Rows()[0].PresentValue, 100, 1e-9);
    EXPECT_NEAR(Money(pv.TotalAmount), 1700, 0.00005);
}

struct PVRefusal { const char* name; int periods; double amount, rate; uint8_t f, c, b; int code; };
class PVRefusalTest : public ::testing::TestWithParam<PVRefusal> {};
TEST_P(PVRefusalTest, RefusesBadInputs)
{
    const auto& c = GetParam();
    TschPV pv;
    EXPECT_EQ(CodeOf([&] { pv.SetInputs(D(1, 1, 2024), c.periods, C(c.amount), c.rate, c.f, c.c, c.b); }), c.code);
}
INSTANTIATE_TEST_SUITE_P(Inputs, PVRefusalTest,
                         ::testing::Values(PVRefusal{"no_periods", 0, 100, 12, 6, 6, 0, 507},
                                           PVRefusal{"negative_periods", -3, 100, 12, 6, 6, 0, 507},
                                           PVRefusal{"zero_amount", 12, 0, 12, 6, 6, 0, 510},
                                           PVRefusal{"rate_below_floor", 12, 100, 0.001, 6, 6, 0, 509},
                                           PVRefusal{"bad_frequency", 12, 100, 12, 0, 6, 0, 512},
                                           PVRefusal{"bad_basis", 12, 100, 12, 6, 6, 9, 512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PVSchedule, RowErrors)
{
    TschPV pv;
    pv.SetInputs(D(1, 1, 2024), 12, C(100), 12, 6, 6, 0);
    EXPECT_EQ(CodeOf([&] { pv.SetPeriodAmount(-1, C(5)); }), 514);
    EXPECT_EQ(CodeOf([&] { pv.SetPeriodAmount(13, C(5)); }), 514);
    TschPV::RowList empty;
    EXPECT_EQ(CodeOf([&] { pv.Recalculate(&empty); }), 517);
    // Negative amounts are cash flows too.
    pv.SetInputs(D(1, 1, 2024), 12, C(-100), 12, 6, 6, 0);
    pv.Calculate();
    EXPECT_NEAR(Money(pv.TotalPV), -1125.5077, 0.0002);
}

// ---------------------------------------------------------------- annuity

// Payoff period against LibreOffice NPER(i; W; PV; 0; type): the schedule
// lasts NPER rounded up, and its last withdrawal is what is left. Balances,
// last withdrawal and totals by Python with interest rounded to cents as in
// the future-value table above and balances held to 1/10000.
struct PayoffCase {
    const char* name;
    double balance, withdrawal, rate;
    uint8_t frequency, compounding, timing;
    double nper;          // LibreOffice NPER
    int periods;          // ceil(NPER)
    double lastWithdrawal;
    double totalInterest;
};
class AnnuityPayoffTest : public ::testing::TestWithParam<PayoffCase> {};
TEST_P(AnnuityPayoffTest, RunsOutAfterNperPeriods)
{
    const PayoffCase& c = GetParam();
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), c.frequency, C(c.balance), C(c.withdrawal), c.rate, 0, 0, c.compounding, c.timing,
                 0, 0);
    an.Calculate();
    EXPECT_EQ(an.Status, "");
    EXPECT_EQ(an.PeriodCount, c.periods);
    EXPECT_EQ(c.periods, static_cast<int>(std::ceil(c.nper)));
    const auto& rows = an.Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.periods) + 1);
    EXPECT_NEAR(rows.back().Withdrawal, c.lastWithdrawal, 0.00005);
    EXPECT_EQ(rows.back().Balance, 0);
    EXPECT_NEAR(Money(an.TotalInterest), c.totalInterest, 0.00005);
    // Everything that was there plus the interest came out.
    EXPECT_NEAR(Money(an.TotalWithdrawals), -(c.balance + c.totalInterest), 0.00005);
    EXPECT_DOUBLE_EQ(an.Years, static_cast<double>(c.periods) / PaymentsPerYear[c.frequency]);
    EXPECT_EQ(an.LastDate, rows.back().Date);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnuityPayoffTest,
    ::testing::Values(
        // NPER(0.005; -1000; 100000) = 138.98
        PayoffCase{"monthly_arrears", 100000, -1000, 6, 6, 6, 0, 138.9757, 139, -975.73, 38975.73},
        // NPER(0.005; -1000; 100000; 0; 1) = 137.98
        PayoffCase{"monthly_advance", 100000, -1000, 6, 6, 6, 1, 137.9807, 138, -980.72, 37980.72},
        // NPER(0.02; -5000; 50000) = 11.27
        PayoffCase{"quarterly", 50000, -5000, 8, 8, 8, 0, 11.2684, 12, -1351.64, 6351.64},
        // NPER(0.06/52; -100; 20000) = 227.51
        PayoffCase{"weekly", 20000, -100, 6, 2, 2, 0, 227.5135, 228, -51.31, 2751.31}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnnuitySchedule, WithdrawalsGrowFromTheFirstPeriod)
{
    TschAnnuity an;
    // 3 % a year spread monthly: each withdrawal is the previous x 1.0025,
    // rounded to 1/10000: -1002.5, -1005.0062 (by hand).
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 3, 20, 6, 0, 0, 0);
    an.Calculate();
    const auto& rows = an.Rows();
    EXPECT_EQ(rows[0].Label, "0/1");
    EXPECT_EQ(rows[0].Withdrawal, 0);
    EXPECT_EQ(rows[0].Balance, 100000);
    EXPECT_DOUBLE_EQ(rows[1].Withdrawal, -1002.5);
    EXPECT_DOUBLE_EQ(rows[1].Interest, 500);
    EXPECT_DOUBLE_EQ(rows[1].Balance, 99497.5);
    EXPECT_DOUBLE_EQ(rows[2].Withdrawal, -1005.0062);
    EXPECT_DOUBLE_EQ(rows[2].Interest, 497.49);
    // After tax at 20 %: 80 % of each withdrawal.
    // -(1002.5 + 1005.0062) x 0.8 = -1606.00496, each withdrawal's share
    // rounded to 1/10000: -802.0 - 804.0050 = -1606.0050.
    EXPECT_NEAR(rows[2].AfterTaxWithdrawals, -1606.0050, 1e-9);
    EXPECT_EQ(an.PeriodCount, 116); // Python
}

TEST(AnnuitySchedule, LabelsCountYearsToTheStartOfThePeriod)
{
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    const auto& rows = an.Rows();
    EXPECT_EQ(rows[12].Date, D(15, 1, 2024));
    EXPECT_EQ(rows[12].Label, "12/1"); // its period began in year 1
    EXPECT_EQ(rows[13].Label, "13/2");
    EXPECT_EQ(rows[11].YearIndex, 1);
    EXPECT_EQ(rows[12].YearIndex, 2);
    EXPECT_EQ(an.LastDate, D(15, 8, 2034)); // 139 months on
    EXPECT_EQ(an.LastWeekday, "Tuesday");   // Python's datetime
}

// The 99-year stop. Interest of 500 a month on 100,000 at 6 % exceeds a
// withdrawal of 400, so the balance grows for all 12 x 99 = 1188 periods;
// with 501 it falls, but NPER(0.005; -501; 100000) = 1246.4 > 1188.
struct LimitCase { const char* name; double withdrawal; const char* status; double lastBalance; };
class AnnuityLimitTest : public ::testing::TestWithParam<LimitCase> {};
TEST_P(AnnuityLimitTest, StopsAfter99Years)
{
    const auto& c = GetParam();
    TschAnnuity an;
    an.SetInputs(D(1, 1, 2000), 6, C(100000), C(c.withdrawal), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    EXPECT_EQ(an.PeriodCount, 1188);
    EXPECT_EQ(an.Status, c.status);
    EXPECT_EQ(an.TotalInterest, Currency()); // not reported with a status
    EXPECT_NEAR(an.Rows().back().Balance, c.lastBalance, 0.00005); // Python
    EXPECT_EQ(an.LastDate, D(1, 1, 2099));
    EXPECT_DOUBLE_EQ(an.Years, 99.0);
}
INSTANTIATE_TEST_SUITE_P(Cases, AnnuityLimitTest,
                         ::testing::Values(LimitCase{"growing", -400, "Balance is still growing.", 7567067.51},
                                           LimitCase{"beyond", -501, "Annuity lasts beyond maximum term.", 25336.35}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnnuitySchedule, DailyScheduleStopsAt36135Periods)
{
    TschAnnuity an;
    an.SetInputs(D(1, 1, 2000), 1, C(1000000), C(1), 5, 0, 0, 1, 0, 0, 0);
    an.Calculate();
    EXPECT_EQ(an.PeriodCount, 365 * 99);
    EXPECT_EQ(an.Status, "Balance is still growing.");
    // Labels are cut to their 7 characters.
    EXPECT_EQ(an.Rows().back().Label, "36135/9");
}

TEST(AnnuitySchedule, TwiceMonthlyDaysComeFromTheRuleGiven)
{
    TschAnnuity an;
    // Rule 2 "15th & Last Day" from 15 January 2023.
    an.SetInputs(D(15, 1, 2023), 4, C(1000), C(-300), 6, 0, 0, 4, 0, 0, 2);
    an.Calculate();
    const auto& rows = an.Rows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1].Date, D(31, 1, 2023));
    EXPECT_EQ(rows[2].Date, D(15, 2, 2023));
    EXPECT_EQ(rows[3].Date, D(28, 2, 2023));
    // Rule 0 "1st & 15th" steps to 1 February instead.
    an.SetInputs(D(15, 1, 2023), 4, C(1000), C(-300), 6, 0, 0, 4, 0, 0, 0);
    an.Calculate();
    EXPECT_EQ(an.Rows()[1].Date, D(1, 2, 2023));
}

// Monthly rows from the 31st keep the day: a shorter month's last day, then
// the 31st again (calendar: 2023 is a common year, 2024 a leap year).
TEST(CashFlowSchedules, MonthlyRowsKeepTheStartDay)
{
    const std::vector<TStDate> common = {D(31, 1, 2023), D(28, 2, 2023), D(31, 3, 2023), D(30, 4, 2023)};
    const std::vector<TStDate> leap = {D(31, 1, 2024), D(29, 2, 2024), D(31, 3, 2024), D(30, 4, 2024)};
    TschFV fv;
    fv.SetInputs(3, common[0], C(1000), C(10), 12, 6, 6, 0, 0, 0, 0);
    fv.Calculate();
    TschFV::RowList fvRows;
    fv.CopyTo(&fvRows);
    TschPV pv;
    pv.SetInputs(leap[0], 3, C(100), 12, 6, 6, 0);
    pv.Calculate();
    TschAnnuity an;
    an.SetInputs(leap[0], 6, C(1000), C(-300), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    ASSERT_EQ(fvRows.size(), 4u);
    ASSERT_EQ(pv.Rows().size(), 4u);
    ASSERT_GE(an.Rows().size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(fvRows[k].Date, common[k]) << k;
        EXPECT_EQ(pv.Rows()[k].Date, leap[k]) << k;
        EXPECT_EQ(an.Rows()[k].Date, leap[k]) << k;
    }
}

TEST(AnnuitySchedule, RecalculateAfterEditingAWithdrawal)
{
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    TschAnnuity::RowList rows;
    an.CopyTo(&rows);
    rows[10].Withdrawal = -20000;
    an.Recalculate(&rows);
    // Python with the same rounding: the balance now runs out after 106
    // periods (139 before), with a last withdrawal of 662.28; later rows go.
    EXPECT_EQ(an.Status, "");
    EXPECT_EQ(an.PeriodCount, 106);
    EXPECT_EQ(an.LastRowIndex(), 106);
    EXPECT_NEAR(an.Rows().back().Withdrawal, -662.28, 0.00005);
    EXPECT_EQ(an.Rows()[10].Withdrawal, -20000);
    EXPECT_EQ(an.Rows().back().Balance, 0);
    EXPECT_NEAR(Money(an.TotalWithdrawals), -(100000 + Money(an.TotalInterest)), 0.00005);
}

TEST(AnnuitySchedule, RecalculateAfterLoweringTheRateContinuesTheRows)
{
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    TschAnnuity::RowList rows;
    an.CopyTo(&rows);
    // From row 60 on, 8 %: the money lasts longer than the 139 given rows;
    // the last given row takes the regular withdrawal again and further rows
    // follow with the withdrawal and rate of the row before it.
    for (size_t k = 60; k < rows.size(); ++k)
        rows[k].Rate = 8;
    an.Recalculate(&rows);
    EXPECT_EQ(an.Status, "");
    // Python: 146 periods; row 139 leaves 6,517.05 and the last row, dated
    // 15 March 2035 in the schedule's 13th calendar year, takes 685.76.
    EXPECT_EQ(an.PeriodCount, 146);
    const auto& out = an.Rows();
    EXPECT_EQ(out[139].Withdrawal, -1000);
    EXPECT_NEAR(out[139].Balance, 6517.05, 0.00005);
    EXPECT_EQ(out[145].Rate, 8);
    EXPECT_EQ(out[146].Date, D(15, 3, 2035));
    EXPECT_EQ(out[146].Label, "146/13");
    EXPECT_NEAR(out[146].Withdrawal, -685.76, 0.00005);
    EXPECT_EQ(out.back().Balance, 0);
    EXPECT_EQ(out[146].YearIndex, 13);
}

TEST(AnnuitySchedule, RecalculateStatusAndRefusals)
{
    TschAnnuity an;
    TschAnnuity::RowList rows(1);
    EXPECT_EQ(CodeOf([&] { an.Recalculate(&rows); }), 512); // no inputs yet
    an.SetInputs(D(1, 1, 2000), 6, C(100000), C(-400), 6, 0, 0, 6, 0, 0, 0);
    EXPECT_EQ(CodeOf([&] { an.Recalculate(nullptr); }), 517);
    TschAnnuity::RowList empty;
    EXPECT_EQ(CodeOf([&] { an.Recalculate(&empty); }), 517);
    EXPECT_EQ(CodeOf([&] {
                  an.SetInputs(D(1, 1, 2000), 6, C(100000), C(-400), 6, 0, 0, 6, 2, 0, 0);
              }),
              512); // timing 2
    an.SetInputs(D(1, 1, 2000), 6, C(100000), C(-400), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    an.CopyTo(&rows);
    an.Recalculate(&rows);
    EXPECT_EQ(an.Status, "Balance is still growing!!");
    EXPECT_EQ(an.PeriodCount, 1188);
    // After a recalculation the interest is reported whatever the status.
    EXPECT_NEAR(Money(an.TotalInterest), an.Rows().back().RunningInterest, 0.00005);
}

// Recalculating rows nobody edited gives the same schedule back (with the
// growth of a calculation already in the rows). Edge: the monthly case meets
// an exact half-cent tie at period 17 (91,692.90 x 1.005 = 92,151.3645).
TEST(CashFlowSchedules, RecalculatingUneditedRowsChangesNothing)
{
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 3, 25, 6, 0, 0, 0);
    an.Calculate();
    TschAnnuity::RowList before, after;
    an.CopyTo(&before);
    an.Recalculate(&before);
    an.CopyTo(&after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(an.Status, "");

    TschFV fv;
    fv.SetInputs(24, D(31, 1, 2023), C(1000), C(75), 7.25, 6, 6, 0, 1, 30, 3);
    fv.Calculate();
    TschFV::RowList fvBefore, fvAfter;
    fv.CopyTo(&fvBefore);
    fv.Recalculate(&fvBefore);
    fv.CopyTo(&fvAfter);
    EXPECT_EQ(fvAfter, fvBefore);

    TschPV pv;
    pv.SetInputs(D(31, 1, 2023), 24, C(75), 7.25, 6, 6, 5);
    pv.Calculate();
    TschPV::RowList pvBefore, pvAfter;
    pv.CopyTo(&pvBefore);
    pv.Recalculate(&pvBefore);
    pv.CopyTo(&pvAfter);
    EXPECT_EQ(pvAfter, pvBefore);
}

// A withdrawal written into the opening row (the window's withdrawal reset
// writes every row) is taken as already out of the opening balance: it
// counts in the totals, the balance stays the base of period 1, and a second
// recalculation gives the same schedule.
TEST(AnnuitySchedule, OpeningRowWithdrawalIsNeverTakenTwice)
{
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    TschAnnuity::RowList rows;
    an.CopyTo(&rows);
    rows[0].Withdrawal = -1000;
    an.Recalculate(&rows);
    TschAnnuity::RowList once;
    an.CopyTo(&once);
    an.Recalculate(&once);
    TschAnnuity::RowList twice;
    an.CopyTo(&twice);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(once[0].Balance, 100000);
    EXPECT_EQ(once[1].Interest, 500); // 0.5 % of the untouched 100,000
    EXPECT_EQ(an.PeriodCount, 139);   // the same run-out as before (NPER 138.98)
    EXPECT_NEAR(once.back().RunningWithdrawals, -1000 - 138975.73, 0.00005);
}

// Only the opening row given: the schedule continues from it with its own
// withdrawal and rate, like a fresh calculation without growth.
TEST(AnnuitySchedule, RecalculateFromTheOpeningRowAlone)
{
    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    TschAnnuity::RowList full;
    an.CopyTo(&full);
    TschAnnuity::RowList first(1, full[0]);
    first[0].Withdrawal = -1000;
    an.Recalculate(&first);
    ASSERT_EQ(an.Rows().size(), full.size());
    EXPECT_EQ(an.Rows().back().Withdrawal, full.back().Withdrawal);
    EXPECT_EQ(an.Rows().back().Date, full.back().Date);
    EXPECT_EQ(an.Rows()[1].Label, "1/1");
}

// Refused inputs lose nothing: the schedule built before stays as it was.
TEST(CashFlowSchedules, RefusedInputsKeepThePreviousSchedule)
{
    TschFV fv;
    fv.SetInputs(12, D(15, 1, 2023), C(1000), C(0), 12, 6, 6, 0, 0, 0, 0);
    fv.Calculate();
    const TschFV::RowList before = fv.Rows();
    EXPECT_EQ(CodeOf([&] { fv.SetInputs(5000, D(15, 1, 2023), C(1000), C(0), 12, 10, 6, 0, 0, 0, 0); }), 512);
    EXPECT_EQ(fv.Rows(), before);
    fv.Calculate();
    EXPECT_NEAR(Money(fv.FutureValue), 1126.84, 0.00005);

    TschPV pv;
    pv.SetInputs(D(15, 1, 2023), 12, C(100), 12, 6, 6, 0);
    pv.Calculate();
    EXPECT_EQ(CodeOf([&] { pv.SetInputs(D(15, 1, 2023), 3000, C(100), 12, 10, 6, 0); }), 512);
    EXPECT_EQ(pv.LastRowIndex(), 12);

    TschAnnuity an;
    an.SetInputs(D(15, 1, 2023), 6, C(100000), C(-1000), 6, 0, 0, 6, 0, 0, 0);
    an.Calculate();
    EXPECT_EQ(CodeOf([&] { an.SetInputs(BadDate, 6, C(1), C(-1), 6, 0, 0, 6, 0, 0, 0); }), 512);
    EXPECT_EQ(an.LastRowIndex(), 139);
}
