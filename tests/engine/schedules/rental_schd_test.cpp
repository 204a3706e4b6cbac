#include <functional>
#include <limits>
#include <gtest/gtest.h>

#include "engine/schedules/cash_flow_errors.h"
#include "engine/schedules/rental_schd.h"

using namespace kelro;

namespace {

TStDate D(int day, int month, int year) { return DMYtoStDate(day, month, year, 0); }
Currency C(double v) { return Currency::FromDouble(v); }

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EFinCFException& e) {
        return e.Code();
    }
    return 0;
}

// A property with nothing but what a test sets.
TRentalAnalysisInputs Bare(TStDate closing, TStDate sale)
{
    TRentalAnalysisInputs in;
    in.ClosingDate = closing;
    in.SaleDate = sale;
    in.Occupancy = 100;
    in.AllowableLosses = C(1000000);
    return in;
}

// The worked example below: an interest-only first mortgage, rents,
// expenses, property tax, points, depreciation and a sale in September of
// the second calendar year.
TRentalAnalysisInputs Worked()
{
    TRentalAnalysisInputs in = Bare(D(15, 3, 2000), D(15, 9, 2001));
    in.Payments1 = 360;
    in.Price = C(100000);
    in.BusinessUse = 100;
    in.FutureValue = C(120000);
    in.Mortgage1 = C(80000);
    in.Rate1 = 6;
    in.Points1 = 1;
    in.TaxBracket = 30;
    in.MonthlyExpenses = C(200);
    in.PropertyTaxes = C(1200);
    in.UsefulLife = 25;
    in.SellingCosts = 5;
    in.AllowableLosses = C(25000);
    in.MonthlyRents = C(1000);
    in.Method1 = mpInterestOnly;
    in.TaxEffect = teAllAdvantages;
    in.DepreciationBasis = C(100000);
    return in;
}

std::vector<TRentalYearRow> Analyse(const TRentalAnalysisInputs& in)
{
    TschRentalAnalysis analysis;
    std::vector<TRentalYearRow> rows;
    analysis.Calculate(&rows, in);
    return rows;
}

} // namespace

// Worked by hand. Closing 15 March 2000, sale 15 September 2001: months held
// T = 12 x 1 + (9 - 3) + 1 = 19; first calendar year F = 13 - 3 = 10 months;
// sale month S = 9.
// Monthly: rent 1,000 (the sale month takes the price instead); interest-only
// payment 80,000 x 0.06 / 12 = 400; expenses 200; so cash out 600 a month and
// deductions 400 + 200 + points 800 / 360 = 2.2222 -> 602.2222. Month 1 also
// pays the points (800). Month 19: the principal 80,000 is repaid with the
// last interest-only payment; the sale adds selling costs 5 % x 120,000 =
// 6,000: cash out 400 + 80,000 + 200 + 6,000 = 86,600; deductions += 6,000 +
// the price 100,000 -> 106,602.2222. Depreciation D = 100,000 / 25 = 4,000.
// 2000 (10 months): cash in 10,000; cash out 10 x 600 + 800 = 6,800 + tax
// 1,200 x 10/12 = 1,000 -> 7,800, plus the down payment 20,000 -> 27,800.
//   Taxable 10,000 - (1,000 + 6,022.222) = 2,977.778, less D x 10/12 =
//   3,333.3333 -> -355.5553; tax effect 30 % x 355.5553 = 106.66659.
//   After-tax cash flow 10,000 - 27,800 + 106.66659 = -17,693.33341.
// 2001 (9 months): cash in 8 x 1,000 + 120,000 = 128,000; cash out 8 x 600 +
//   86,600 = 91,400 + tax 1,200 x 9/12 = 900 -> 92,300. Taxable 128,000 -
//   (900 + 8 x 602.2222 + 106,602.2222 = 111,419.9998) = 15,680.0002, less D
//   -> 11,680.0002; tax effect -3,504.00006. After-tax 35,700 - 3,504.00006 =
//   32,195.99994; cumulative 14,502.66653.
TEST(RentalAnalysis, TwoYearHoldWithASaleMidYear)
{
    const auto rows = Analyse(Worked());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Year, 2000);
    EXPECT_EQ(rows[0].Months, 10);
    EXPECT_NEAR(rows[0].ActualCashIn, 10000, 1e-9);
    EXPECT_NEAR(rows[0].ActualCashOut, 27800, 1e-9);
    EXPECT_NEAR(rows[0].NetTaxEffect, 106.66659, 1e-8);
    EXPECT_NEAR(rows[0].AfterTaxCF, -17693.33341, 1e-8);
    EXPECT_NEAR(rows[0].CumulativeCF, -17693.33341, 1e-8);
    EXPECT_EQ(rows[1].Year, 2001);
    EXPECT_EQ(rows[1].Months, 9);
    EXPECT_NEAR(rows[1].ActualCashIn, 128000, 1e-9);
    EXPECT_NEAR(rows[1].ActualCashOut, 92300, 1e-9);
    EXPECT_NEAR(rows[1].NetTaxEffect, -3504.00006, 1e-8);
    EXPECT_NEAR(rows[1].AfterTaxCF, 32195.99994, 1e-8);
    EXPECT_NEAR(rows[1].CumulativeCF, 14502.66653, 1e-8);
}

// The same property under the other tax effects, by hand from the figures
// above. Not considered: no tax at all. No depreciation: deductions are the
// interest, expenses and sale only (no points, no D): 2000 taxable 10,000 -
// (1,000 + 6,000) = 3,000 -> -900; 2001: 128,000 - (900 + 8 x 600 + 106,600)
// = 15,700 -> -4,710. A loss limit of 100 cuts 2000's -355.5553 to -100 -> +30.
struct TaxEffectCase { const char* name; uint8_t effect; double lossLimit; double tax2000, tax2001; };
class RentalTaxEffectTest : public ::testing::TestWithParam<TaxEffectCase> {};
TEST_P(RentalTaxEffectTest, TaxEffectOfEachYear)
{
    const auto& c = GetParam();
    TRentalAnalysisInputs in = Worked();
    in.TaxEffect = c.effect;
    in.AllowableLosses = C(c.lossLimit);
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].NetTaxEffect, c.tax2000, 1e-8);
    EXPECT_NEAR(rows[1].NetTaxEffect, c.tax2001, 1e-8);
    for (const auto& r : rows)
        EXPECT_NEAR(r.AfterTaxCF, r.ActualCashIn - r.ActualCashOut + r.NetTaxEffect, 1e-8);
    // Cash does not depend on the tax effect.
    EXPECT_NEAR(rows[0].ActualCashOut, 27800, 1e-9);
    EXPECT_NEAR(rows[1].ActualCashOut, 92300, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Effects, RentalTaxEffectTest,
                         ::testing::Values(TaxEffectCase{"not_considered", teNotConsidered, 25000, 0, 0},
                                           TaxEffectCase{"no_depreciation", teNoDepreciation, 25000, -900, -4710},
                                           TaxEffectCase{"loss_limit", teAllAdvantages, 100, 30, -3504.00006}),
                         [](const auto& info) { return std::string(info.param.name); });

// Calendar years and the property tax of each, with nothing else going on:
// tax 1,200 increasing 10 % a year. The sale is booked in the calendar month
// and year it falls in.
struct CalendarCase {
    const char* name;
    TStDate closing, sale;
    std::vector<int> years, months;
    std::vector<double> propertyTax;
};
class RentalCalendarTest : public ::testing::TestWithParam<CalendarCase> {};
TEST_P(RentalCalendarTest, RowsPerCalendarYear)
{
    const auto& c = GetParam();
    TRentalAnalysisInputs in = Bare(c.closing, c.sale);
    in.PropertyTaxes = C(1200);
    in.PropertyTaxIncrease = 10;
    in.FutureValue = C(50000);
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), c.years.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].Year, c.years[k]);
        EXPECT_EQ(rows[k].Months, c.months[k]);
        EXPECT_NEAR(rows[k].ActualCashOut, c.propertyTax[k], 1e-9);
        // The selling price arrives in the year of the sale.
        EXPECT_NEAR(rows[k].ActualCashIn, k + 1 == rows.size() ? 50000 : 0, 1e-9);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Dates, RentalCalendarTest,
    ::testing::Values(
        // T = 25, F = 10: 10/12 x 1,200; 1,320; 3/12 x 1,452.
        CalendarCase{"two_years_march_to_march", D(15, 3, 2000), D(15, 3, 2002), {2000, 2001, 2002}, {10, 12, 3},
                     {1000, 1320, 363}},
        // One calendar year: the sale month over 12, 9/12 x 1,200.
        CalendarCase{"same_year", D(15, 3, 2000), D(15, 9, 2000), {2000}, {10}, {900}},
        // 1 year and 21 days, but three calendar years: the sale is in
        // January 2002 and is booked there: 1/12 x 1,200; 1,320; 1/12 x 1,452.
        CalendarCase{"december_to_january", D(20, 12, 2000), D(10, 1, 2002), {2000, 2001, 2002}, {1, 12, 1},
                     {100, 1320, 121}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RentalAnalysis, SellingPriceGrowsByWholeYears)
{
    // 100,000 x 1.05 x 1.05 = 110,250; the further six months add nothing.
    TRentalAnalysisInputs in = Bare(D(1, 1, 2000), D(1, 7, 2002));
    in.Price = C(100000);
    in.Appreciation = 5;
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[2].ActualCashIn, 110250, 1e-9);
    EXPECT_NEAR(rows[0].ActualCashOut, 100000, 1e-9); // the whole price is the down payment
}

// Depreciation shares by year, seen through the tax effect at a 100 %
// bracket with nothing else taxable. D = 100,000 x 50 % / 27.5 = 1,818.1818
// (rounded to 1/10000): years 1-27 take D, year 28 half of D (the 0.5 left of
// the life), later years nothing; 27.5 x D in all.
TEST(RentalAnalysis, DepreciationOverAFractionalLife)
{
    TRentalAnalysisInputs in = Bare(D(1, 1, 2000), D(15, 6, 2029));
    in.TaxBracket = 100;
    in.BusinessUse = 50;
    in.UsefulLife = 27.5;
    in.DepreciationBasis = C(100000);
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 30u);
    double total = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const double expected = k < 27 ? 1818.1818 : k == 27 ? 909.0909 : 0;
        EXPECT_NEAR(rows[k].NetTaxEffect, expected, 1e-9) << rows[k].Year;
        total += rows[k].NetTaxEffect;
    }
    EXPECT_NEAR(total, 27.5 * 1818.1818, 1e-6);
}

// Closing in October (F = 3) with a 25-year life: 3/12 of D in the first
// year, D in years 2-25, the remaining 9/12 in year 26; 25 x D in all.
// D = 100,000 / 25 = 4,000.
TEST(RentalAnalysis, DepreciationOfAWholeLifeStartedLateInTheYear)
{
    TRentalAnalysisInputs in = Bare(D(1, 10, 2000), D(1, 6, 2027));
    in.TaxBracket = 100;
    in.BusinessUse = 100;
    in.UsefulLife = 25;
    in.DepreciationBasis = C(100000);
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 28u);
    EXPECT_NEAR(rows[0].NetTaxEffect, 1000, 1e-9);
    EXPECT_NEAR(rows[1].NetTaxEffect, 4000, 1e-9);
    EXPECT_NEAR(rows[24].NetTaxEffect, 4000, 1e-9);
    EXPECT_NEAR(rows[25].NetTaxEffect, 3000, 1e-9);
    EXPECT_NEAR(rows[26].NetTaxEffect, 0, 1e-9);
    double total = 0;
    for (const auto& r : rows)
        total += r.NetTaxEffect;
    EXPECT_NEAR(total, 100000, 1e-6);
}

// A level-payment first mortgage against closed formulas. LibreOffice
// PMT(0.5 %; 360; -100000) = 599.5505 -> 599.55. The balance after k
// payments is 100,000 x 1.005^k - 599.55 x (1.005^k - 1) / 0.005:
// B12 = 98,771.9948, B18 = 98,129.8748. Interest paid in 2000 = 12 x 599.55 -
// (100,000 - B12) = 5,966.5948; in 2001 (6 payments) 2,955.1800. Monthly
// interest is rounded to 1/10000, hence the 0.01 tolerance.
TEST(RentalAnalysis, NormalMortgageAgainstClosedFormulas)
{
    TRentalAnalysisInputs in = Bare(D(15, 1, 2000), D(15, 6, 2001));
    in.Price = C(125000);
    in.FutureValue = C(130000);
    in.Mortgage1 = C(100000);
    in.Rate1 = 6;
    in.Payments1 = 360;
    in.Method1 = mpNormal;
    in.TaxBracket = 100;
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 2u);
    // 12 payments and the 25,000 down payment.
    EXPECT_NEAR(rows[0].ActualCashOut, 12 * 599.55 + 25000, 1e-9);
    EXPECT_NEAR(rows[0].NetTaxEffect, 5966.5948, 0.01);
    // 6 payments and the balance repaid at the sale.
    EXPECT_NEAR(rows[1].ActualCashOut, 6 * 599.55 + 98129.8748, 0.01);
    EXPECT_NEAR(rows[1].ActualCashIn, 130000, 1e-9);
    // Taxable: 130,000 - (2,955.18 + the price 125,000) = 2,044.82.
    EXPECT_NEAR(rows[1].NetTaxEffect, -2044.82, 0.01);
}

// A fixed-principal second mortgage: 12,000 over 12 months at 12 %, so
// 1,000 of principal a month plus 1 % of the balance: 120 + 110 + ... + 10 =
// 780 of interest in the year; both mortgages' points are paid at closing.
TEST(RentalAnalysis, FixedPrincipalSecondMortgageAndPoints)
{
    TRentalAnalysisInputs in = Bare(D(1, 1, 2000), D(15, 3, 2001));
    in.Mortgage2 = C(12000);
    in.Rate2 = 12;
    in.Payments2 = 12;
    in.Points2 = 2; // 240
    in.Method2 = mpFixed;
    in.Price = C(12000);
    in.FutureValue = C(12000);
    in.TaxBracket = 100;
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 2u);
    // Cash out 2000: 12,000 principal + 780 interest + 240 points; no down payment.
    EXPECT_NEAR(rows[0].ActualCashOut, 13020, 1e-9);
    // Deductions: interest 780 and the points spread over the 12 months: 240.
    EXPECT_NEAR(rows[0].NetTaxEffect, 1020, 1e-9);
    // Nothing is owed at the sale.
    EXPECT_NEAR(rows[1].ActualCashOut, 0, 1e-9);
}

// The 40-year limit: holding periods of 40 whole years or more are refused;
// 39 years and 11 months may span 41 calendar years and 481 months when the
// closing is a month end.
TEST(RentalAnalysis, FortyYearLimit)
{
    auto rows = Analyse(Bare(D(1, 1, 2000), D(31, 12, 2039)));
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows.back().Year, 2039);
    EXPECT_EQ(rows.back().Months, 12);

    rows = Analyse(Bare(D(31, 12, 2000), D(30, 12, 2040)));
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows.front().Months, 1);
    EXPECT_EQ(rows.back().Year, 2040);
    EXPECT_EQ(rows.back().Months, 12);

    TschRentalAnalysis analysis;
    std::vector<TRentalYearRow> kept(3);
    EXPECT_EQ(CodeOf([&] { analysis.Calculate(&kept, Bare(D(1, 1, 2000), D(1, 1, 2040))); }), 532);
    EXPECT_EQ(CodeOf([&] { analysis.Calculate(&kept, Bare(D(31, 12, 2000), D(31, 12, 2040))); }), 532);
    EXPECT_EQ(CodeOf([&] { analysis.Calculate(&kept, Bare(D(1, 1, 1700), D(1, 1, 3900))); }), 532);
    EXPECT_EQ(kept.size(), 3u);
}

struct RefusalCase { const char* name; std::function<void(TRentalAnalysisInputs&)> spoil; int code; };
class RentalRefusalTest : public ::testing::TestWithParam<RefusalCase> {};
TEST_P(RentalRefusalTest, RefusesAndLeavesTheRows)
{
    TRentalAnalysisInputs in = Worked();
    GetParam().spoil(in);
    TschRentalAnalysis analysis;
    std::vector<TRentalYearRow> rows(2);
    rows[0].Year = 1999;
    EXPECT_EQ(CodeOf([&] { analysis.Calculate(&rows, in); }), GetParam().code);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Year, 1999);
}
INSTANTIATE_TEST_SUITE_P(
    Inputs, RentalRefusalTest,
    ::testing::Values(
        RefusalCase{"same_dates", [](auto& in) { in.SaleDate = in.ClosingDate; }, 513},
        RefusalCase{"sale_before_closing", [](auto& in) { in.SaleDate = in.ClosingDate - 30; }, 513},
        RefusalCase{"bad_closing_date", [](auto& in) { in.ClosingDate = BadDate; }, 512},
        RefusalCase{"bad_method", [](auto& in) { in.Method1 = 3; }, 512},
        RefusalCase{"bad_tax_effect", [](auto& in) { in.TaxEffect = 3; }, 512},
        RefusalCase{"negative_payments", [](auto& in) { in.Payments2 = -1; }, 512},
        RefusalCase{"nan_rate", [](auto& in) { in.Rate1 = std::numeric_limits<double>::quiet_NaN(); }, 512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RentalAnalysis, MissingRowListIsRefused)
{
    TschRentalAnalysis analysis;
    EXPECT_EQ(CodeOf([&] { analysis.Calculate(nullptr, Worked()); }), 520);
}

// A mortgage at 0 % is still paid down: the principal spread over its term.
TEST(RentalAnalysis, InterestFreeMortgageRepaysPrincipal)
{
    TRentalAnalysisInputs in = Bare(D(1, 1, 2000), D(1, 1, 2002));
    in.Mortgage1 = C(12000);
    in.Payments1 = 24;
    in.Price = C(12000);
    in.FutureValue = C(12000);
    const auto rows = Analyse(in);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[0].ActualCashOut, 6000, 1e-9);
    EXPECT_NEAR(rows[1].ActualCashOut, 6000, 1e-9);
    EXPECT_NEAR(rows[2].ActualCashOut, 0, 1e-9); // nothing left to repay at the sale
}
