#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/dates/clock.h"
#include "engine/depreciation/depreciation_errors.h"
#include "engine/advisors/lease_buy.h"

using namespace kelro;

namespace {

Currency Money(double v) { return Currency::FromDouble(v); }

// The asset is placed in service "today"; pin it.
class FixedClock {
public:
    FixedClock() { SetTodayProvider([] { return DMYtoStDate(15, 6, 2026); }); }
    ~FixedClock() { SetTodayProvider({}); }
};

// Tables whose automobile limits never bind, with one known lease row.
TAutoTables GenerousTables()
{
    TAutoTables t;
    for (auto& row : t.AutoLimits)
        row = {2026, 1e7f, 1e7f, 1e7f, 1e7f};
    for (auto& row : t.ElectricLimits)
        row = {2026, 1e7f, 1e7f, 1e7f, 1e7f};
    for (auto& row : t.AutoFirstYear)
        row = {2026, 1e7f};
    for (auto& row : t.ElectricFirstYear)
        row = {2026, 1e7f};
    t.LeaseB[0] = {19000, 10, 20, 30, 40, 50};
    t.LeaseB[1] = {21000, 11, 21, 31, 41, 51};
    t.LeaseA[0] = {19000, 1, 2, 3, 4, 5};
    t.LeaseA[1] = {21000, 6, 7, 8, 9, 10};
    return t;
}

// A plain case: no taxes, no depreciation, both resale values given.
TLeaseBuyInputs PlainCase()
{
    TLeaseBuyInputs in;
    in.AssetName = "Copier";
    in.Price = Money(10000);
    in.DownPayment = Money(1000);
    in.LoanRate = 6;
    in.LoanPayments = 12;
    in.LoanFrequency = 6;
    in.OverridePurchaseEnd = true;
    in.PurchaseEndValue = Money(8000);
    in.DiscountRate = 10;
    in.BusinessUsePct = 100;
    in.DepreciableLife = 5;
    in.LeasePayment = Money(500);
    in.LeasePayments = 12;
    in.LeaseFrequency = 6;
    in.OverrideLeaseEnd = true;
    in.LeaseEndValue = Money(7000);
    in.OptionPrice = Money(8000);
    return in;
}

// Depreciated, taxed, three years.
TLeaseBuyInputs TaxedCase()
{
    TLeaseBuyInputs in;
    in.Price = Money(10000);
    in.LoanRate = 6;
    in.LoanPayments = 36;
    in.DiscountRate = 8;
    in.BusinessUsePct = 100;
    in.OrdinaryTaxRate = 30;
    in.SaleTaxRate = 20;
    in.Depreciate = true;
    in.DepreciableLife = 5;
    in.DepreciationMethod = TequMACRSDep::Method200DB;
    in.LeasePayment = Money(300);
    in.LeasePayments = 36;
    in.OptionPrice = Money(1880);
    return in;
}

} // namespace

// Present values: each year's cash flow discounted by its own year at the
// discount rate, PV = sum over y of flow(y) / (1 + discount)^y. By hand:
//   loan payment = ROUND(PMT(0.06/12; 12; -9000); 2) = 774.60;
//   each month's interest rounded to cents as Calc's ROUND(x; 2) totals
//   295.18, so the level payments overpay by 0.02 (the payoff -0.02);
//   purchase flows: -1000 at origination, -12 x 774.60 + 8000 resale - payoff = -1295.18 in year 1;
//   PV -1000 - 1295.18 / 1.1 = -2177.4364 (Calc: -1000 + NPV(0.1; -1295.18));
//   lease: -12 x 500 = -6000 in year 1, PV -6000 / 1.1 = -5454.5455;
//   the lease costs 5454.55 - 2177.44 = 3277.11 more.
TEST(LeaseBuyTest, PlainCasePresentValues)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    lb.Calculate(PlainCase());
    EXPECT_EQ(lb.AnalysisPeriods, 12);
    EXPECT_EQ(lb.WholeYears, 1);
    EXPECT_EQ(lb.ExtraPeriods, 0);
    EXPECT_EQ(lb.LoanPayment, Money(-774.60));
    EXPECT_EQ(lb.FinancedAmount, Money(9000));
    EXPECT_NEAR(lb.TotalInterest.ToDouble(), 295.17, 0.06); // cent rounding of each period's interest
    EXPECT_NEAR(lb.PurchasePV.ToDouble(), -2177.4364, 1e-4);
    EXPECT_EQ(lb.LeasePV, Money(-5454.5455));
    EXPECT_EQ(lb.PurchaseEndValue, Money(8000));
    EXPECT_EQ(lb.LeaseEndValue, Money(7000));
    // The option price is above the end value: no gain, no tax on it.
    EXPECT_EQ(lb.LeaseSaleTax.Raw(), 0);
    EXPECT_NE(lb.Texts[3].find("the lease will cost $3,277.11 more than the financing scenario ($5,454.55 vs. "
                               "$2,177.44)"),
              std::string::npos)
        << lb.Texts[3];
}

// Zero discount rate: the present values are the plain sums.
TEST(LeaseBuyTest, ZeroDiscountIsPlainSum)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = PlainCase();
    in.DiscountRate = 0;
    lb.Calculate(in);
    long double purchase = 0, lease = 0;
    for (int y = 0; y < TadvLeaseBuy::Columns; ++y) {
        purchase += lb.PurchaseCashFlow[y];
        lease += lb.LeaseCashFlow[y];
    }
    EXPECT_NEAR(lb.PurchasePV.ToDouble(), static_cast<double>(purchase), 1e-4);
    EXPECT_EQ(lb.LeasePV, Money(-6000));
}

// A 30,000 asset over 3 years at an 8 % discount rate, no taxes: the loan
// of 27,000 at 6 % over 36 months pays ROUND(PMT(0.005; 36; -27000); 2) =
// 821.39 a month; each month's interest rounded to cents (Calc ROUND) totals
// 2,570.15 and leaves 0.11 unpaid (the payoff); the asset is sold for 15,000.
// Purchase: -3,000, then -9,856.68 a year, the last year + 15,000 - 0.11:
// -3000 + NPV(0.08; -9856.68; -9856.68; 5143.21) = -16,494.2240. Lease:
// 450 a month, -5,400 a year: NPV(0.08; -5400; -5400; -5400) = -13,916.3237.
// (Discounting the summed flows once by simple interest over the three
// years gave -14,169.46 and -13,064.52.)
TEST(LeaseBuyTest, EachYearIsDiscountedByItsOwnYear)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    TLeaseBuyInputs in;
    in.Price = Money(30000);
    in.DownPayment = Money(3000);
    in.LoanRate = 6;
    in.LoanPayments = 36;
    in.DiscountRate = 8;
    in.BusinessUsePct = 100;
    in.DepreciableLife = 5;
    in.OverridePurchaseEnd = true;
    in.PurchaseEndValue = Money(15000);
    in.LeasePayment = Money(450);
    in.LeasePayments = 36;
    in.OverrideLeaseEnd = true;
    in.LeaseEndValue = Money(15000);
    in.OptionPrice = Money(15000);
    lb.Calculate(in);
    ASSERT_EQ(lb.LastYear, 3);
    EXPECT_EQ(lb.LoanPayment, Money(-821.39));
    EXPECT_NEAR(lb.TotalInterest.ToDouble(), 2570.15, 1e-9);
    EXPECT_NEAR(lb.PurchasePV.ToDouble(), -16494.2240, 1e-4);
    EXPECT_EQ(lb.LeasePV, Money(-13916.3237));
}

// IRS Publication 946 Table A-1 (5-year property, 200 % DB, half year):
// 20 %, 32 %, 19.2 % -> 2000, 3200, 1920 on 10000; book values 8000, 4800, 2880.
// Loan: ROUND(PMT(0.005; 36; -10000); 2) = 304.22; interest by year from the
// closed-form balance: 514.69, 321.28, 115.93. Tax savings 30 % of
// depreciation + interest. Year 3 adds the resale at book value (no gain).
// Flows -2896.23, -2594.26, -159.84; PV at 8 %: Calc NPV(0.08; -2896.23;
// -2594.26; -159.84) = -5032.73. Lease: 12 x 300 less 30 % tax savings =
// -2520 a year; option gain 2880 - 1880 = 1000 less 20 % tax = +800 in year 3;
// PV -2520 / 1.08 - 2520 / 1.08^2 - 1720 / 1.08^3 = -5859.2186 (Calc NPV).
TEST(LeaseBuyTest, DepreciatedAndTaxedCase)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    lb.Calculate(TaxedCase());
    EXPECT_NEAR(lb.Depreciation[0], 2000, 1e-6);
    EXPECT_NEAR(lb.Depreciation[1], 3200, 1e-6);
    EXPECT_NEAR(lb.Depreciation[2], 1920, 1e-6);
    EXPECT_EQ(lb.Depreciation[3], 0); // after the analysis
    EXPECT_NEAR(lb.AdjustedBasis[3], 2880, 1e-6);
    EXPECT_EQ(lb.PurchaseEndValue, Money(2880));
    EXPECT_EQ(lb.LeaseEndValue, Money(2880));
    EXPECT_NEAR(lb.InterestYear[1], 514.69, 0.06);
    EXPECT_NEAR(lb.InterestYear[3], 115.93, 0.06);
    EXPECT_NEAR(lb.PurchasePV.ToDouble(), -5032.73, 0.1);
    EXPECT_EQ(lb.LeaseSaleTax, Money(-200));
    EXPECT_NEAR(lb.LeasePV.ToDouble(), -5859.2186, 1e-4);
}

// The purchase side of the case above by hand (Python, decimal arithmetic):
// payment ROUND(PMT(0.005; 36; -10000); 2) = 304.22; each month's interest
// rounded half away from zero as Calc's ROUND(x; 2) totals I = 951.88 over
// the 36 months (514.70, 321.26, 115.92 a year); the last payment clears the
// balance, so year 3 pays 3,650.60. Each year's tax saving in cents:
// ROUND(0.3 x (2000 + 514.70); 2) = 754.41, ROUND(0.3 x (3200 + 321.26); 2)
// = 1056.38, ROUND(0.3 x (1920 + 115.92); 2) = 610.78. Year by year
// -2896.23, -2594.26 and, with the resale of 2880, -159.82; each discounted
// by its year at 8 %: Calc NPV(0.08; -2896.23; -2594.26; -159.82) =
// -5032.7245.
TEST(LeaseBuyTest, PurchasePresentValueByHand)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    lb.Calculate(TaxedCase());
    EXPECT_NEAR(lb.TotalInterest.ToDouble(), 951.88, 1e-9);
    EXPECT_NEAR(lb.InterestYear[1], 514.70, 1e-9);
    EXPECT_NEAR(lb.InterestYear[2], 321.26, 1e-9);
    EXPECT_NEAR(lb.InterestYear[3], 115.92, 1e-9);
    EXPECT_NEAR(lb.PurchasePV.ToDouble(), -5032.7245, 1e-4);
    EXPECT_EQ(lb.FinanceTaxSavings[2], 1056.38);
}

// A loan longer than the lease: the analysis covers the shorter term.
TEST(LeaseBuyTest, ShorterTermLimitsTheAnalysis)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = TaxedCase();
    in.LoanPayments = 60;
    lb.Calculate(in);
    EXPECT_EQ(lb.AnalysisPeriods, 36);
    EXPECT_EQ(lb.WholeYears, 3);
    EXPECT_EQ(lb.LoanPaymentsYear[4], 0);
    // A partial year: 18 payments are one year and 6 periods; its depreciation is halved.
    in.LoanPayments = 18;
    lb.Calculate(in);
    EXPECT_EQ(lb.WholeYears, 1);
    EXPECT_EQ(lb.ExtraPeriods, 6);
    EXPECT_EQ(lb.LastYear, 2);
    EXPECT_NEAR(lb.Depreciation[1], 3200 / 2.0, 1e-6);
    // The loan ends with the analysis: its payments, the last one clearing the
    // balance, repay the 10,000 and the interest, leaving no payoff.
    EXPECT_NEAR(lb.LoanPaymentsYear[2], 6 * lb.LoanPayment.ToDouble(), 0.5);
    EXPECT_NEAR(lb.LoanPaymentsYear[1] + lb.LoanPaymentsYear[2], -(10000 + lb.TotalInterest.ToDouble()), 1e-6);
    EXPECT_EQ(lb.LoanPayoff.Raw(), 0);
}

// Automobile lease inclusion from the ordinary (B) or electric (A) table for
// the price, times business use: row (19000, 21000] holds 20000.
// A loan rate with decimals that single precision does not hold: 500,000
// financed at 7.03 % over 360 months. Interest from a LibreOffice Calc sheet
// of the schedule: payment ROUND(PMT(0.0703/12; 360; -500000); 2) = 3336.59,
// each month's interest ROUND(balance * 0.0703/12; 2): 701175.10 over the
// whole loan, 4094.00 in year 29 (payments 337 to 348). A rate divided in
// single precision charged about 0.50 more.
TEST(LeaseBuyTest, LoanRateIsTheDecimalTyped)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    TLeaseBuyInputs in = PlainCase();
    in.Price = Money(510000);
    in.DownPayment = Money(10000);
    in.LoanRate = 7.03f;
    in.LoanPayments = 360;
    in.LeasePayments = 360;
    lb.Calculate(in);
    EXPECT_DOUBLE_EQ(lb.LoanPayment.ToDouble(), -3336.59);
    EXPECT_NEAR(lb.InterestYear[29], 4094.00, 0.005);
    EXPECT_NEAR(lb.TotalInterest.ToDouble(), 701175.10, 0.005);
}

TEST(LeaseBuyTest, AutomobileLeaseInclusion)
{
    FixedClock clock;
    TadvLeaseBuy lb(GenerousTables());
    auto in = TaxedCase();
    in.Price = Money(20000);
    in.IsAuto = true;
    in.BusinessUsePct = 60;
    lb.Calculate(in);
    EXPECT_EQ(lb.LeaseInclusionValue, 19000);
    EXPECT_NEAR(lb.LeaseInclusion[1], 10 * 0.6, 1e-5);
    EXPECT_NEAR(lb.LeaseInclusion[3], 30 * 0.6, 1e-5);
    in.IsElectric = true;
    lb.Calculate(in);
    EXPECT_NEAR(lb.LeaseInclusion[2], 2 * 0.6, 1e-5);
    // Without tables an automobile cannot be analysed.
    TadvLeaseBuy bare(std::optional<TAutoTables>{});
    try {
        bare.Calculate(in);
        FAIL() << "no exception";
    } catch (const EDepreciation& e) {
        EXPECT_EQ(e.Code(), 311);
    }
}

// An automobile placed in service today (2026) takes the shipped tables'
// last limits, those of 2004, and the narrative says so; an asset that is
// no automobile has no such sentence.
TEST(LeaseBuyTest, AutomobileAfterTheTablesIsNamedInTheNarrative)
{
    FixedClock clock;
    const auto shipped = LoadAutoTables(std::filesystem::path(KELRO_BINARY_DIR) / AutoTablesFileName);
    ASSERT_TRUE(shipped.has_value());
    TadvLeaseBuy lb(shipped);
    auto in = TaxedCase();
    in.Price = Money(20000);
    in.IsAuto = true;
    lb.Calculate(in);
    EXPECT_EQ(lb.LaterYearLimits, 2004);
    const std::string sentence = "The automobile limits used are those of 2004, the last year the tables hold. ";
    EXPECT_NE(lb.Texts[0].find(sentence), std::string::npos) << lb.Texts[0];
    in.IsAuto = false;
    lb.Calculate(in);
    EXPECT_EQ(lb.LaterYearLimits, 0);
    EXPECT_EQ(lb.Texts[0].find("automobile limits"), std::string::npos);
}

struct LeaseBuyError {
    const char* name;
    void (*change)(TLeaseBuyInputs&);
    int code;
};
class LeaseBuyErrors : public ::testing::TestWithParam<LeaseBuyError> {};
TEST_P(LeaseBuyErrors, RaiseAndKeepResults)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    lb.Calculate(PlainCase());
    const auto narrative = lb.Narrative;
    const Currency pv = lb.PurchasePV;
    auto in = PlainCase();
    GetParam().change(in);
    try {
        lb.Calculate(in);
        FAIL() << "no exception";
    } catch (const ECodedError& e) {
        EXPECT_EQ(e.Code(), GetParam().code);
    }
    EXPECT_EQ(lb.Narrative, narrative);
    EXPECT_EQ(lb.PurchasePV, pv);
    EXPECT_EQ(lb.Inputs.LoanPayments, 12);
}
INSTANTIATE_TEST_SUITE_P(
    Codes, LeaseBuyErrors,
    ::testing::Values(
        LeaseBuyError{"TooManyPeriods", [](TLeaseBuyInputs& in) { in.LoanPayments = 400; }, 104},
        LeaseBuyError{"TooManyYears", [](TLeaseBuyInputs& in) {
                          in.LoanPayments = in.LeasePayments = 35;
                          in.LoanFrequency = in.LeaseFrequency = 10;
                      }, 103},
        // 373 monthly payments: 31 years and one period, a 32nd year.
        LeaseBuyError{"LastYearPastColumn31", [](TLeaseBuyInputs& in) { in.LoanPayments = in.LeasePayments = 373; },
                      103},
        LeaseBuyError{"FrequenciesDiffer", [](TLeaseBuyInputs& in) {
                          in.LeasePayments = 48;
                          in.LoanPayments = 36;
                          in.LoanFrequency = 8;
                      }, 102},
        LeaseBuyError{"ZeroPrice", [](TLeaseBuyInputs& in) { in.Price = in.DownPayment = Money(0); }, 105},
        LeaseBuyError{"DownPaymentEqualsPrice", [](TLeaseBuyInputs& in) { in.DownPayment = in.Price; }, 106},
        LeaseBuyError{"ZeroLoanRate", [](TLeaseBuyInputs& in) { in.LoanRate = 0; }, 107},
        LeaseBuyError{"NoLoanPayments", [](TLeaseBuyInputs& in) { in.LoanPayments = 0; }, 108},
        // Over the shorter term, no lease payment would leave an analysis of
        // no period at all ("the first 0 of the 48 payments").
        LeaseBuyError{"NoLeasePayments", [](TLeaseBuyInputs& in) { in.LeasePayments = 0; }, 111},
        LeaseBuyError{"BadFrequency", [](TLeaseBuyInputs& in) { in.LeaseFrequency = 0; }, AdvisorCodeOutOfRange},
        LeaseBuyError{"NegativeLeaseCount", [](TLeaseBuyInputs& in) { in.LeasePayments = -1; },
                      AdvisorCodeOutOfRange},
        LeaseBuyError{"BusinessUseAbove100", [](TLeaseBuyInputs& in) {
                          in.Depreciate = true;
                          in.BusinessUsePct = 120;
                      }, 305}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero depreciable life becomes the longer term in years, rounded up.
TEST(LeaseBuyTest, ZeroLifeFromLongerTerm)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = TaxedCase();
    in.DepreciableLife = 0;
    in.LoanPayments = 40;
    lb.Calculate(in);
    EXPECT_EQ(lb.Inputs.DepreciableLife, 4); // 40 / 12 = 3 rest 4
}

// The acquisition costs are paid when the lease starts whatever their
// deduction timing; only the year of the deduction moves.
TEST(LeaseBuyTest, AcquisitionCostsPaidUpFrontDeductedWhenChosen)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = TaxedCase();
    in.AcquisitionCosts = Money(600);
    for (uint8_t timing : {0, 1, 2}) {
        in.AcquisitionTiming = timing;
        lb.Calculate(in);
        EXPECT_NEAR(lb.LeaseCashFlow[0] - lb.LeaseTaxSavings[0], -600, 1e-6) << int(timing);
        long double deducted = 0;
        for (double d : lb.LeaseDeductions)
            deducted += d;
        // 36 x 300 lease payments plus the 600 costs, once.
        EXPECT_NEAR(static_cast<double>(deducted), 10800 + 600, 1e-6) << int(timing);
    }
    in.AcquisitionTiming = 2;
    lb.Calculate(in);
    EXPECT_NEAR(lb.LeaseDeductions[3], 3600 + 600, 1e-6);
}

// Every narrative branch, each line at most 85 characters.
struct NarrativeCase {
    const char* name;
    void (*change)(TLeaseBuyInputs&);
    std::vector<std::string> expected;
};
class LeaseBuyNarrative : public ::testing::TestWithParam<NarrativeCase> {};
TEST_P(LeaseBuyNarrative, HoldsItsSentences)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = TaxedCase();
    GetParam().change(in);
    lb.Calculate(in);
    std::string all;
    for (const auto& t : lb.Texts)
        all += t;
    for (const auto& s : GetParam().expected)
        EXPECT_NE(all.find(s), std::string::npos) << s << "\n---\n" << all;
    // A clause that does not apply leaves no comma behind.
    for (const char* stray : {" ,", ",,", "from,", "including ,"})
        EXPECT_EQ(all.find(stray), std::string::npos) << stray << "\n---\n" << all;
    for (const auto& line : lb.Narrative)
        EXPECT_LE(line.size(), 85u) << line;
    // Five texts, each followed by an empty line; the fifth is empty.
    ASSERT_GE(lb.Narrative.size(), 2u);
    EXPECT_EQ(lb.Narrative[lb.Narrative.size() - 1], "");
    EXPECT_EQ(lb.Narrative[lb.Narrative.size() - 2], "");
    EXPECT_TRUE(lb.Texts[4].empty());
}
INSTANTIATE_TEST_SUITE_P(
    Branches, LeaseBuyNarrative,
    ::testing::Values(
        NarrativeCase{"DiscountAndTaxRates", [](TLeaseBuyInputs&) {},
                      {"acquisition of the asset, there were", "initial value of the asset is $10,000.00. ",
                       "your discount rate is 8.000% and that your marginal tax rate is 30.000%. ",
                       "The asset will be used for business 100% of the time. Depreciation will be taken on the buy "
                       "side. ",
                       "Present Value Analysis", "that the asset will have a fair market value (adjusted basis) of "
                       "$2,880.00. ",
                       // The payments as the schedule pays them: 10,000 + the
                       // interest 951.88 (PurchasePresentValueByHand), not
                       // 36 x 304.22 = 10,951.92.
                       "the amount being financed is $10,000.00 and the total of the 36 payments will be "
                       "($10,951.88). ",
                       " There is no sales tax being collected on this purchase. ",
                       "Your out-of-pocket expenses including the total of the periodic payment is ",
                       "The total tax savings from depreciation and the interest deduction is ",
                       "Other out-of-pocket expenses will come to $0.00. ",
                       "The total tax savings from regular lease payments is ",
                       "bought and then immediately sold for a profit of $1,000.00. (There will be a tax liability "
                       "of ($200.00) as the result of this sale.) ",
                       // PVs -5859.2186 (DepreciatedAndTaxedCase) and -5032.7245
                       // (PurchasePresentValueByHand), stated 5,859.22 and
                       // 5,032.72: the difference of the stated figures is 826.50.
                       "the lease will cost $826.50 more than the financing scenario ($5,859.22 vs. $5,032.72). "
                       "All things being equal, it seems as if the financing is the best course to follow. "}},
        NarrativeCase{"NamedDiscountOnlyNoDepreciation179", [](TLeaseBuyInputs& in) {
                          in.AssetName = "Truck";
                          in.OrdinaryTaxRate = 0;
                          in.Depreciate = false;
                          in.Section179 = Money(1000);
                          in.BusinessUsePct = 80;
                          in.OptionPrice = Money(5000);
                      },
                      {"acquisition of the Truck, there were", "your discount rate is 8.000%. ",
                       "used for business 80% of the time. No depreciation will be taken. However, a 179 expense "
                       "deduction will be taken. ",
                       "expected that the Truck will have", "The total tax savings from the 179 Deduction and",
                       "and assuming that the asset is not purchased at the end of the lease, will be "}},
        NarrativeCase{"TaxOnlyCashAnalysisDepreciation179", [](TLeaseBuyInputs& in) {
                          in.DiscountRate = 0;
                          in.Section179 = Money(1000);
                      },
                      {"Additionally, it is assumed that your marginal tax rate is 30.000%. ",
                       "Also, a 179 expense deduction will be taken. ",
                       "Since a discount rate was NOT indicated, the conclusion is based upon a Cash Analysis."}},
        NarrativeCase{"NoBusinessUse", [](TLeaseBuyInputs& in) { in.BusinessUsePct = 0; },
                      {"The asset will not be used for business. There will be no allowance for depreciation nor "
                       "will a 179 expense deduction be taken. "}},
        NarrativeCase{"FinancedSalesTax", [](TLeaseBuyInputs& in) {
                          in.SalesTaxRate = 5;
                          in.FinanceSalesTax = true;
                      },
                      {"the amount being financed, including sales tax, is $10,500.00",
                       "Since sales or use taxes are being financed, the total include $500.00 to cover these local "
                       "taxes. "}},
        NarrativeCase{"SalesTaxUpFrontAndEveryExpense", [](TLeaseBuyInputs& in) {
                          in.SalesTaxRate = 5;
                          in.DownPayment = Money(1000);
                          in.PropertyTaxRate = 1;
                          in.PropertyTaxOnPurchase = in.PropertyTaxOnLease = true;
                          in.AcquisitionCosts = Money(400);
                          in.LeaseSalesTaxRate = 4;
                          in.MiscAnnualExpense = Money(100);
                          in.TerminationFee = Money(250);
                      },
                      // Property tax 1 % of the book values 8,000, 4,800 and
                      // 2,880: 156.80 on either side. Lease: 400 + 4 % of
                      // 10,000 + 3 x 100 + 156.80 + 250 = 1,506.80.
                      {"there will be an up front charge of ($500.00) to cover local sales taxes. ",
                       "Your out-of-pocket expenses including downpayment of ($1,000.00), sales tax of ($500.00), "
                       "property tax of ($156.80) and the total",
                       "The total tax savings from a sales tax deduction, depreciation, a property tax deduction and the interest",
                       "Other out-of-pocket expenses including up front acquisition costs of ($400.00), applicable "
                       "sales tax of ($400.00), miscellaneous periodic lease expenses of ($300.00), property taxes "
                       "of ($156.80) and end-of-lease expenses of ($250.00) will come to ($1,506.80). ",
                       "The total tax savings from the initial acquisition costs, periodic miscellaneous lease "
                       "expenses, an end-of-lease charge and regular lease payments is "}},
        // Lease of 12 x 200 less 30 % tax savings = -1680 a year, plus the 800
        // option gain in year 3: Calc NPV(0.08; -1680; -1680; -880) = -3694.4571;
        // financing -5032.7245, stated 5,032.72, costs 5,032.72 - 3,694.46 =
        // 1,338.26 more.
        NarrativeCase{"FinancingCostsMore", [](TLeaseBuyInputs& in) { in.LeasePayment = Money(200); },
                      {"the financing will cost $1,338.26 more than leasing ($5,032.72 vs. $3,694.46). All things "
                       "being equal, it seems that leasing is the best course to follow. "}}),
    [](const auto& info) { return std::string(info.param.name); });

// Listed property that is not an automobile: year 1 only, value x (first
// table % + second table %) for a recovery period below 7 years:
// 10,000 x (2 % + 1 %) = 300, times 80 % business use = 240.
TEST(LeaseBuyTest, ListedPropertyInclusionInYearOne)
{
    FixedClock clock;
    TAutoTables tables = GenerousTables();
    tables.ListedA[0].fill(2);
    tables.ListedB[0].fill(1);
    TadvLeaseBuy lb(tables);
    auto in = TaxedCase();
    in.IsListed = true;
    in.BusinessUsePct = 80;
    lb.Calculate(in);
    EXPECT_NEAR(lb.LeaseInclusion[1], 240, 1e-3);
    EXPECT_EQ(lb.LeaseInclusion[2], 0);
    // The inclusion is taxable income: it lowers the year's deduction.
    EXPECT_NEAR(lb.LeaseDeductions[1], 3600 - 240, 1e-3);
}

// Sold below its book value: a loss on the sale saves tax, told as a
// saving, never among the out-of-pocket expenses. Book value 2,880, sold
// for 1,880: 20 % of 1,000 = 200.
TEST(LeaseBuyTest, SaleBelowBookValueSavesTax)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = TaxedCase();
    in.OverridePurchaseEnd = true;
    in.PurchaseEndValue = Money(1880);
    lb.Calculate(in);
    EXPECT_EQ(lb.PurchaseSaleTax, Money(200));
    EXPECT_NE(lb.Texts[1].find(" Your out-of-pocket expenses including the total of the periodic payment is "),
              std::string::npos)
        << lb.Texts[1];
    EXPECT_NE(lb.Texts[1].find("Since the asset is sold for less than its adjusted basis, the loss on the sale saves "
                               "$200.00 in tax. "),
              std::string::npos)
        << lb.Texts[1];
}

// ---- the narrative adds up ------------------------------------------------------

namespace {

// The money figure the text states right after `phrase`: "$1,234.56" or
// "($1,234.56)" as a number; NaN when the phrase is missing.
double StatedAfter(const std::string& text, const std::string& phrase)
{
    const size_t at = text.find(phrase);
    if (at == std::string::npos)
        return std::nan("");
    size_t k = at + phrase.size();
    const bool negative = k < text.size() && text[k] == '(';
    std::string digits;
    for (k += negative ? 2 : 1; k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) ||
                                                    text[k] == ',' || text[k] == '.');
         ++k)
        if (text[k] != ',')
            digits += text[k];
    if (!digits.empty() && digits.back() == '.')
        digits.pop_back();
    const double v = std::stod(digits);
    return negative ? -v : v;
}

// A truck of 40,000 bought with 5,000 down and 48 monthly payments at 7 %
// (interest fully deductible), or leased for 48 x 850 with a refundable
// deposit of 1,000; 8 % discount rate, all business use, 30 % tax on
// income and 15 % on the sale, depreciated over 5 years at 200 % declining
// balance.
TLeaseBuyInputs Truck()
{
    TLeaseBuyInputs in;
    in.AssetName = "Truck";
    in.Price = Money(40000);
    in.DownPayment = Money(5000);
    in.LoanRate = 7;
    in.LoanPayments = 48;
    in.InterestDeductiblePct = 100;
    in.DiscountRate = 8;
    in.BusinessUsePct = 100;
    in.OrdinaryTaxRate = 30;
    in.SaleTaxRate = 15;
    in.Depreciate = true;
    in.DepreciableLife = 5;
    in.DepreciationMethod = TequMACRSDep::Method200DB;
    in.LeasePayment = Money(850);
    in.LeasePayments = 48;
    in.RefundableDeposit = Money(1000);
    return in;
}

} // namespace

// Each figure the financing paragraph states against a hand calculation,
// and the paragraph's own sum: out-of-pocket = payments - down payment; net
// cost = out-of-pocket + tax savings + selling price, to the cent.
// The loan by hand (Python, decimal): payment ROUND(PMT(0.07/12; 48;
// -35000); 2) = 838.12; each month's interest rounded to cents totals
// 5,229.68 and the last payment, which clears the balance, is 838.04, so the
// schedule pays 35,000 + 5,229.68 = 40,229.68 (not 48 x 838.12 = 40,229.76).
// Depreciated over 5 years (IRS Publication 946 Table A-1: 20, 32, 19.2,
// 11.52 %): 8,000, 12,800, 7,680 and 4,608, book value 40,000 x 17.28 % =
// 6,912. The interest by year (the same Python schedule): 2,201.12,
// 1,633.19, 1,024.21, 371.16. Each year's tax saving in cents, ROUND(0.3 x
// (depreciation + interest); 2): 3,060.34 + 4,329.96 + 2,611.26 + 1,493.75
// = 11,495.31; net cost 45,229.68 - 11,495.31 - 6,912.00 = 26,822.37.
// Without depreciation the life is the term, 4 years (200 % declining
// balance, half year, to straight line in year 4: 25, 37.5, 18.75, 12.5 %),
// book value 40,000 x 6.25 % = 2,500; tax savings 660.34 + 489.96 + 307.26
// + 111.35 = 1,568.91; net cost 45,229.68 - 1,568.91 - 2,500.00 =
// 41,160.77.
struct TruckCase {
    const char* name;
    bool depreciate;
    float life;
    double taxSavings, sellingPrice, netCost;
};
class LeaseBuyNarrativeSums : public ::testing::TestWithParam<TruckCase> {};
TEST_P(LeaseBuyNarrativeSums, FinancingParagraphAddsUpToTheCent)
{
    FixedClock clock;
    const TruckCase& c = GetParam();
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = Truck();
    in.Depreciate = c.depreciate;
    in.DepreciableLife = c.life;
    lb.Calculate(in);
    const std::string& t = lb.Texts[1];
    const double payments = StatedAfter(t, "the total of the 48 payments will be ");
    const double outOfPocket = StatedAfter(t, "and the total of the periodic payment is ");
    const double savings = StatedAfter(t, "the interest deduction is ");
    const double price = StatedAfter(t, "the estimated selling price of ");
    const double net = StatedAfter(t, ", will be ");
    EXPECT_DOUBLE_EQ(payments, -40229.68) << t;
    EXPECT_DOUBLE_EQ(outOfPocket, -45229.68) << t;
    EXPECT_DOUBLE_EQ(savings, c.taxSavings) << t;
    EXPECT_DOUBLE_EQ(price, c.sellingPrice) << t;
    EXPECT_DOUBLE_EQ(net, c.netCost) << t;
    EXPECT_NEAR(outOfPocket, payments - 5000, 0.001);
    EXPECT_NEAR(net, outOfPocket + savings + price, 0.001);
    // The stated net cost is the one the conclusion is computed from: the sum
    // of the purchase side's yearly flows.
    long double flows = 0;
    for (double v : lb.PurchaseCashFlow)
        flows += v;
    EXPECT_NEAR(static_cast<double>(flows), c.netCost, 0.005);
    // The schedule's payments clear the loan: nothing is left to pay off.
    EXPECT_EQ(lb.LoanPayoff.Raw(), 0);
}
INSTANTIATE_TEST_SUITE_P(Truck, LeaseBuyNarrativeSums,
                         ::testing::Values(TruckCase{"depreciated", true, 5, 11495.31, 6912.00, -26822.37},
                                           TruckCase{"not_depreciated", false, 0, 1568.91, 2500.00, -41160.77}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each paragraph adds up also where a figure is easily left out: a lease
// shorter than the loan (the loan's balance is paid off at the sale), a
// sale above book value (tax owed on the gain), miscellaneous lease
// expenses over a part year, and an option gain under a dollar.
// Financing: out-of-pocket + tax savings + selling price = net cost.
// Lease: payments + other expenses + tax savings + option gain + its tax =
// net cost (the refundable deposit comes back).
struct SumsCase {
    const char* name;
    void (*change)(TLeaseBuyInputs&);
    const char* named; // a piece the narrative must name
};
class LeaseBuyParagraphSums : public ::testing::TestWithParam<SumsCase> {};
TEST_P(LeaseBuyParagraphSums, EachParagraphAddsUp)
{
    FixedClock clock;
    TadvLeaseBuy lb(std::optional<TAutoTables>{});
    auto in = Truck();
    GetParam().change(in);
    lb.Calculate(in);
    const std::string all = lb.Texts[1] + lb.Texts[2];
    EXPECT_NE(all.find(GetParam().named), std::string::npos) << all;

    const std::string& t2 = lb.Texts[1];
    const double outOfPocket = StatedAfter(t2, "the total of the periodic payment is ");
    const double savings = StatedAfter(t2, "the interest deduction is ");
    const double price = StatedAfter(t2, "the estimated selling price of ");
    const double net = StatedAfter(t2, ", will be ");
    EXPECT_NEAR(net, outOfPocket + savings + price, 0.001) << t2;

    const std::string& t3 = lb.Texts[2];
    const double leasePayments = StatedAfter(t3, " lease payments will be ");
    const double other = StatedAfter(t3, " will come to ");
    const double leaseSavings = StatedAfter(t3, "regular lease payments is ");
    double gain = StatedAfter(t3, "sold for a profit of ");
    double gainTax = StatedAfter(t3, "There will be a tax liability of ");
    if (std::isnan(gain))
        gain = gainTax = 0;
    const double leaseNet = StatedAfter(t3, ", will be ");
    EXPECT_NEAR(leaseNet, leasePayments + other + leaseSavings + gain + gainTax, 0.001) << t3;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, LeaseBuyParagraphSums,
    ::testing::Values(
        SumsCase{"lease_shorter_than_loan", [](TLeaseBuyInputs& in) { in.LeasePayments = 36; },
                 "the payoff of the remaining balance of "},
        SumsCase{"sold_above_book_value",
                 [](TLeaseBuyInputs& in) {
                     in.OverridePurchaseEnd = true;
                     in.PurchaseEndValue = Money(9000);
                 },
                 "tax on the sale of the asset"},
        SumsCase{"misc_expenses_over_a_part_year",
                 [](TLeaseBuyInputs& in) {
                     in.LoanPayments = in.LeasePayments = 42;
                     in.MiscAnnualExpense = Money(120);
                     in.TerminationFee = Money(300);
                     in.AcquisitionCosts = Money(450);
                     in.LeaseSalesTaxRate = 6.25f;
                     in.PropertyTaxRate = 1.5f;
                     in.PropertyTaxOnPurchase = in.PropertyTaxOnLease = true;
                     in.SalesTaxRate = 7.125f;
                 },
                 "miscellaneous periodic lease expenses"},
        SumsCase{"option_gain_under_a_dollar",
                 [](TLeaseBuyInputs& in) {
                     in.OverrideLeaseEnd = true;
                     in.LeaseEndValue = Money(5000.40);
                     in.OptionPrice = Money(5000);
                 },
                 "sold for a profit of $0.40"}),
    [](const auto& info) { return std::string(info.param.name); });
