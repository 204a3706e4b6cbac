// The schedule kinds of the dated amortization schedule, each against its own
// definition: Canadian (monthly interest at semiannual compounding), fixed
// principal (amount / n of principal plus the period's interest), interest
// only, no interest, and the Rule of 78's split of the finance charge; with
// the checks every schedule passes, and the errors of each kind.
#include <cmath>
#include <gtest/gtest.h>

#include "engine/amortization/amort_flex_methods.h"
#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

struct Expected {
    double pmt, interest;
};

struct MethodCase {
    const char* name;
    Loan loan;
    int rows;                        // payment rows
    Expected (*row)(int k);          // payment k, 1-based, before the last-period adjustment
    double lastPmt;                  // the last row's payment after the adjustment
    double financeCharge;
};

class MethodRows : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodRows, FollowTheirDefinition)
{
    const auto& c = GetParam();
    auto s = Calculated(c.loan);
    const auto& r = s->Rows();
    ASSERT_EQ(r.size(), static_cast<size_t>(c.rows) + 1);
    for (int k = 1; k <= c.rows; ++k) {
        SCOPED_TRACE(testing::Message() << "payment " << k);
        const Expected e = c.row(k);
        EXPECT_NEAR(r[k].Interest, e.interest, 1e-6);
        if (k < c.rows) {
            EXPECT_NEAR(r[k].Pmt, e.pmt, 1e-6);
        }
    }
    EXPECT_NEAR(r.back().Pmt, c.lastPmt, 1e-6);
    EXPECT_NEAR(Money(s->FinanceCharge), c.financeCharge, 1e-4);
    ExpectInvariants(*s);
}

Loan Of(uint8_t method, double amount, double rate, double payment, void (*more)(Loan&) = nullptr)
{
    Loan l;
    l.method = method;
    l.amount = amount;
    l.rate = rate;
    l.payment = payment;
    if (more != nullptr)
        more(l);
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, MethodRows,
    ::testing::Values(
        // 12000 over 12 at 1% a month: principal 12000 / 12 = 1000 every
        // month; interest 1% of the balance before it, 12000 - 1000 (k - 1):
        // 120, 110, ..., 10; finance charge 10 x (12 + 11 + ... + 1) = 780.
        MethodCase{"fixed_principal", Of(2, 12000, 12, 0), 12,
                   [](int k) { return Expected{1000 + 10.0 * (13 - k), 10.0 * (13 - k)}; }, 1010, 780},
        // 10000 / 3 = 3333.33 a month leaves a cent for the last payment:
        // interest 100, 66.67, 33.33 (1% of 10000, 6666.67, 3333.34).
        MethodCase{"fixed_principal_cent_left", Of(2, 10000, 12, 0, [](Loan& l) { l.term = 3; }), 3,
                   [](int k) {
                       const double interest[] = {100, 66.67, 33.33};
                       return Expected{3333.33 + interest[k - 1], interest[k - 1]};
                   },
                   3333.34 + 33.33, 200},
        // A payment given is the principal per payment: 1500 on 12000 at 1%
        // ends with payment 8 (12000 / 1500); interest 1% of 12000 - 1500 (k - 1).
        MethodCase{"fixed_principal_given", Of(2, 12000, 12, 1500), 8,
                   [](int k) { return Expected{1500 + 15.0 * (9 - k), 15.0 * (9 - k)}; }, 1515, 540},
        // Interest only on 12000 at 1%: 120 a month; the twelfth payment also
        // repays the 12000.
        MethodCase{"interest_only", Of(3, 12000, 12, 0), 12, [](int) { return Expected{120, 120}; }, 12120, 1440},
        // 1% points with the first payment: it pays the month's interest and
        // the 120 of points, counted once.
        MethodCase{"interest_only_points_with_first", Of(3, 12000, 12, 0, [](Loan& l) {
                       l.points = 1;
                       l.pointsPaidHow = 2;
                   }),
                   12, [](int k) { return k == 1 ? Expected{240, 240} : Expected{120, 120}; }, 12120, 1560},
        // No interest: 1200 over 12 is 12 payments of 100, whatever rate is given.
        MethodCase{"no_interest", Of(4, 1200, 0, 0), 12, [](int) { return Expected{100, 0}; }, 100, 0},
        MethodCase{"no_interest_rate_given", Of(4, 1200, 9, 0), 12, [](int) { return Expected{100, 0}; }, 100, 0},
        // Points paid with the origination row are its interest; the payments
        // carry none.
        MethodCase{"no_interest_points_at_origination", Of(4, 1200, 0, 0, [](Loan& l) {
                       l.points = 2;
                       l.pointsPaidHow = 1;
                   }),
                   12, [](int) { return Expected{100, 0}; }, 100, 24},
        // Rule of 78's on 1122 over 12 at 12.6%: PMT(1.05%; 12; -1122) =
        // 100.0035 (LibreOffice Calc), 100.00 to the cent; finance charge
        // 12 x 100 - 1122 = 78 = 12 x 13 / 2, so payment k carries (13 - k)
        // of interest: 12, 11, ..., 1.
        MethodCase{"rule_of_78_charge_78", Of(5, 1122, 12.6, 0), 12,
                   [](int k) { return Expected{100, 13.0 - k}; }, 100, 78},
        // Solved payment: PMT(1%; 12; -10000) = 888.49 (LibreOffice Calc),
        // F = 12 x 888.49 - 10000 = 661.88, interest (13 - k) x 661.88 / 78
        // to the cent (101.83, 93.34, ..., 16.97), whose first 11 add up to
        // 653.40: the 12th carries the 8.48 left of F (8.49 rounded alone).
        MethodCase{"rule_of_78_solved", Of(5, 10000, 12, 0), 12,
                   [](int k) {
                       auto cents = [](int j) { return std::round((13 - j) * 661.88 / 78 * 100) / 100; };
                       if (k < 12)
                           return Expected{888.49, cents(k)};
                       double first11 = 0;
                       for (int j = 1; j < 12; ++j)
                           first11 += cents(j);
                       return Expected{888.49, 661.88 - first11};
                   },
                   888.49, 661.88},
        // Points with the first payment: the first payment grows by the
        // points alone (1% of 1122 = 11.22), which also count as its interest.
        MethodCase{"rule_of_78_points_with_first", Of(5, 1122, 12.6, 0, [](Loan& l) {
                       l.points = 1;
                       l.pointsPaidHow = 2;
                   }),
                   12, [](int k) { return k == 1 ? Expected{111.22, 12 + 11.22} : Expected{100, 13.0 - k}; }, 100,
                   78 + 11.22}),
    [](const auto& info) { return std::string(info.param.name); });

// Canadian mortgages compound semiannually and pay monthly: the monthly rate
// is j = (1 + 0.06 / 2)^(1/6) - 1 = 0.00493862; every row's interest is j
// times the balance before it, to the cent (the grown balance is rounded
// with its sub-cent part first taken to one digit, so up to 0.0055 off).
TEST(FlexAmortMethods, CanadianInterestCompoundsSemiannually)
{
    Loan l = Of(1, 150000, 6, 0);
    l.compounding = 9;
    l.term = 300;
    auto s = Calculated(l);
    const double j = std::pow(1.03, 1.0 / 6) - 1;
    // PMT(j; 300; -150000) = 959.7099 (LibreOffice Calc)
    EXPECT_NEAR(Money(s->Payment), 959.71, 1e-9);
    const auto& r = s->Rows();
    ASSERT_EQ(r.size(), 301u);
    for (size_t k = 1; k < r.size(); ++k)
        EXPECT_NEAR(r[k].Interest, j * r[k - 1].PrinBal, 0.0056) << "payment " << k;
    ExpectInvariants(*s);
}

TEST(FlexAmortMethods, CanadianChecksComeBeforeAnythingIsStored)
{
    auto s = TschFlexAmort::Create(1);
    Loan l;
    l.method = 1;
    l.compounding = 9;
    l.frequency = 8; // quarterly payments
    l.term = 40;
    EXPECT_SCHEDULE_ERROR(Apply(*s, l), 203);
    EXPECT_EQ(s->Term, 0);
    l.frequency = 6;
    l.compounding = 6;
    EXPECT_SCHEDULE_ERROR(Apply(*s, l), 202);
    EXPECT_EQ(s->Term, 0);
}

TEST(FlexAmortMethods, CreateGivesTheKindOfEveryMethod)
{
    EXPECT_NE(dynamic_cast<TschNormalAmort*>(TschFlexAmort::Create(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<TschCanadianAmort*>(TschFlexAmort::Create(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<TschFixPrinAmort*>(TschFlexAmort::Create(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<TschIntOnlyAmort*>(TschFlexAmort::Create(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<TschNoIntAmort*>(TschFlexAmort::Create(4).get()), nullptr);
    EXPECT_NE(dynamic_cast<TschRules78Amort*>(TschFlexAmort::Create(5).get()), nullptr);
}

TEST(FlexAmortMethods, FixedPrincipalOfATermOfZeroIsRefused)
{
    TschFixPrinAmort s;
    Apply(s, Of(2, 12000, 12, 0, [](Loan& l) { l.term = 0; }));
    EXPECT_SCHEDULE_ERROR(s.SetFixedPrincipal(), 234);
    s.Term = 12;
    s.SetFixedPrincipal();
    EXPECT_DOUBLE_EQ(s.FixedPrincipal, 1000);
}

TEST(FlexAmortMethods, OddDaysOfALongFirstPeriodAreChargedOnce)
{
    // 15 January to 1 March on Actual/365: the 17 odd days to 1 February are
    // charged on the origination row, so the first payment covers only the
    // 28 days of February, for every kind that charges interest.
    for (uint8_t method : {0, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "method " << int(method));
        Loan l = Of(method, 12000, 12, 0, [](Loan& x) {
            x.first = D(2025, 3, 1);
            x.rateBasis = 4;
            x.oddDaysCalc = 3;
            x.oddDaysPaidWhen = 1;
        });
        auto s = Calculated(l);
        EXPECT_EQ(s->FirstPeriodKind, fpLong);
        EXPECT_EQ(s->Rows()[1].DaysSince, 28);
        // Simple interest for 17 days at 12% / 365: 12000 x 0.12 x 17 / 365 = 67.07.
        EXPECT_NEAR(s->Rows()[0].Interest, 67.07, 1e-6);
    }
}

TEST(FlexAmortMethods, ASingleInterestOnlyPaymentRepaysTheLoan)
{
    // One payment of a month's interest on 12000 at 1% and the 12000.
    Loan l = Of(3, 12000, 12, 0, [](Loan& x) { x.term = 1; x.lastPeriodAdjust = 0; });
    auto s = Calculated(l);
    ASSERT_EQ(s->RowCount(), 2u);
    EXPECT_NEAR(s->Rows()[1].Pmt, 12120, 1e-6);
    EXPECT_NEAR(s->Rows()[1].PrinBal, 0, 1e-6);
}

struct KindError {
    const char* name;
    Loan loan;
    int code;
    bool onCalculate;
};

class MethodErrors : public ::testing::TestWithParam<KindError> {};

TEST_P(MethodErrors, AreRaisedWithTheirCode)
{
    const auto& c = GetParam();
    auto s = TschFlexAmort::Create(c.loan.method);
    if (!c.onCalculate) {
        EXPECT_SCHEDULE_ERROR(Apply(*s, c.loan), c.code);
        return;
    }
    Apply(*s, c.loan);
    EXPECT_SCHEDULE_ERROR(s->Calculate(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MethodErrors,
    ::testing::Values(
        KindError{"rule_of_78_actual_365", Of(5, 1000, 12, 0, [](Loan& l) { l.rateBasis = 4; }), 223, false},
        KindError{"rule_of_78_annual_compounding", Of(5, 1000, 12, 0, [](Loan& l) { l.compounding = 10; }), 224,
                  false},
        KindError{"optimise_fixed_principal", Of(2, 1000, 12, 0, [](Loan& l) { l.optimizePayments = true; }), 228,
                  true},
        KindError{"optimise_interest_only", Of(3, 1000, 12, 0, [](Loan& l) { l.optimizePayments = true; }), 228,
                  true},
        KindError{"optimise_no_interest", Of(4, 1000, 0, 0, [](Loan& l) { l.optimizePayments = true; }), 228, true},
        KindError{"optimise_rule_of_78", Of(5, 1000, 12, 0, [](Loan& l) { l.optimizePayments = true; }), 228, true},
        KindError{"balloon_interest_only", Of(3, 1000, 12, 0, [](Loan& l) { l.balloonPeriod = 6; }), 235, true},
        KindError{"balloon_rule_of_78", Of(5, 1000, 12, 0, [](Loan& l) { l.balloonAmount = 100; }), 235, true},
        // 360 monthly payments from 2050 pass 1 January 2079.
        KindError{"limit_fixed_principal", Of(2, 36000, 12, 0, [](Loan& l) {
                      l.term = 360;
                      l.origination = D(2050, 1, 1);
                      l.first = D(2050, 2, 1);
                  }),
                  221, true},
        KindError{"limit_interest_only", Of(3, 36000, 12, 0, [](Loan& l) {
                      l.term = 360;
                      l.origination = D(2050, 1, 1);
                      l.first = D(2050, 2, 1);
                  }),
                  221, true},
        KindError{"limit_no_interest", Of(4, 36000, 0, 0, [](Loan& l) {
                      l.term = 360;
                      l.origination = D(2050, 1, 1);
                      l.first = D(2050, 2, 1);
                  }),
                  221, true},
        KindError{"limit_rule_of_78", Of(5, 36000, 12, 0, [](Loan& l) {
                      l.term = 360;
                      l.origination = D(2050, 1, 1);
                      l.first = D(2050, 2, 1);
                  }),
                  221, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
