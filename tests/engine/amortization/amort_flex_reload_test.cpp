// What the dated amortization schedule makes again of the rows it gave: the
// rows a case file or the loan database brings back are recomputed by
// LoadTransactions, which must give the schedule that was shown, also where
// the user's edits made it (a payment changed to pay the loan off), for the
// Rule of 78's (its lines in whole cents that add up to its finance charge),
// for a balloon after a rate change (the payment solved again to leave the
// balloon), for Half Monthly acceleration (the half payment's cent), and for
// rows with figures another program worked out, and for Prepaid Principal
// under every method (the next principal prepaid once, not again).
#include <cmath>
#include <string>
#include <gtest/gtest.h>

#include "engine/amortization/amort_flex_methods.h"
#include "engine/core/round_to.h"
#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

// 10,000.00 at 6 % over 36 months from 1 January 2024, first payment
// 1 February 2024, the payment solved: PMT(0.5 %; 36; -10000) = 304.2194
// (LibreOffice Calc), 304.22.
Loan ThreeYearLoan()
{
    Loan l;
    l.amount = 10000;
    l.rate = 6;
    l.term = 36;
    l.origination = D(2024, 1, 1);
    l.first = D(2024, 2, 1);
    l.forcePayment = true;
    return l;
}

TFlexAmortRows RowsOf(const TschFlexAmort& s)
{
    TFlexAmortRows rows;
    s.CopyTo(&rows);
    return rows;
}

// The loan as the window saves it once `calculated` solved it: its payment
// given (a Half Monthly loan's as the monthly payment its lines halve), and
// a rate it solved as the window's rate field keeps it (single precision,
// read back as the decimal it shows).
Loan AsSaved(Loan l, const TschFlexAmort& calculated)
{
    l.payment = Money(calculated.Payment) * (l.acceleration == 1 ? 2 : 1);
    if (l.rate == 0)
        l.rate = WidenSingle(static_cast<float>(calculated.Rate));
    return l;
}

// The rows recomputed from `rows` by a fresh schedule of the loan, as the
// window does after a case file is opened or a loan is got.
std::unique_ptr<TschFlexAmort> Reloaded(const Loan& l, const TFlexAmortRows& rows)
{
    auto s = Configured(l);
    s->LoadTransactions(&rows);
    return s;
}

void ExpectSameRows(const TFlexAmortRows& a, const TFlexAmortRows& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_EQ(b[k].TransDate, a[k].TransDate);
        EXPECT_EQ(b[k].PmtNoYr, a[k].PmtNoYr);
        EXPECT_DOUBLE_EQ(b[k].Pmt, a[k].Pmt);
        EXPECT_DOUBLE_EQ(b[k].ExtraPmt, a[k].ExtraPmt);
        EXPECT_DOUBLE_EQ(b[k].Interest, a[k].Interest);
        EXPECT_DOUBLE_EQ(b[k].Principal, a[k].Principal);
        EXPECT_DOUBLE_EQ(b[k].PrinBal, a[k].PrinBal);
        EXPECT_DOUBLE_EQ(b[k].RunPmt, a[k].RunPmt);
        EXPECT_DOUBLE_EQ(b[k].RunInterest, a[k].RunInterest);
    }
}

double Cents(double v) { return std::round(v * 100) / 100; }

} // namespace

// --- a payment changed on the line that pays the loan off ------------------

// By hand (each month's interest the balance x 0.005 to the cent, payments
// of 304.22): after payment 19 the balance is 4,946.17; payment 20's
// interest 24.73; a payment of 4,946.17 + 24.73 = 4,970.90 pays the loan
// off. 19 x 304.22 + 4,970.90 = 10,751.08 in all (the loan run to its term
// pays 10,951.88).
TEST(FlexAmortReload, APaymentChangedToPayTheLoanOffKeepsItPaidOff)
{
    const Loan l = ThreeYearLoan();
    auto first = Calculated(l);
    TFlexAmortRows rows = RowsOf(*first);
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_DOUBLE_EQ(rows[19].PrinBal, 4946.17);
    rows[20].Pmt = 4970.90;
    rows[20].CalcPmt = false;
    const Loan saved = AsSaved(l, *first);
    auto edited = Reloaded(saved, rows);
    const TFlexAmortRows shown = RowsOf(*edited);
    ASSERT_EQ(shown.size(), 21u);
    EXPECT_NEAR(shown[20].Interest, 24.73, 1e-9);
    EXPECT_DOUBLE_EQ(shown[20].Pmt, 4970.90);
    EXPECT_NEAR(shown[20].PrinBal, 0, 1e-9);
    EXPECT_NEAR(Money(edited->TotalPayments), 10751.08, 1e-9);
    ExpectInvariants(*edited);

    // Saved and opened again: the same twenty payments, not the whole term.
    auto again = Reloaded(saved, shown);
    ExpectSameRows(shown, RowsOf(*again));
    EXPECT_EQ(again->LastPaymentNumber, 20);
    EXPECT_NEAR(Money(again->TotalPayments), 10751.08, 1e-9);
}

// A payment the user gave (none solved): every line's payment is the user's,
// and the changed payoff is told from the closing's own adjustment by what
// it pays: more than the line before.
TEST(FlexAmortReload, APayoffOfALoanWhosePaymentWasGivenStaysToo)
{
    Loan l = ThreeYearLoan();
    l.forcePayment = false;
    l.payment = 304.22;
    auto first = Calculated(l);
    TFlexAmortRows rows = RowsOf(*first);
    rows[20].Pmt = 4970.90;
    auto edited = Reloaded(l, rows);
    const TFlexAmortRows shown = RowsOf(*edited);
    ASSERT_EQ(shown.size(), 21u);
    auto again = Reloaded(l, shown);
    ExpectSameRows(shown, RowsOf(*again));
}

// A schedule that ended early with a last payment the closing shrank (a
// payment of 400.00 repays 10,000.00 at 0.5 % a month in 27 payments, the
// 27th smaller) is lengthened by a payment lowered before it: the 27th then
// pays the loan's payment again and the schedule runs on, rather than
// keeping the shrunk payment for every row after it.
TEST(FlexAmortReload, AShrunkLastPaymentIsThePaymentAgainWhenTheLoanLengthens)
{
    Loan l = ThreeYearLoan();
    l.forcePayment = false;
    l.payment = 400;
    auto first = Calculated(l);
    TFlexAmortRows rows = RowsOf(*first);
    ASSERT_LT(rows.size(), 37u);
    ASSERT_LT(rows.back().Pmt, 400);
    const size_t lastBefore = rows.size() - 1;
    rows[5].Pmt = 0;
    auto s = Reloaded(l, rows);
    const TFlexAmortRows after = RowsOf(*s);
    ASSERT_GT(after.size(), rows.size());
    EXPECT_DOUBLE_EQ(after[lastBefore].Pmt, 400);
    for (size_t k = lastBefore; k + 1 < after.size(); ++k)
        EXPECT_DOUBLE_EQ(after[k].Pmt, 400) << "row " << k;
    ExpectInvariants(*s);
}

// --- the Rule of 78's -------------------------------------------------------

// 10,000.00 over 36 months at 6 %: 36 payments of 304.22, F = 36 x 304.22 -
// 10,000.00 = 951.92, D = 36 x 37 / 2 = 666. Payment k carries (37 - k) x
// 951.92 / 666 of interest to the cent (k = 1: 51.46); those 35 cents add up
// to 950.51, so the last carries 951.92 - 950.51 = 1.41 (1.43 rounded on its
// own, which made the lines add to 951.94). The principal then adds to
// 10,000.00 and the balance ends at 0.
TEST(FlexAmortReload, RuleOf78LinesAreWholeCentsThatAddUpToTheFinanceCharge)
{
    Loan l = ThreeYearLoan();
    l.method = 5;
    auto s = Calculated(l);
    const TFlexAmortRows rows = RowsOf(*s);
    ASSERT_EQ(rows.size(), 37u);
    double interest = 0, principal = 0;
    for (size_t k = 1; k < rows.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "payment " << k);
        EXPECT_DOUBLE_EQ(rows[k].Pmt, 304.22);
        EXPECT_DOUBLE_EQ(rows[k].Interest, Cents(rows[k].Interest));
        EXPECT_DOUBLE_EQ(rows[k].Principal, Cents(rows[k].Principal));
        if (k < 36) {
            EXPECT_NEAR(rows[k].Interest, Cents((37.0 - double(k)) * 951.92 / 666), 1e-9);
        }
        interest += rows[k].Interest;
        principal += rows[k].Principal;
    }
    EXPECT_DOUBLE_EQ(rows[1].Interest, 51.46);
    EXPECT_NEAR(rows[36].Interest, 1.41, 1e-9);
    EXPECT_NEAR(interest, 951.92, 1e-9);
    EXPECT_NEAR(principal, 10000, 1e-9);
    EXPECT_NEAR(Money(s->FinanceCharge), 951.92, 1e-9);
    EXPECT_NEAR(Money(s->TotalPayments), 10951.92, 1e-9);
    ExpectInvariants(*s);
}

struct Rule78Case {
    const char* name;
    Loan loan;
};

class Rule78Reload : public ::testing::TestWithParam<Rule78Case> {};

// Its own rows, recomputed, are the schedule that was built, whatever
// charges the first rows carry.
TEST_P(Rule78Reload, RowsWithoutEditsAreTheScheduleAgain)
{
    const Loan& l = GetParam().loan;
    auto first = Calculated(l);
    const TFlexAmortRows rows = RowsOf(*first);
    auto again = Reloaded(AsSaved(l, *first), rows);
    ExpectSameRows(rows, RowsOf(*again));
    EXPECT_EQ(again->FinanceCharge, first->FinanceCharge);
    EXPECT_EQ(again->TotalPayments, first->TotalPayments);
    ExpectInvariants(*again);
}

Loan Rule78(void (*change)(Loan&))
{
    Loan l = ThreeYearLoan();
    l.method = 5;
    change(l);
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Rule78Reload,
    ::testing::Values(Rule78Case{"solved", Rule78([](Loan&) {})},
                      // The payment given, the rate solved from it.
                      Rule78Case{"given", Rule78([](Loan& l) {
                                     l.forcePayment = false;
                                     l.payment = 310;
                                     l.rate = 0;
                                 })},
                      Rule78Case{"points_with_first", Rule78([](Loan& l) {
                                     l.points = 2;
                                     l.pointsPaidHow = 2;
                                 })},
                      Rule78Case{"points_financed", Rule78([](Loan& l) {
                                     l.points = 2;
                                     l.pointsPaidHow = 3;
                                 })},
                      Rule78Case{"long_first_period", Rule78([](Loan& l) {
                                     l.first = D(2024, 3, 15);
                                     l.oddDaysCalc = 2;
                                     l.oddDaysPaidWhen = 1;
                                 })},
                      Rule78Case{"half_monthly", Rule78([](Loan& l) { l.acceleration = 1; })}),
    [](const auto& info) { return std::string(info.param.name); });

// What the Rule of 78's has no room for is refused (237), the rows taken as
// they came: an extra payment, a rate changed from a line on, a payment
// changed.
struct Rule78Edit {
    const char* name;
    void (*edit)(TFlexAmortRows&);
};

class Rule78Edits : public ::testing::TestWithParam<Rule78Edit> {};

TEST_P(Rule78Edits, AreRefused)
{
    Loan l = ThreeYearLoan();
    l.method = 5;
    auto first = Calculated(l);
    TFlexAmortRows rows = RowsOf(*first);
    GetParam().edit(rows);
    auto s = Configured(AsSaved(l, *first));
    EXPECT_SCHEDULE_ERROR(s->LoadTransactions(&rows), 237);
    EXPECT_EQ(s->Rows().size(), rows.size());
    EXPECT_DOUBLE_EQ(s->Rows()[10].Pmt, rows[10].Pmt);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, Rule78Edits,
    ::testing::Values(Rule78Edit{"extra_payment", [](TFlexAmortRows& r) { r[10].ExtraPmt = 500; }},
                      Rule78Edit{"rate_change",
                                 [](TFlexAmortRows& r) {
                                     for (size_t k = 13; k < r.size(); ++k)
                                         r[k].Rate = r[k].AccrualRt = 9;
                                 }},
                      Rule78Edit{"changed_payment", [](TFlexAmortRows& r) { r[10].Pmt = 500; }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Prepaid Principal -------------------------------------------------------

// Under Prepaid Principal each payment also pays the next period's principal
// as the method schedules it. The window's Calc builds the schedule and
// recalculates its rows once to add those extra payments; a Recalc with no
// edit, a case file opened and a loan got recalculate the rows that gave:
// each must give them back, not prepay the next principal again on top of
// the prepayment they already hold. Figures by hand (10,000.00 at 6 % over
// 36 months from 1 January 2024, first payment 1 February 2024, a regular
// first period; each month's interest the balance x 0.005 to the cent):
//   - Fixed Principal: 10,000 / 36 = 277.78 a month and as much again
//     prepaid, 555.56 of principal a payment: 17 of them and an 18th of the
//     555.48 left; interest on 10,000.00, 9,444.44, ..., 555.48: 475.00.
//   - No Interest: the same 18 payments, no interest.
//   - Interest Only: 50.00 of interest a month; the term's last payment
//     (36) would repay the 10,000.00, so payment 35 prepays it: 35
//     payments, 35 x 50.00 = 1,750.00 of interest.
//   - Normal and Canadian: each payment prepays the principal of the next
//     payment of the loan's schedule; their count is not worked here.
struct PrepaidCase {
    const char* name;
    uint8_t method;
    size_t payments;   // 0: not worked out by hand
    double interest;
};

void PrintTo(const PrepaidCase& c, std::ostream* os) { *os << c.name; }

class PrepaidPrincipal : public ::testing::TestWithParam<PrepaidCase> {};

TEST_P(PrepaidPrincipal, RecalcOpenAndGetGiveBackTheRowsCalcMade)
{
    const PrepaidCase& c = GetParam();
    Loan l = ThreeYearLoan();
    l.method = c.method;
    l.acceleration = 2;
    if (c.method == 1)
        l.compounding = 9;  // Canadian: monthly payments, semiannual compounding
    if (c.method == 4)
        l.rate = 0;         // No Interest: the window gives it no rate
    auto first = Calculated(l);
    const Loan saved = AsSaved(l, *first);
    auto calc = Reloaded(saved, RowsOf(*first));
    const TFlexAmortRows shown = RowsOf(*calc);
    ExpectInvariants(*calc);

    auto again = Reloaded(saved, shown);
    ExpectSameRows(shown, RowsOf(*again));
    auto third = Reloaded(saved, RowsOf(*again));
    ExpectSameRows(shown, RowsOf(*third));
    EXPECT_EQ(third->FinanceCharge, calc->FinanceCharge);
    EXPECT_EQ(third->LastPaymentNumber, calc->LastPaymentNumber);

    // Got from the loan database, whose columns keep cents: the same lines,
    // none added for the trace of a cent the doubles leave.
    TFlexAmortRows kept = shown;
    for (TFlexAmortRow& r : kept)
        for (double* money : {&r.Pmt, &r.ExtraPmt, &r.Principal, &r.Interest, &r.PrinBal})
            *money = Cents(*money);
    auto got = Reloaded(saved, kept);
    ASSERT_EQ(got->RowCount(), shown.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k << ", got");
        EXPECT_NEAR(got->Rows()[k].Pmt, shown[k].Pmt, 0.005);
        EXPECT_NEAR(got->Rows()[k].ExtraPmt, shown[k].ExtraPmt, 0.005);
        EXPECT_NEAR(got->Rows()[k].PrinBal, shown[k].PrinBal, 0.005);
    }

    if (c.payments == 0)
        return;
    ASSERT_EQ(shown.size(), c.payments + 1);
    EXPECT_NEAR(Money(calc->FinanceCharge), c.interest, 1e-9);
    if (c.method == 2 || c.method == 4) {
        for (size_t k = 1; k + 1 < shown.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "payment " << k);
            EXPECT_NEAR(shown[k].ExtraPmt, 277.78, 1e-9);
            EXPECT_NEAR(shown[k].Principal, 555.56, 1e-9);
        }
        EXPECT_NEAR(shown.back().Principal, 555.48, 1e-9);
    } else {
        for (size_t k = 1; k + 1 < shown.size(); ++k)
            EXPECT_EQ(shown[k].ExtraPmt, 0) << "payment " << k;
        EXPECT_NEAR(shown.back().ExtraPmt, 10000, 1e-9);
        EXPECT_NEAR(shown.back().Pmt, 50, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, PrepaidPrincipal,
                         ::testing::Values(PrepaidCase{"Normal", 0, 0, 0}, PrepaidCase{"Canadian", 1, 0, 0},
                                           PrepaidCase{"FixedPrincipal", 2, 18, 475.00},
                                           PrepaidCase{"InterestOnly", 3, 35, 1750.00},
                                           PrepaidCase{"NoInterest", 4, 18, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a balloon after a rate change -------------------------------------------

// 100,000.00 at 8 % over 36 months with a balloon of 30,000.00 on payment
// 36. By hand (interest the balance x 0.08 / 12 to the cent): the payment
// that leaves the balloon, P = (100,000 - 30,000 v^36) / a(35) = 2,454.0872;
// its cents 2,454.08 and 2,454.09 end with 30,000.31 and 29,999.91: 2,454.09.
// 9 % from payment 13 on: the balance after payment 13 is 75,810.94, and the
// payment over the 23 left that leaves the balloon, (75,810.94 - 30,000 x
// 1.0075^-23) / a(22) at 0.75 %, is 2,500.9846; 2,500.98 ends with
// 30,000.10, 2,500.99 with 29,999.86: 2,500.98, and the balloon 30,000.10.
// (Repaid by the term instead, the payment would be 3,600.90 and the balloon
// gone.)
TEST(FlexAmortReload, ARateChangeOnABalloonLoanKeepsTheBalloon)
{
    Loan l = ThreeYearLoan();
    l.amount = 100000;
    l.rate = 8;
    l.balloonPeriod = 36;
    l.balloonAmount = 30000;
    auto first = Calculated(l);
    TFlexAmortRows rows = RowsOf(*first);
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_DOUBLE_EQ(rows[1].Pmt, 2454.09);
    EXPECT_DOUBLE_EQ(rows[36].Pmt, 29999.91);
    for (size_t k = 13; k < rows.size(); ++k)
        rows[k].Rate = rows[k].AccrualRt = 9;
    for (size_t k = 1; k < rows.size(); ++k)
        rows[k].CalcPmt = true;
    const Loan saved = AsSaved(l, *first);
    auto s = Reloaded(saved, rows);
    const TFlexAmortRows shown = RowsOf(*s);
    ASSERT_EQ(shown.size(), 37u);
    EXPECT_DOUBLE_EQ(shown[13].PrinBal, 75810.94);
    EXPECT_DOUBLE_EQ(shown[13].Pmt, 2454.09);
    for (size_t k = 14; k < 36; ++k)
        EXPECT_DOUBLE_EQ(shown[k].Pmt, 2500.98) << "payment " << k;
    EXPECT_NEAR(shown[36].Pmt, 30000.10, 1e-9);
    EXPECT_NEAR(Money(s->TotalPayments), 116924.83, 1e-9);
    ExpectInvariants(*s);

    // And again, as it comes back from a file: the same.
    auto again = Reloaded(saved, shown);
    ExpectSameRows(shown, RowsOf(*again));
}

// --- Half Monthly acceleration's payment -----------------------------------

struct HalfMonthlyCase {
    const char* name;
    Loan loan;
    double half;        // the half payment every line but the last pays
    size_t rows;        // with the origination
    double lastPayment; // 0: not checked
};

class HalfMonthlyPayment : public ::testing::TestWithParam<HalfMonthlyCase> {};

// The half payment is the cent nearest half the monthly payment as solved
// (with a balloon, the cent whose schedule comes nearer it); recomputed
// with the monthly payment of the lines (twice the half, as the window
// passes it), the same lines.
TEST_P(HalfMonthlyPayment, IsTheCentOfHalfThePaymentAsSolved)
{
    const HalfMonthlyCase& c = GetParam();
    auto s = Calculated(c.loan);
    EXPECT_NEAR(Money(s->Payment), c.half, 1e-9);
    const TFlexAmortRows rows = RowsOf(*s);
    ASSERT_EQ(rows.size(), c.rows);
    for (size_t k = 1; k + 1 < rows.size(); ++k)
        ASSERT_DOUBLE_EQ(rows[k].Pmt, c.half) << "row " << k;
    if (c.lastPayment > 0) {
        EXPECT_NEAR(rows.back().Pmt, c.lastPayment, 1e-9);
    }
    ExpectInvariants(*s);
    auto again = Reloaded(AsSaved(c.loan, *s), rows);
    ExpectSameRows(rows, RowsOf(*again));
}

Loan HalfMonthly(double amount, double rate, double balloon)
{
    Loan l = ThreeYearLoan();
    l.amount = amount;
    l.rate = rate;
    l.balloonPeriod = balloon > 0 ? 36 : 0;
    l.balloonAmount = balloon;
    l.acceleration = 1;
    l.origination = D(2024, 1, 18);
    l.first = D(2024, 2, 1);
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, HalfMonthlyPayment,
    ::testing::Values(
        // 10,000.00 at 5 % over 36 months: PMT(5 % / 12; 36; -10000) =
        // 299.7090 (LibreOffice Calc), 299.71 to the cent; half of it as
        // solved, 149.8545, is 149.85, where half of 299.71 is 149.855, 149.86.
        HalfMonthlyCase{"NoBalloon", HalfMonthly(10000, 5, 0), 149.85, 73, 0},
        // 100,000.00 at 8 % over 36 months, a balloon of 30,000.00: the
        // monthly payment solved is 2,454.0872 (above); half of it 1,227.0436.
        // Every two weeks at j = (1 + 0.08 / 12)^(12 / 26) - 1 = 0.0030714
        // (interest the balance x j to the cent), 71 half payments and the
        // balloon on the 72nd: 1,227.04 leaves 27,226.51, 1,227.05 leaves
        // 27,225.73. 1,227.04 is the cent nearer (by 0.78), where half of
        // 2,454.09 would pay 1,227.05.
        HalfMonthlyCase{"Balloon", HalfMonthly(100000, 8, 30000), 1227.04, 73, 27226.51}),
    [](const auto& info) { return std::string(info.param.name); });

// --- rows that have their own figures ----------------------------------------

namespace {

// 10,000.00 at 6 % over 36 months from 1 January 2024, the first payment
// 15 March 2024 (74 days by 30/360), as another program worked it out and
// stored it: the first payment's interest 10,000 x 0.06 x 74 / 360 =
// 123.33, then each month's the balance x 0.005, payments of 304.22 and a
// last one of 391.51 that pays what is left; neither payments nor interest
// marked as transactions.
TFlexAmortRows OwnFigureRows()
{
    TFlexAmortRows rows;
    TFlexAmortRow o;
    o.TransDate = D(2024, 1, 1);
    o.PmtNoYr = "Init/1";
    o.Advance = 10000;
    o.PrinBal = 10000;
    o.Rate = o.AccrualRt = 6;
    o.PmtFreq = o.CmpFreq = 6;
    rows.push_back(o);
    double balance = 10000;
    for (int k = 1; k <= 36; ++k) {
        TFlexAmortRow r = o;
        r.TransNo = r.PmtNo = static_cast<int16_t>(k);
        r.NumYears = static_cast<int16_t>((k - 1) / 12 + 1);
        r.TransDate = IncDateTrunc(D(2024, 3, 15), k - 1, 0);
        r.PmtNoYr = std::to_string(k) + "/0" + std::to_string(r.NumYears);
        r.Advance = 0;
        r.Interest = k == 1 ? 123.33 : Cents(balance * 0.005);
        r.Pmt = k == 36 ? Cents(balance + r.Interest) : 304.22;
        r.Principal = Cents(r.Pmt - r.Interest);
        balance = Cents(balance - r.Principal);
        r.PrinBal = balance;
        rows.push_back(r);
    }
    for (TFlexAmortRow& r : rows)
        r.PmtTrans = r.IntTrans = r.CalcPmt = false;
    return rows;
}

// Their loan, its payment given, as it reaches the schedule.
Loan OwnFigureRowsLoan()
{
    Loan l = ThreeYearLoan();
    l.first = D(2024, 3, 15);
    l.forcePayment = false;
    l.payment = 304.22;
    l.oddDaysCalc = 2;
    l.oddDaysPaidWhen = 1;
    return l;
}

} // namespace

TEST(FlexAmortReload, RowsWithTheirOwnFiguresAreKeptAsTheyAre)
{
    const Loan l = OwnFigureRowsLoan();
    const TFlexAmortRows own = OwnFigureRows();
    ASSERT_DOUBLE_EQ(own[36].Pmt, 391.51);
    auto s = Reloaded(l, own);
    const TFlexAmortRows shown = RowsOf(*s);
    ASSERT_EQ(shown.size(), 37u);
    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_DOUBLE_EQ(shown[k].Pmt, own[k].Pmt);
        EXPECT_DOUBLE_EQ(shown[k].Interest, own[k].Interest);
        EXPECT_DOUBLE_EQ(shown[k].PrinBal, own[k].PrinBal);
    }
    // The totals are the rows' sums: 35 x 304.22 + 391.51 = 11,039.21, of
    // which 1,039.21 interest.
    EXPECT_NEAR(Money(s->TotalPayments), 11039.21, 1e-9);
    EXPECT_NEAR(Money(s->FinanceCharge), 1039.21, 1e-9);
    EXPECT_NEAR(Money(s->TotalPrincipal), 10000, 1e-9);
    EXPECT_EQ(s->LastPaymentNumber, 36);
    EXPECT_NEAR(shown[36].RunInterest, 1039.21, 1e-9);
}

// An edit of one of them makes it and every row after it this program's to
// work out; the rows above it stay as they were (123.33 of interest first).
// By hand: 2,000.00 more with payment 20 leaves 2,000.00 less to pay, with
// each later month's interest the balance x 0.005.
TEST(FlexAmortReload, AnEditedRowAndTheRowsAfterItAreWorkedOutAgain)
{
    const Loan l = OwnFigureRowsLoan();
    TFlexAmortRows rows = OwnFigureRows();
    rows[20].ExtraPmt = 2000;
    WorkedOutHere(rows[20]);
    auto s = Reloaded(l, rows);
    const TFlexAmortRows shown = RowsOf(*s);
    EXPECT_DOUBLE_EQ(shown[1].Interest, 123.33);
    for (size_t k = 1; k < 20; ++k)
        EXPECT_DOUBLE_EQ(shown[k].PrinBal, rows[k].PrinBal) << "row " << k;
    // Payment 20: interest on the balance above it at 0.5 %, then the
    // payment and the extra payment off it.
    const double interest20 = Cents(rows[19].PrinBal * 0.005);
    EXPECT_NEAR(shown[20].Interest, interest20, 1e-9);
    EXPECT_NEAR(shown[20].PrinBal, Cents(rows[19].PrinBal + interest20 - 304.22 - 2000), 1e-9);
    double balance = shown[20].PrinBal;
    for (size_t k = 21; k + 1 < shown.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        const double interest = Cents(balance * 0.005);
        EXPECT_NEAR(shown[k].Interest, interest, 1e-9);
        balance = Cents(balance + interest - 304.22);
        EXPECT_NEAR(shown[k].PrinBal, balance, 1e-9);
        EXPECT_FALSE(HasOwnFigures(shown[k]));
    }
    EXPECT_LT(shown.size(), 37u);
    EXPECT_NEAR(shown.back().PrinBal, 0, 1e-9);
}
