// The dated amortization schedule: level-payment loans row by row, the solved
// unknowns, interest-only periods, balloons, points, acceleration, the US
// rule, the last-period adjustment, and the errors of its interface.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "engine/loans/loan_equations.h"
#include "engine/loans/loan_errors.h"
#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

// Closed formulas of a level-payment loan at periodic rate i, as LibreOffice
// Calc gives them: PMT, IPMT, PPMT, and the balance after k payments of a
// (=-FV(i; k; -a; pv)).
long double Pmt(long double i, int n, long double pv) { return pv * i / (1 - std::pow(1 + i, -n)); }
long double Balance(long double i, int k, long double a, long double pv)
{
    return pv * std::pow(1 + i, k) - a * (std::pow(1 + i, k) - 1) / i;
}
long double Ipmt(long double i, int k, int n, long double pv) { return i * Balance(i, k - 1, Pmt(i, n, pv), pv); }
long double Ppmt(long double i, int k, int n, long double pv) { return Pmt(i, n, pv) - Ipmt(i, k, n, pv); }

struct RegularCase {
    const char* name;
    Loan loan;
    long double periodicRate;
    double payment; // Calc PMT rounded to cents
};

class RegularLoan : public ::testing::TestWithParam<RegularCase> {};

// Origination exactly one period before the first payment, rate basis 0,
// payment solved. Each row's interest is rounded to cents, so the schedule
// drifts from the exact closed forms by at most 0.0055 of interest per row,
// compounded: that bound is the tolerance of the balance, and the interest
// may be off by its own rounding plus the rate times the balance bound.
TEST_P(RegularLoan, RowsFollowTheClosedFormulas)
{
    const auto& c = GetParam();
    auto s = Calculated(c.loan);
    const long double i = c.periodicRate;
    const int n = c.loan.term;
    const long double pv = c.loan.amount;
    const long double a = c.payment;
    EXPECT_EQ(s->Unknown, 4);
    EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
    EXPECT_FALSE(s->PaymentsInAdvance);
    EXPECT_EQ(s->FirstPeriodKind, fpRegular);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(n) + 1);
    auto balanceTolerance = [&](int k) { return 0.0055L * (std::pow(1 + i, k) - 1) / i + 1e-6L; };
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(testing::Message() << "payment " << k);
        const auto& r = rows[k];
        EXPECT_NEAR(r.Interest, static_cast<double>(i * Balance(i, k - 1, a, pv)),
                    static_cast<double>(0.0055L + i * balanceTolerance(k - 1)));
        // Calc's IPMT and PPMT use the unrounded payment; a cent-rounded
        // payment moves them by a few cents at most over 30 years.
        EXPECT_NEAR(r.Interest, static_cast<double>(Ipmt(i, k, n, pv)), 0.05);
        if (k < n) {
            EXPECT_NEAR(r.Principal, static_cast<double>(Ppmt(i, k, n, pv)), 0.05);
            EXPECT_NEAR(r.Pmt, c.payment, 1e-9);
            EXPECT_NEAR(r.PrinBal, static_cast<double>(Balance(i, k, a, pv)),
                        static_cast<double>(balanceTolerance(k)));
        }
    }
    // The last payment takes what is left (Increase Payment).
    EXPECT_NEAR(rows[n].Pmt, static_cast<double>(a + Balance(i, n, a, pv)),
                static_cast<double>(balanceTolerance(n)));
    EXPECT_NEAR(Money(s->LastAdjustment), rows[n].Pmt - c.payment, 1e-4);
    ExpectInvariants(*s);
}

Loan RegularLoanOf(double amount, double rate, int32_t term, uint8_t freq, uint8_t comp, uint8_t method,
                   TStDate orig, TStDate first)
{
    Loan l;
    l.amount = amount;
    l.rate = rate;
    l.term = term;
    l.frequency = freq;
    l.compounding = comp;
    l.method = method;
    l.origination = orig;
    l.first = first;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Calc, RegularLoan,
    ::testing::Values(
        // PMT(1%; 12; -10000) = 888.4879
        RegularCase{"year_12pct", RegularLoanOf(10000, 12, 12, 6, 6, 0, D(2025, 1, 15), D(2025, 2, 15)), 0.01L,
                    888.49},
        // PMT(6.5%/12; 360; -200000) = 1264.1360
        RegularCase{"mortgage_30y", RegularLoanOf(200000, 6.5, 360, 6, 6, 0, D(2025, 3, 1), D(2025, 4, 1)),
                    0.065L / 12, 1264.14},
        // Quarterly at 8% compounded quarterly: 2% a quarter; PMT(2%; 20; -50000) = 3057.8359
        RegularCase{"quarterly", RegularLoanOf(50000, 8, 20, 8, 8, 0, D(2025, 1, 1), D(2025, 4, 1)), 0.02L,
                    3057.84},
        // A single payment: PMT(1%; 1; -10000) = 10100.
        RegularCase{"single_payment", RegularLoanOf(10000, 12, 1, 6, 6, 0, D(2025, 1, 15), D(2025, 2, 15)), 0.01L,
                    10100.00},
        // Canadian: 6% compounded semiannually paid monthly is 1.03^(1/6)-1 a
        // month; PMT(that; 300; -150000) = 959.7099
        RegularCase{"canadian", RegularLoanOf(150000, 6, 300, 6, 9, 1, D(2025, 5, 10), D(2025, 6, 10)),
                    std::pow(1.03L, 1.0L / 6) - 1, 959.71}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortSchedule, RowsCarryDatesLabelsAndLoanYears)
{
    auto s = Calculated(RegularLoanOf(10000, 12, 14, 6, 6, 0, D(2025, 1, 15), D(2025, 2, 15)));
    const auto& rows = s->Rows();
    EXPECT_EQ(rows[0].PmtNoYr, "Init/1");
    EXPECT_EQ(rows[0].TransDate, D(2025, 1, 15));
    EXPECT_DOUBLE_EQ(rows[0].Advance, 10000);
    EXPECT_EQ(rows[1].PmtNoYr, "1/01");
    EXPECT_EQ(rows[1].DueDate, D(2025, 2, 15));
    EXPECT_EQ(rows[12].TransDate, D(2026, 1, 15));
    EXPECT_EQ(rows[12].NumYears, 1);
    EXPECT_EQ(rows[12].PmtNoYr, "12/01");
    // Payment 13 falls a year after the first: loan year 2.
    EXPECT_EQ(rows[13].TransDate, D(2026, 2, 15));
    EXPECT_EQ(rows[13].NumYears, 2);
    EXPECT_EQ(rows[13].PmtNoYr, "13/02");
    EXPECT_EQ(s->LastYear, 2);
    for (const auto& r : rows) {
        EXPECT_EQ(r.PmtFreq, 6);
        EXPECT_EQ(r.CmpFreq, 6);
        EXPECT_DOUBLE_EQ(r.Rate, 12);
        EXPECT_DOUBLE_EQ(r.AccrualRt, 12);
    }
    // Monthly payments on basis 0 cover the nominal 30 days.
    EXPECT_EQ(rows[5].DaysSince, 30);
    EXPECT_DOUBLE_EQ(rows[5].PerSince, 1.0);
    // The accrual rate used is stored on the row it accrues from.
    EXPECT_NEAR(rows[4].AccPerRt, 0.01, 1e-12);
}

// --- solving each unknown ---------------------------------------------------

struct UnknownCase {
    const char* name;
    double amount, payment, rate;
    int32_t term;
    uint8_t unknown;
    double expected; // the solved value
    double tolerance;
};

class SolvedUnknown : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(SolvedUnknown, MatchesCalc)
{
    const auto& c = GetParam();
    Loan l;
    l.amount = c.amount;
    l.payment = c.payment;
    l.rate = c.rate;
    l.term = c.term;
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, c.unknown);
    switch (c.unknown) {
    case 1: EXPECT_NEAR(Money(s->Amount), c.expected, c.tolerance); break;
    case 2:
        EXPECT_EQ(s->Term, static_cast<int32_t>(c.expected));
        EXPECT_EQ(s->GetLastPeriodNumber(), static_cast<int32_t>(c.expected));
        break;
    case 3: EXPECT_NEAR(s->Rate, c.expected, c.tolerance); break;
    case 4: EXPECT_NEAR(Money(s->Payment), c.expected, c.tolerance); break;
    }
    ExpectInvariants(*s);
    // Only a solved payment is the schedule's to recompute on later edits.
    for (const auto& r : s->Rows())
        EXPECT_EQ(r.CalcPmt, c.unknown == 4);
}

INSTANTIATE_TEST_SUITE_P(
    Calc, SolvedUnknown,
    ::testing::Values(
        // PV(1%; 12; -888.49) = 10000.0238
        UnknownCase{"amount", 0, 888.49, 12, 12, 1, 10000.0238, 0.005},
        // NPER(0.5%; -1000; 100000) = 138.98, rounded to 139 payments
        UnknownCase{"term", 100000, 1000, 6, 0, 2, 139, 0},
        // RATE(12; -888.49; 10000) = 1.0000376 % a month = 12.00045 % a year
        UnknownCase{"rate", 10000, 888.49, 0, 12, 3, 12.00045, 0.0005},
        // PMT(1%; 12; -10000) = 888.4879
        UnknownCase{"payment", 10000, 0, 12, 12, 4, 888.49, 1e-9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortSchedule, ForcePaymentSolvesTheGivenPaymentAgain)
{
    Loan l;
    l.payment = 900;
    l.forcePayment = true;
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, 4);
    EXPECT_NEAR(Money(s->Payment), 888.49, 1e-9); // PMT(1%; 12; -10000)
}

// A payment the user typed is the user's: with nothing left at zero there is
// no unknown, no row is marked for the payment to be solved again, and the
// optimisation (which nudges a solved payment) leaves it alone.
TEST(FlexAmortSchedule, AGivenPaymentIsNotSolvedAgain)
{
    Loan l;
    l.payment = 900;
    l.optimizePayments = true;
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, 0);
    EXPECT_NEAR(Money(s->Payment), 900, 1e-9);
    const auto& rows = s->Rows();
    for (const auto& r : rows)
        EXPECT_FALSE(r.CalcPmt);
    for (size_t k = 1; k + 1 < rows.size(); ++k)
        EXPECT_NEAR(rows[k].Pmt, 900, 1e-9);
    ExpectInvariants(*s);
}

// With the payment given (the rate solved from it), the Rule of 78's
// spreads the charge the payments make: F = 12 x 900 - 10000 = 800, so
// payment 1 carries 12/78 of it, 123.0769..., and payment 12 carries 1/78,
// 10.2564... (hand calculation).
TEST(FlexAmortSchedule, AGivenPaymentSetsTheRule78FinanceCharge)
{
    Loan l;
    l.method = 5;
    l.payment = 900;
    l.rate = 0;
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, luRate);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), 13u);
    // F = 12 x 900 - 10000 = 800; payment k carries (13 - k) x 800 / 78 to
    // the cent (the first 123.08), the last the 10.26 the first eleven
    // (789.74 together) leave of F.
    EXPECT_NEAR(rows[1].Interest, 123.08, 1e-9);
    EXPECT_NEAR(rows[12].Interest, 10.26, 1e-9);
    EXPECT_NEAR(rows[12].RunInterest, 800, 1e-6);
}

// A Rule of 78's loan charges what its payments pay beyond its amount, so
// with all four figures given its lines charge the rate given only where
// the payment is the one that rate makes of the amount over the term: Calc
// takes the figures then, and otherwise refuses them (232, with what
// disagrees) before any row is built, changing none of them. 6 % over 36
// months from 1 January 2024: PMT(0.5 %; 36; -10000) = 304.2194 and
// PMT(0.5 %; 36; -12000) = 365.0633 (LibreOffice Calc); 36 x 304.22 =
// 10,951.92.
struct Rule78GivenCase {
    const char* name;
    double amount, payment;
    const char* refusal;  // how the words begin, nullptr: taken
};

void PrintTo(const Rule78GivenCase& c, std::ostream* os) { *os << c.name; }

class Rule78AllFourGiven : public ::testing::TestWithParam<Rule78GivenCase> {};

TEST_P(Rule78AllFourGiven, AreOneLoanOrRefused)
{
    const Rule78GivenCase& c = GetParam();
    Loan l;
    l.method = 5;
    l.term = 36;
    l.rate = 6;
    l.origination = D(2024, 1, 1);
    l.first = D(2024, 2, 1);
    l.amount = c.amount;
    l.payment = c.payment;
    auto s = Configured(l);
    if (c.refusal) {
        try {
            s->Calculate();
            ADD_FAILURE() << "calculated";
        } catch (const EScheduleException& e) {
            EXPECT_EQ(e.Code(), 232);
            const std::string text = e.what();
            EXPECT_EQ(text.substr(0, std::string(c.refusal).size()), c.refusal) << text;
            EXPECT_NE(text.find("No unknowns. Enter '0' for unknown."), std::string::npos) << text;
        }
        EXPECT_EQ(s->RowCount(), 0u);
        EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
        EXPECT_EQ(s->Term, 36);
        return;
    }
    s->Calculate();
    EXPECT_EQ(s->Unknown, 0);
    // The loan of the payment solved: 36 x 304.22, F = 951.92.
    Loan solved = l;
    solved.payment = 0;
    auto made = Calculated(solved);
    ASSERT_EQ(s->RowCount(), 37u);
    ASSERT_EQ(made->RowCount(), 37u);
    for (size_t k = 0; k < 37; ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_EQ(s->Rows()[k].Pmt, made->Rows()[k].Pmt);
        EXPECT_EQ(s->Rows()[k].Interest, made->Rows()[k].Interest);
        EXPECT_EQ(s->Rows()[k].PrinBal, made->Rows()[k].PrinBal);
    }
    EXPECT_NEAR(Money(s->FinanceCharge), 951.92, 1e-9);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Payments, Rule78AllFourGiven,
    ::testing::Values(
        Rule78GivenCase{"BelowTheAmount", 12000, 304.22,
                        "36 payments of $304.22 pay $10,951.92, less than the $12,000.00 lent"},
        Rule78GivenCase{"OfAnotherRate", 10000, 400,
                        "The payment of $400.00 is not the one 6.0000 % makes of $10,000.00 over 36 payments "
                        "($304.22)"},
        Rule78GivenCase{"OfTheRate", 10000, 304.22, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortSchedule, PaymentsInAdvanceCarryNoFirstInterest)
{
    Loan l;
    l.origination = l.first = D(2025, 2, 15);
    auto s = TschFlexAmort::Create(0);
    EXPECT_TRUE(Apply(*s, l));
    s->Calculate();
    EXPECT_TRUE(s->PaymentsInAdvance);
    const auto& f = s->Rows()[1];
    EXPECT_EQ(f.Interest, 0);
    EXPECT_DOUBLE_EQ(f.Principal, f.Pmt);
    // Annuity due: 10000 = a (1 - 1.01^-12) / 0.01 x 1.01, a = 879.69
    EXPECT_NEAR(Money(s->Payment), 879.69, 1e-9);
    ExpectInvariants(*s);
}

TEST(FlexAmortSchedule, AFailedSolveRaisesItsError)
{
    // 50 a month never repays 10000 at 1% a month: the term cannot be solved.
    Loan l;
    l.payment = 50;
    l.term = 0;
    auto s = Configured(l);
    try {
        s->Calculate();
        ADD_FAILURE() << "no error";
    } catch (const ELoanException& e) {
        EXPECT_EQ(e.Code(), 702);
    }
}

TEST(FlexAmortSchedule, ContinuousInterestCoversTheDaysOfTheFirstPeriod)
{
    // 12% compounded continuously: a month grows by e^(0.12/12), so the
    // payment is PMT(e^0.01 - 1; 12; -250000) = 22219.2384 -> 22219.24.
    // A first period of 17/30 of a month charges
    // 250000 x (e^(0.12 x 17/360) - 1) = 1420.6881 -> 1420.69, and a first
    // payment on the origination day charges nothing.
    Loan l;
    l.amount = 250000;
    l.compounding = 0;
    l.origination = D(2025, 1, 15);
    l.first = D(2025, 2, 1);
    auto s = Calculated(l);
    EXPECT_NEAR(Money(s->Payment), 22219.24, 1e-9);
    EXPECT_NEAR(s->Rows()[1].Interest, 1420.69, 1e-9);
    ExpectInvariants(*s);
    l.origination = l.first;
    s = Calculated(l);
    EXPECT_EQ(s->Rows()[1].Interest, 0);
    ExpectInvariants(*s);
}

// --- interest-only periods, balloon, points, acceleration -------------------

TEST(FlexAmortSchedule, InterestOnlyPeriodsThenAmortization)
{
    Loan l;
    l.amount = 12000;
    l.interestOnly = 3;
    auto s = Calculated(l);
    // The level payment amortizes 12000 over the 9 payments after the
    // interest-only ones: PMT(1%; 9; -12000) = 1400.8844.
    EXPECT_NEAR(Money(s->Payment), 1400.88, 1e-9);
    const auto& rows = s->Rows();
    for (int k = 1; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(rows[k].Interest, 120.00); // 1% of 12000
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 120.00);
        EXPECT_DOUBLE_EQ(rows[k].Principal, 0);
        EXPECT_DOUBLE_EQ(rows[k].PrinBal, 12000);
    }
    EXPECT_DOUBLE_EQ(rows[4].Pmt, 1400.88);
    EXPECT_DOUBLE_EQ(rows[4].Principal, 1400.88 - 120.00);
    // Closed form with the rounded payment: 12000 x 1.01^9 - 1400.88 s(9) = 0.04
    EXPECT_NEAR(Money(s->FinalBalance), static_cast<double>(Balance(0.01L, 9, 1400.88L, 12000)), 0.05);
    EXPECT_EQ(rows.size(), 13u);
    ExpectInvariants(*s);
}

// --- interest-only periods and a balloon period against the term. The loan:
// 100,000.00 at 6 % monthly over 36 payments from 1 January 2024 (each
// month 0.5 %, 500.00 of interest on the whole amount). At least one payment
// must amortize and a balloon falls within the term; beyond that every
// payment was interest only and the last 100,500.00, or a balloon added
// payments after the term.
struct TermCountCase {
    const char* name;
    int32_t term, interestOnly, balloonPeriod;
    double payment; // 0: solved
    bool taken;
    size_t rows;          // when taken
    double levelPayment;  // when taken: the payment after the interest-only ones
};

void PrintTo(const TermCountCase& c, std::ostream* os) { *os << c.name; }

Loan ThirtySixMonths(const TermCountCase& c)
{
    Loan l;
    l.amount = 100000;
    l.rate = 6;
    l.term = c.term;
    l.origination = D(2024, 1, 1);
    l.first = D(2024, 2, 1);
    l.interestOnly = c.interestOnly;
    l.balloonPeriod = c.balloonPeriod;
    l.payment = c.payment;
    return l;
}

class CountsAgainstTheTerm : public ::testing::TestWithParam<TermCountCase> {};

TEST_P(CountsAgainstTheTerm, AreTakenWithinItAndRefusedBeyond)
{
    const auto& c = GetParam();
    auto s = Configured(ThirtySixMonths(c));
    if (!c.taken) {
        // "Period number is either beyond term of loan or it is negative."
        EXPECT_SCHEDULE_ERROR(s->Calculate(), 214);
        EXPECT_EQ(s->RowCount(), 0u);
        return;
    }
    s->Calculate();
    EXPECT_NEAR(Money(s->Payment), c.levelPayment, 1e-9);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), c.rows);
    for (int k = 1; k <= c.interestOnly; ++k)
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 500.00) << "row " << k;
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    ThirtySix, CountsAgainstTheTerm,
    ::testing::Values(
        // PMT(0.5 %; 24; -100000) = 4432.0610 after 12 interest-only months.
        TermCountCase{"interest_only_12", 36, 12, 0, 0, true, 37, 4432.06},
        // One payment left to amortize: 100000 x 1.005 = 100500.00.
        TermCountCase{"interest_only_35", 36, 35, 0, 0, true, 37, 100500.00},
        TermCountCase{"interest_only_36", 36, 36, 0, 0, false, 0, 0},
        // With the payment given nothing is solved: the count alone decides.
        TermCountCase{"interest_only_500_payment_given", 36, 500, 0, 3042.19, false, 0, 0},
        // A term solved from the payment counts the interest-only periods:
        // 36 of them and the 36 payments of 3042.19 = PMT(0.5 %; 36; -100000)
        // that amortize the amount after them, 72 in all.
        TermCountCase{"interest_only_36_term_solved", 0, 36, 0, 3042.19, true, 73, 3042.19},
        TermCountCase{"interest_only_negative", 36, -1, 0, 0, false, 0, 0},
        TermCountCase{"balloon_negative", 36, 0, -1, 3042.19, false, 0, 0},
        // The balloon on the last payment: the level payments run to it.
        TermCountCase{"balloon_36", 36, 0, 36, 3042.19, true, 37, 3042.19},
        TermCountCase{"balloon_37", 36, 0, 37, 3042.19, false, 0, 0},
        TermCountCase{"balloon_500", 36, 0, 500, 3042.19, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal says which setting is out of range, what it may be for this
// term and where it is changed: the loan may be an old file or a stored loan
// the user did not set up in this window.
struct CountMessageCase {
    const char* name;
    int32_t term, interestOnly, balloonPeriod;
    const char* message;
};

void PrintTo(const CountMessageCase& c, std::ostream* os) { *os << c.name; }

class CountRefusals : public ::testing::TestWithParam<CountMessageCase> {};

TEST_P(CountRefusals, NameTheSettingItsRangeAndWhereItIsChanged)
{
    const auto& c = GetParam();
    auto s = Configured(ThirtySixMonths({c.name, c.term, c.interestOnly, c.balloonPeriod, 3042.19, false, 0, 0}));
    try {
        s->Calculate();
        ADD_FAILURE() << "taken";
    } catch (const EScheduleException& e) {
        EXPECT_EQ(e.Code(), 214);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountRefusals,
    ::testing::Values(
        CountMessageCase{"interest_only_36_of_36", 36, 36, 0,
                         "Interest-only periods: 0 to 35 for a 36-payment loan, not 36.\r\rChange them under "
                         "Adjustments > Intial Interest Only..., or the term (Initial Periods)."},
        CountMessageCase{"interest_only_35_of_12", 12, 35, 0,
                         "Interest-only periods: 0 to 11 for a 12-payment loan, not 35.\r\rChange them under "
                         "Adjustments > Intial Interest Only..., or the term (Initial Periods)."},
        CountMessageCase{"interest_only_negative_term_solved", 0, -3, 0,
                         "Interest-only periods: 0 or more, not -3.\r\rChange them under Adjustments > Intial "
                         "Interest Only..., or the term (Initial Periods)."},
        CountMessageCase{"balloon_37_of_36", 36, 0, 37,
                         "Balloon period: 0 to 36 for a 36-payment loan, not 37.\r\rChange it under Adjustments > "
                         "Balloon Details..."}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a term solved from the payment -------------------------------------------
// 100,000.00 at 8 % a year, monthly (i = 0.08 / 12 a month), a payment P
// given and the term left at 0, after k initial interest-only periods. The
// interest-only payments leave the amount as it was, so the level payments
// amortize 100,000.00 as they would without them:
//   n = -ln(1 - i A / P) / ln(1 + i)
// P = 2000: i A / P = 666.67 / 2000 = 1/3, n = -ln(2/3) / ln(1.0066667)
//   = 0.405465 / 0.0066445 = 61.02: 61 payments, the 61st taking what the
//   payments leave: A (1+i)^61 - P ((1+i)^61 - 1) / i = 44.40, so it pays
//   2044.40 (Increase Payment).
// P = 1950: i A / P = 0.341880, n = 0.418340 / 0.0066445 = 62.96: 63
//   payments, the 63rd the balance after 62 with its interest:
//   (A (1+i)^62 - P ((1+i)^62 - 1) / i) (1+i) = 1868.02 x 1.0066667
//   = 1880.47.
// Row by row, each month's interest rounded to the cent as the schedule
// rounds it (worked in Python decimal), the last payments are 2044.39 and
// 1880.44. The loan's term is k + n; each interest-only period pays one
// month's interest, 100,000 x 0.08 / 12 = 666.67, and no later payment is
// above P by more than the remainder.
struct SolvedTermCase {
    const char* name;
    int32_t interestOnly;
    double payment;
    int32_t term;
    double lastPayment;
};

void PrintTo(const SolvedTermCase& c, std::ostream* os) { *os << c.name; }

class TermSolvedFromThePayment : public ::testing::TestWithParam<SolvedTermCase> {};

TEST_P(TermSolvedFromThePayment, CountsTheInterestOnlyPeriods)
{
    const auto& c = GetParam();
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 0;
    l.payment = c.payment;
    l.interestOnly = c.interestOnly;
    l.origination = D(2025, 1, 1);
    l.first = D(2025, 2, 1);
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, 2);
    EXPECT_EQ(s->Term, c.term);
    EXPECT_EQ(s->GetLastPeriodNumber(), c.term);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.term) + 1);
    for (int k = 1; k <= c.interestOnly; ++k) {
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 666.67) << "row " << k;
        EXPECT_DOUBLE_EQ(rows[k].PrinBal, 100000) << "row " << k;
    }
    for (int k = c.interestOnly + 1; k < c.term; ++k)
        EXPECT_DOUBLE_EQ(rows[k].Pmt, c.payment) << "row " << k;
    EXPECT_NEAR(rows.back().Pmt, c.lastPayment, 0.005);
    EXPECT_DOUBLE_EQ(rows.back().PrinBal, 0);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    EightPercent, TermSolvedFromThePayment,
    ::testing::Values(SolvedTermCase{"none", 0, 2000, 61, 2044.39}, SolvedTermCase{"one", 1, 2000, 62, 2044.39},
                      SolvedTermCase{"twelve", 12, 2000, 73, 2044.39},
                      SolvedTermCase{"twelve_rounded_up", 12, 1950, 75, 1880.44}),
    [](const auto& info) { return std::string(info.param.name); });

// Recomputing the lines takes no count the term does not allow either: a
// balloon period or interest-only periods set after the schedule was built
// are refused before a row changes (they added a 37th payment of the cents
// the 36th left, or made every payment interest only).
TEST(FlexAmortSchedule, RecomputedLinesRefuseCountsBeyondTheTerm)
{
    const TermCountCase plain{"plain", 36, 0, 0, 0, true, 37, 3042.19};
    auto built = Calculated(ThirtySixMonths(plain));
    TFlexAmortRows lines;
    built->CopyTo(&lines);
    ASSERT_EQ(lines.size(), 37u);
    const double payment = Money(built->Payment);
    for (const auto& [balloon, interestOnly] : {std::pair{500, 0}, std::pair{37, 0}, std::pair{0, 36},
                                                std::pair{0, 500}}) {
        SCOPED_TRACE(testing::Message() << "balloon " << balloon << ", interest only " << interestOnly);
        TermCountCase c = plain;
        c.balloonPeriod = balloon;
        c.interestOnly = interestOnly;
        c.payment = payment;
        auto again = Configured(ThirtySixMonths(c));
        EXPECT_SCHEDULE_ERROR(again->LoadTransactions(&lines), 214);
        EXPECT_EQ(lines.size(), 37u);
    }
    // Within the term they are taken: 12 interest-only months from the
    // lines of a loan built with them.
    TermCountCase twelve = plain;
    twelve.interestOnly = 12;
    auto withInterestOnly = Calculated(ThirtySixMonths(twelve));
    withInterestOnly->CopyTo(&lines);
    twelve.payment = Money(withInterestOnly->Payment);
    auto again = Configured(ThirtySixMonths(twelve));
    again->LoadTransactions(&lines);
    ASSERT_EQ(again->Rows().size(), 37u);
    EXPECT_DOUBLE_EQ(again->Rows()[12].Pmt, 500.00);
    EXPECT_DOUBLE_EQ(again->Rows()[13].Pmt, 4432.06);
    ExpectInvariants(*again);
}

TEST(FlexAmortSchedule, BalloonAmountIsSolvedAndPaidOnTheBalloonRow)
{
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 360;
    l.payment = 1000;
    l.balloonPeriod = 60;
    l.lastPeriodAdjust = 0; // a balloon forces the adjustment on
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, 10);
    // Balance after payment 59 plus the interest of period 60, at 8%/12:
    // 100000 x 1.0066667^59 - 1000 s(59) = 76001.04, x 1.0066667 = 76507.71.
    EXPECT_NEAR(Money(s->BalloonAmount), 76507.71, 0.10);
    EXPECT_EQ(s->Term, 60);
    EXPECT_EQ(s->LastPeriodAdjust, 1);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), 61u);
    EXPECT_DOUBLE_EQ(rows[59].Pmt, 1000);
    EXPECT_NEAR(rows[60].Pmt, Money(s->BalloonAmount), 0.01);
    EXPECT_NEAR(Money(s->LastPmt), rows[60].Pmt, 1e-4);
    ExpectInvariants(*s);
}

TEST(FlexAmortSchedule, BalloonPaymentIsSolvedForAGivenBalloon)
{
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 360;
    l.balloonPeriod = 60;
    l.balloonAmount = 76507.71;
    auto s = Calculated(l);
    EXPECT_EQ(s->Unknown, 4);
    // The payment that leaves the balloon of the case above is 1000.
    EXPECT_NEAR(Money(s->Payment), 1000, 0.01);
    EXPECT_NEAR(s->Rows()[60].Pmt, 76507.71, 0.05);
    ExpectInvariants(*s);
}

TEST(FlexAmortSchedule, AmortizedOddDaysKeepTheBalloon)
{
    // The balloon loan above with a long first period (15 January to
    // 1 March) whose 17 odd days, Simple 360, are amortized:
    // 100000 x 0.08 / 360 x 17 = 377.78 joins the balance. The payment is
    // found again for the same balloon: with B(59) = P 1.0066667^59 - p s(59)
    // unchanged, p grows by 377.78 x 1.0066667^59 / s(59) to 1007.77
    // ((100,377.78 - 76,507.73 v^60) i / (1 - v^59) = 1,007.7655 for the
    // 76,507.73 the rows make of the balloon, paid as 1,007.77). The rows
    // are paid in cents, so the balloon row takes what 59 payments of
    // 1,007.77 leave: rolled forward by hand (Python, each month's interest
    // the balance above x 0.08 / 12 rounded to the cent), 76,507.45.
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 360;
    l.payment = 1000;
    l.balloonPeriod = 60;
    l.origination = D(2025, 1, 15);
    l.first = D(2025, 3, 1);
    l.oddDaysCalc = odSimple360;
    l.oddDaysPaidWhen = opAmortized;
    auto s = Calculated(l);
    EXPECT_NEAR(Money(s->BalloonAmount), 76507.71, 0.10);
    EXPECT_NEAR(s->Rows()[0].PrinBal, 100377.78, 1e-9);
    EXPECT_NEAR(Money(s->Payment), 1007.77, 1e-9);
    EXPECT_NEAR(s->Rows()[60].Pmt, 76507.45, 1e-6);
    ExpectInvariants(*s);
}

struct PointsCase {
    const char* name;
    uint8_t how;
    double oInterest, oPmt, oPrincipal, oBalance; // origination row
    double fInterest, fPmt;                       // first payment row
    double payment;
};

class PointsPaid : public ::testing::TestWithParam<PointsCase> {};

// 2 points on 10000 at 12% over 12 months: points 200.00.
TEST_P(PointsPaid, AppearWhereTheSettingPutsThem)
{
    const auto& c = GetParam();
    Loan l;
    l.points = 2;
    l.pointsPaidHow = c.how;
    auto s = Calculated(l);
    EXPECT_NEAR(Money(s->PointsAmount), 200.00, 1e-9);
    EXPECT_NEAR(Money(s->Payment), c.payment, 1e-9);
    const auto& o = s->Rows()[0];
    const auto& f = s->Rows()[1];
    EXPECT_NEAR(o.Interest, c.oInterest, 1e-9);
    EXPECT_NEAR(o.Pmt, c.oPmt, 1e-9);
    EXPECT_NEAR(o.Principal, c.oPrincipal, 1e-9);
    EXPECT_NEAR(o.PrinBal, c.oBalance, 1e-9);
    EXPECT_NEAR(f.Interest, c.fInterest, 1e-9);
    EXPECT_NEAR(f.Pmt, c.fPmt, 1e-9);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Hand, PointsPaid,
    ::testing::Values(
        // Paid at closing: interest and payment of the origination row.
        PointsCase{"with_origination", 1, 200, 200, 0, 10000, 100.00, 888.49, 888.49},
        // With the first payment: 1% of 10000 = 100 interest, plus the points.
        PointsCase{"with_first", 2, 0, 0, 0, 10000, 300.00, 1088.49, 888.49},
        // Financed: the balance opens at 10200; PMT(1%; 12; -10200) = 906.2576.
        PointsCase{"financed", 3, 0, 0, 200, 10200, 102.00, 906.26, 906.26},
        // Any other code: computed but not charged.
        PointsCase{"not_charged", 0, 0, 0, 0, 10000, 100.00, 888.49, 888.49}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortSchedule, PointsOnANegligibleAmountAreCleared)
{
    Loan l;
    l.amount = 0.005;
    l.payment = 888.49;
    l.points = 2;
    l.pointsPaidHow = 1;
    auto s = Calculated(l);
    EXPECT_EQ(s->Points, 0);
    EXPECT_EQ(s->PointsAmount, Currency());
}

TEST(FlexAmortSchedule, HalfMonthlyRunsEveryTwoWeeksAtHalfThePayment)
{
    Loan l;
    l.amount = 0;
    l.payment = 1000;
    l.rate = 7;
    l.term = 360;
    l.acceleration = 1;
    auto s = Calculated(l);
    // PV(7%/12; 360; -1000) = 150307.57
    EXPECT_NEAR(Money(s->Amount), 150307.57, 0.01);
    EXPECT_EQ(s->Term, 720);
    EXPECT_EQ(s->PaymentFrequency, 3);
    EXPECT_NEAR(Money(s->Payment), 500, 1e-9);
    const auto& rows = s->Rows();
    for (size_t k = 2; k < rows.size(); ++k)
        EXPECT_EQ(rows[k].TransDate - rows[k - 1].TransDate, 14);
    // 26 half payments a year repay sooner than 360 monthly ones.
    EXPECT_LT(rows.size(), 721u);
    EXPECT_GT(rows.size(), 400u);
    ExpectInvariants(*s);
}

// Half Monthly acceleration keeps the loan's time: 12 interest-only months
// become 24 interest-only periods of two weeks as the term's 73 months
// become 146 periods. The loan: 100,000.00 at 8 % compounded monthly, 2,000.00
// a month, the term solved (61 level months after the 12 interest-only
// ones: 73); originated two weeks before the first payment, so every period
// is a whole one. By hand: the two-weekly rate j = (1 + 0.08 / 12)^(12 / 26)
// - 1 = 0.0030714, its interest on 100,000.00 is 307.14; then 1,000.00
// every two weeks repays 100,000.00 in -ln(1 - j x 100,000 / 1,000) /
// ln(1 + j) = 119.65 payments: 119 of 1,000.00 and a 120th of 649.70 by the
// closed form (100,000 (1 + j)^119 - 1,000 s(119)) (1 + j), 649.76 row by
// row in Python decimal with each period's interest rounded to the cent.
// (The 12 interest-only periods were left as they were: 12 half-months,
// then 132 payments in all.)
Loan HalfMonthlyInterestOnly()
{
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 0;
    l.payment = 2000;
    l.interestOnly = 12;
    l.acceleration = 1;
    l.origination = D(2024, 1, 18);
    l.first = D(2024, 2, 1);
    return l;
}

void ExpectHalfMonthlyInterestOnlyRows(const TschFlexAmort& s)
{
    const auto& rows = s.Rows();
    ASSERT_EQ(rows.size(), 145u); // the origination, 24 interest-only, 119 + 1 level
    for (size_t k = 1; k <= 24; ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_DOUBLE_EQ(rows[k].Interest, 307.14);
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 307.14);
        EXPECT_DOUBLE_EQ(rows[k].PrinBal, 100000);
    }
    for (size_t k = 25; k < 144; ++k)
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 1000) << "row " << k;
    EXPECT_NEAR(rows[144].Pmt, 649.76, 0.005);
    for (size_t k = 2; k < rows.size(); ++k)
        EXPECT_EQ(rows[k].TransDate - rows[k - 1].TransDate, 14);
    ExpectInvariants(s);
}

TEST(FlexAmortSchedule, HalfMonthlyDoublesTheInterestOnlyPeriodsWithTheTerm)
{
    auto s = Calculated(HalfMonthlyInterestOnly());
    EXPECT_EQ(s->Unknown, 2);
    EXPECT_EQ(s->Term, 146);
    EXPECT_EQ(s->InterestOnlyPeriods, 24);
    ExpectHalfMonthlyInterestOnlyRows(*s);

    // Recomputed from its lines with the loan's own terms (the monthly
    // term and payment, as the window passes them): the same rows.
    TFlexAmortRows lines;
    s->CopyTo(&lines);
    Loan again = HalfMonthlyInterestOnly();
    again.term = 73;
    auto recomputed = Configured(again);
    recomputed->LoadTransactions(&lines);
    EXPECT_EQ(recomputed->InterestOnlyPeriods, 24);
    ExpectHalfMonthlyInterestOnlyRows(*recomputed);
}

// A balloon on the last payment stays on the last payment under Half Monthly
// acceleration: the 36th month's balloon is the 72nd two-weekly payment,
// after 71 of half the monthly 2,707.02 ((100,000 - 20,000 v^36) / a(35) at
// 8 % / 12 = 2,707.024, given here so the balloon is what is solved). By
// hand at the two-weekly rate j above: (100,000 (1 + j)^71 - 1,353.51
// s(71)) (1 + j) = 17,179.20; 17,179.16 row by row in Python decimal.
TEST(FlexAmortSchedule, HalfMonthlyKeepsABalloonOnTheLastPayment)
{
    Loan l;
    l.amount = 100000;
    l.rate = 8;
    l.term = 36;
    l.payment = 2707.02;
    l.balloonPeriod = 36;
    l.acceleration = 1;
    l.origination = D(2024, 1, 18);
    l.first = D(2024, 2, 1);
    auto s = Calculated(l);
    EXPECT_EQ(s->Term, 72);
    const auto& rows = s->Rows();
    ASSERT_EQ(rows.size(), 73u);
    for (size_t k = 1; k < 72; ++k)
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 1353.51) << "row " << k;
    EXPECT_EQ(rows.back().TransNo, 72);
    EXPECT_NEAR(rows.back().Pmt, 17179.16, 0.005);
    EXPECT_NEAR(Money(s->LastPmt), rows.back().Pmt, 1e-4);

    TFlexAmortRows lines;
    s->CopyTo(&lines);
    auto recomputed = Configured(l);
    recomputed->LoadTransactions(&lines);
    ASSERT_EQ(recomputed->Rows().size(), 73u);
    EXPECT_NEAR(recomputed->Rows().back().Pmt, 17179.16, 0.005);
    ExpectInvariants(*recomputed);
}

// --- the US rule and deferred interest --------------------------------------

struct DeferralRow {
    double interest, accrued, runAccrued, balance;
};
struct DeferralCase {
    const char* name;
    Loan loan;
    std::vector<DeferralRow> rows;
};

class Deferral : public ::testing::TestWithParam<DeferralCase> {};

TEST_P(Deferral, RowsDeferAndChargeAsWorkedByHand)
{
    const auto& c = GetParam();
    auto s = Calculated(c.loan);
    const auto& rows = s->Rows();
    ASSERT_GE(rows.size(), c.rows.size() + 1);
    for (size_t k = 0; k < c.rows.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "payment " << k + 1);
        const auto& r = rows[k + 1];
        EXPECT_NEAR(r.Interest, c.rows[k].interest, 1e-9);
        EXPECT_NEAR(r.AccruedInt, c.rows[k].accrued, 1e-9);
        EXPECT_NEAR(r.RunAccrued, c.rows[k].runAccrued, 1e-9);
        if (k + 2 < rows.size()) {
            EXPECT_NEAR(r.PrinBal, c.rows[k].balance, 1e-9);
        }
    }
    ExpectInvariants(*s);
}

Loan DeferralLoan(double payment, uint8_t us, uint8_t basis, TStDate orig, TStDate first, int32_t term)
{
    Loan l;
    l.amount = 10000;
    l.payment = payment;
    l.usRule = us;
    l.rateBasis = basis;
    l.origination = orig;
    l.first = first;
    l.term = term;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Hand, Deferral,
    ::testing::Values(
        // 10000 at 1% a month paying 50: each month 100 is due and 50 deferred.
        // Under the US rule the interest stays on the 10000 of principal.
        DeferralCase{"us_rule_below_interest",
                     DeferralLoan(50, 1, 0, D(2025, 1, 15), D(2025, 2, 15), 3),
                     {{100.00, 50, 50, 10050}, {100.00, 50, 100, 10100}, {100.00, 50, 150, 10150}}},
        // Without it the deferred 50 earns interest too: 1% of 10050 = 100.50.
        DeferralCase{"interest_on_deferred",
                     DeferralLoan(50, 0, 0, D(2025, 1, 15), D(2025, 2, 15), 2),
                     {{100.00, 50, 50, 10050}, {100.50, 50.50, 100.50, 10100.50}}},
        // Actual/360 with 1% a month: a 31-day month charges
        // 10000 x (1.01^(31/30) - 1) = 103.35 and a 30-day month 100.00.
        // Paying exactly the interest keeps the 3.35 deferred in March.
        DeferralCase{"us_rule_payment_equals_interest",
                     DeferralLoan(100, 1, 3, D(2025, 3, 1), D(2025, 4, 1), 4),
                     {{103.35, 3.35, 3.35, 10003.35},
                      {100.00, 0, 3.35, 10003.35},
                      {103.35, 3.35, 6.70, 10006.70},
                      {100.00, 0, 6.70, 10006.70}}},
        // Without the rule April charges 1% on 10003.35 = 100.0335 -> 100.03,
        // and May 10003.38 x 0.0103350500 = 103.3854 -> 103.39.
        DeferralCase{"interest_on_deferred_actual_360",
                     DeferralLoan(100, 0, 3, D(2025, 3, 1), D(2025, 4, 1), 3),
                     {{103.35, 3.35, 3.35, 10003.35}, {100.03, 0.03, 3.38, 10003.38}, {103.39, 3.39, 6.77, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the last payment -------------------------------------------------------

struct LastPeriodCase {
    const char* name;
    double payment;
    uint8_t adjust;
    double lastPmtChange, lastInterestChange, lastAdjustment; // in units of b
};

class LastPeriod : public ::testing::TestWithParam<LastPeriodCase> {};

// 10000 at 1% a month over 12 given payments; what is left (b) after the
// twelfth is, by the closed form, 10000 x 1.01^12 - a s(12).
TEST_P(LastPeriod, TakesOrGivesBackWhatIsLeft)
{
    const auto& c = GetParam();
    Loan l;
    l.payment = c.payment;
    l.lastPeriodAdjust = c.adjust;
    auto s = Calculated(l);
    const double b = Money(s->FinalBalance);
    // Twelve interest figures rounded to cents may move it by 0.0055 s(12) = 0.07.
    EXPECT_NEAR(b, static_cast<double>(Balance(0.01L, 12, c.payment, 10000)), 0.07);
    const auto& last = s->Rows().back();
    EXPECT_EQ(last.TransNo, 12);
    EXPECT_NEAR(last.Pmt, c.payment + c.lastPmtChange * b, 1e-6);
    EXPECT_NEAR(Money(s->LastAdjustment), c.lastAdjustment * b, 1e-4);
    if (c.adjust == 0) {
        EXPECT_NEAR(last.PrinBal, b, 1e-4);
    }
    // Interest of the last period is 1% of the balance before it, less b when
    // Reduce Interest takes the balance out of it.
    const double before = s->Rows()[11].PrinBal;
    EXPECT_NEAR(last.Interest, std::round(before) / 100.0 + c.lastInterestChange * b, 0.006);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    ClosedForm, LastPeriod,
    ::testing::Values(
        // 888.00 leaves b = 6.18: Increase Payment adds it to the payment.
        LastPeriodCase{"left_increase_payment", 888.00, 1, 1, 0, 1},
        // Reduce Interest takes it out of the last interest instead.
        LastPeriodCase{"left_reduce_interest", 888.00, 2, 0, -1, -1},
        // 889.00 overpays (b = -6.50): either setting shrinks the payment.
        LastPeriodCase{"overpaid_increase_payment", 889.00, 1, 1, 0, 1},
        LastPeriodCase{"overpaid_reduce_interest", 889.00, 2, 1, 0, 1},
        // No Adjustment leaves the balance on the last row.
        LastPeriodCase{"no_adjustment", 888.00, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortSchedule, OptimisationFindsTheCentPaymentNearestAZeroBalance)
{
    // A short first period paid in full overpays the loan; the optimisation
    // lowers the payment until the final balance is as near zero as whole
    // cents allow. 250000 at 1% a month, first period 17/30 of a month
    // (interest 250000 x (1.01^(17/30) - 1) = 1413.61): the balance after the
    // first payment a is 251413.61 - a, so the final balance is
    // (251413.61 - a) x 1.01^11 - a s(11); zero at a = 22116.63.
    Loan l;
    l.amount = 250000;
    l.origination = D(2025, 1, 15);
    l.first = D(2025, 2, 1);
    l.optimizePayments = true;
    l.lastPeriodAdjust = 0;
    auto s = Calculated(l);
    const long double g = std::pow(1.01L, 11);
    const long double best = 251413.61L * g / (g + (g - 1) / 0.01L);
    EXPECT_NEAR(Money(s->Payment), static_cast<double>(best), 0.011);
    // One cent of payment moves the final balance by 1.01^11 + s(11) = 12.68 cents.
    // plus the cent rounding of eleven interest figures.
    EXPECT_LE(std::fabs(Money(s->FinalBalance)), 0.15);
    EXPECT_FALSE(s->Optimizing);
    // With Increase Payment a remainder above a cent earns the payment one
    // more cent, so no more than a cent is left for the last payment to add.
    l.lastPeriodAdjust = 1;
    s = Calculated(l);
    EXPECT_NEAR(Money(s->Payment), static_cast<double>(best), 0.021);
    EXPECT_LE(Money(s->FinalBalance), 0.01);
    ExpectInvariants(*s);
}

// --- errors -----------------------------------------------------------------

struct ErrorCase {
    const char* name;
    void (*change)(Loan&);
    int code;
    bool onCalculate;
};

class FlexAmortErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FlexAmortErrors, AreRaisedWithTheirCode)
{
    const auto& c = GetParam();
    Loan l;
    c.change(l);
    if (c.onCalculate) {
        auto s = Configured(l);
        EXPECT_SCHEDULE_ERROR(s->Calculate(), c.code);
        EXPECT_EQ(s->RowCount(), 0u); // raised before any row is built
    } else {
        auto s = TschFlexAmort::Create(l.method);
        EXPECT_SCHEDULE_ERROR(Apply(*s, l), c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FlexAmortErrors,
    ::testing::Values(
        ErrorCase{"first_before_origination", [](Loan& l) { l.first = l.origination - 1; }, 218, false},
        ErrorCase{"us_rule_daily_compounding", [](Loan& l) { l.usRule = 1; l.compounding = 1; }, 204, false},
        ErrorCase{"us_rule_continuous", [](Loan& l) { l.usRule = 1; l.compounding = 0; }, 204, false},
        ErrorCase{"frequency_0", [](Loan& l) { l.frequency = 0; }, ScheduleInputOutOfRange, false},
        ErrorCase{"frequency_11", [](Loan& l) { l.frequency = 11; }, ScheduleInputOutOfRange, false},
        ErrorCase{"compounding_12", [](Loan& l) { l.compounding = 12; }, ScheduleInputOutOfRange, false},
        ErrorCase{"rate_basis_6", [](Loan& l) { l.rateBasis = 6; }, ScheduleInputOutOfRange, false},
        ErrorCase{"twice_monthly_rule_13", [](Loan& l) { l.twiceMonthlyRule = 13; }, ScheduleInputOutOfRange,
                  false},
        ErrorCase{"weekend_mode_4", [](Loan& l) { l.weekendAdjust = 4; }, ScheduleInputOutOfRange, false},
        ErrorCase{"negative_term", [](Loan& l) { l.term = -1; }, ScheduleInputOutOfRange, false},
        ErrorCase{"rate_nan", [](Loan& l) { l.rate = std::numeric_limits<double>::quiet_NaN(); },
                  ScheduleInputOutOfRange, false},
        ErrorCase{"invalid_date", [](Loan& l) { l.origination = -5; }, ScheduleInputOutOfRange, false},
        // Figures no loan has: refused instead of built into a schedule.
        ErrorCase{"negative_amount", [](Loan& l) { l.amount = -10000; }, ScheduleInputOutOfRange, false},
        ErrorCase{"negative_payment", [](Loan& l) { l.payment = -888.49; }, ScheduleInputOutOfRange, false},
        ErrorCase{"negative_points", [](Loan& l) { l.points = -1; }, ScheduleInputOutOfRange, false},
        ErrorCase{"negative_balloon", [](Loan& l) { l.balloonAmount = -5000; }, ScheduleInputOutOfRange, false},
        // The user's counts, which a loan stored long ago may hold: refused
        // by the calculation with what to change.
        ErrorCase{"negative_interest_only", [](Loan& l) { l.interestOnly = -2; }, 214, true},
        ErrorCase{"negative_balloon_period", [](Loan& l) { l.balloonPeriod = -2; }, 214, true},
        // A first period longer than the days a row can count (32767, some 89
        // years) would wrap to a negative count and charge the wrong interest.
        ErrorCase{"first_payment_33000_days_on",
                  [](Loan& l) {
                      l.origination = D(1950, 1, 1);
                      l.first = l.origination + 33000;
                  },
                  ScheduleInputOutOfRange, false},
        ErrorCase{"canadian_monthly_compounding", [](Loan& l) { l.method = 1; l.frequency = 8; }, 202, false},
        ErrorCase{"canadian_quarterly", [](Loan& l) { l.method = 1; l.compounding = 9; l.frequency = 8; }, 203,
                  false},
        ErrorCase{"half_monthly_quarterly", [](Loan& l) { l.acceleration = 1; l.frequency = 8; l.compounding = 8; },
                  216, true},
        ErrorCase{"balloon_with_interest_only", [](Loan& l) { l.balloonPeriod = 6; l.interestOnly = 2; }, 231,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative rate is refused with the loan's rate check and its message,
// not as an unknown schedule error.
TEST(FlexAmortSchedule, NegativeRatesGetTheRateCheck)
{
    for (const double rate : {-0.5, -100.0}) {
        Loan l;
        l.rate = rate;
        auto s = TschFlexAmort::Create(l.method);
        try {
            Apply(*s, l);
            ADD_FAILURE() << "no error for " << rate;
        } catch (const ELoanException& e) {
            EXPECT_EQ(e.Code(), 703);
            EXPECT_EQ(std::string(e.what()).rfind("Rate less than '0.00'.", 0), 0u) << e.what();
        }
    }
}

// The two Calculate errors that need a method other than Normal or Canadian
// set one on a normal schedule: the check reads the stored method code.
TEST(FlexAmortSchedule, MethodChecksOfCalculateReadTheStoredMethod)
{
    Loan l;
    l.optimizePayments = true;
    auto s = Configured(l);
    s->Method = 2;
    EXPECT_SCHEDULE_ERROR(s->Calculate(), 228);
    Loan b;
    b.balloonPeriod = 6;
    s = Configured(b);
    s->Method = 3;
    EXPECT_SCHEDULE_ERROR(s->Calculate(), 235);
}

TEST(FlexAmortSchedule, MethodCodesWithoutAScheduleKindAreRefused)
{
    EXPECT_SCHEDULE_ERROR(TschFlexAmort::Create(6), 215);
    Loan l;
    l.method = 9;
    auto s = TschFlexAmort::Create(0);
    EXPECT_SCHEDULE_ERROR(Apply(*s, l), 215);
}

TEST(FlexAmortSchedule, TwoUnknownsRaiseTheLoanSolversError)
{
    Loan l;
    l.amount = 0;
    l.payment = 0;
    auto s = Configured(l);
    try {
        s->Calculate();
        ADD_FAILURE() << "no error";
    } catch (const ELoanException& e) {
        EXPECT_EQ(e.Code(), 708);
    }
}

TEST(FlexAmortSchedule, AccessorsRefuseBadIndexesAndNullRows)
{
    auto s = Calculated(Loan{});
    const int32_t n = static_cast<int32_t>(s->RowCount());
    EXPECT_EQ(n, 13);
    EXPECT_SCHEDULE_ERROR(s->GetInterest(-1), 214);
    EXPECT_SCHEDULE_ERROR(s->GetPayment(n), 214);
    EXPECT_SCHEDULE_ERROR(s->GetPrincipal(n), 214);
    EXPECT_SCHEDULE_ERROR(s->GetCumInterest(n), 214);
    EXPECT_SCHEDULE_ERROR(s->GetCumPayments(-1), 214);
    EXPECT_DOUBLE_EQ(s->GetPayment(3), s->Rows()[3].Pmt);
    EXPECT_DOUBLE_EQ(s->GetCumPrincipal(n - 1), s->Rows().back().RunPrincipal);
    EXPECT_EQ(s->LastRowIndex(), n - 1);
    EXPECT_SCHEDULE_ERROR(s->CopyTo(nullptr), 220);
    EXPECT_SCHEDULE_ERROR(TschFlexAmort::CopyRow(s->Rows()[0], nullptr), 219);
    EXPECT_SCHEDULE_ERROR(s->AccruedInterest(nullptr, &s->Rows()[0]), 219);
    EXPECT_SCHEDULE_ERROR(s->AccruedInterest(&s->Rows()[0], nullptr), 219);
}

TEST(FlexAmortSchedule, RunningTotalsRefuseARowOutOfStep)
{
    // Rows loaded back from a caller may be numbered out of step with their
    // position; the running totals then refuse to answer for them.
    struct Renumbered : TschNormalAmort {
        void Renumber(size_t index, int16_t transNo) { rows_[index].TransNo = transNo; }
    } s;
    Apply(s, Loan{});
    s.Calculate();
    s.Renumber(4, 7);
    EXPECT_SCHEDULE_ERROR(s.GetCumInterest(4), 225);
    EXPECT_SCHEDULE_ERROR(s.GetCumPayments(4), 225);
    EXPECT_SCHEDULE_ERROR(s.GetCumPrincipal(4), 225);
    EXPECT_DOUBLE_EQ(s.GetInterest(4), s.Rows()[4].Interest); // the plain getters do not check
}

TEST(FlexAmortSchedule, CopyToReplacesTheCallersRows)
{
    auto s = Calculated(Loan{});
    TFlexAmortRows dest(40);
    s->CopyTo(&dest);
    EXPECT_EQ(dest, s->Rows());
    TFlexAmortRow one;
    TschFlexAmort::CopyRow(s->Rows()[5], &one);
    EXPECT_EQ(one, s->Rows()[5]);
}

// Handing the rows over gives the caller what a copy gives, labels
// included, and leaves the schedule with none.
TEST(FlexAmortSchedule, MoveRowsToHandsTheLabelledRowsOver)
{
    auto copied = Calculated(Loan{});
    TFlexAmortRows expected;
    copied->CopyTo(&expected);
    auto s = Calculated(Loan{});
    TFlexAmortRows dest(40);
    s->MoveRowsTo(&dest);
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(dest[2].PmtNoYr, "2/01");
    EXPECT_EQ(s->RowCount(), 0u);
    EXPECT_SCHEDULE_ERROR(s->MoveRowsTo(nullptr), 220);
}

// A schedule built in the storage of a caller's old rows (a longer loan's,
// labelled) is the schedule built afresh: none of the old rows or labels
// is left in it, and the hand-checked rows of the 14-payment loan hold.
TEST(FlexAmortSchedule, RowsBuiltInReusedStorageAreTheFreshRows)
{
    const Loan loan = RegularLoanOf(10000, 12, 14, 6, 6, 0, D(2025, 1, 15), D(2025, 2, 15));
    TFlexAmortRows fresh;
    Calculated(loan)->MoveRowsTo(&fresh);
    TFlexAmortRows spare;
    Calculated(RegularLoanOf(20000, 9, 60, 6, 6, 0, D(2024, 3, 1), D(2024, 4, 1)))->MoveRowsTo(&spare);
    ASSERT_GT(spare.size(), fresh.size());
    auto s = Configured(loan);
    s->ReuseRowStorage(std::move(spare));
    s->Calculate();
    TFlexAmortRows rows;
    s->MoveRowsTo(&rows);
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows, fresh);
    EXPECT_EQ(rows[13].PmtNoYr, "13/02");
    EXPECT_EQ(rows[14].PmtNoYr, "14/02");
}

TEST(FlexAmortSchedule, AccruedInterestOverAPartialPeriod)
{
    auto s = Calculated(Loan{});
    const auto& from = s->Rows()[1];
    TFlexAmortRow partial;
    partial.TransDate = from.TransDate + 15;
    partial.PerSince = 0.5;
    partial.DaysSince = 15;
    // Half a month at 1% a month on the balance: B x (1.01^0.5 - 1).
    const double expected = from.PrinBal * (std::sqrt(1.01) - 1);
    EXPECT_NEAR(s->AccruedInterest(&from, &partial), expected, 0.006);
}

} // namespace
