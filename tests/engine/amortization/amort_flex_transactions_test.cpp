// Recalculating the dated amortization schedule from edited rows: extra
// payments, payment changes, rate changes and skipped payments in the middle
// of a loan, checked against schedules worked by hand; the other schedule
// kinds' recalculations; and the errors of loading rows.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/amortization/amort_flex_methods.h"
#include "tests/engine/amortization/amort_flex_test_support.h"

using namespace kelro;
using namespace kelro::flextest;

namespace {

// 10000 at 12% compounded monthly (1% a month), 12 monthly payments, a regular
// first period, Increase Payment on the last row.
Loan YearLoan(double payment)
{
    Loan l;
    l.payment = payment;
    return l;
}

// One worked row: payment, interest and the balance after it (for the last
// row: before the last-period adjustment).
struct Worked {
    double pmt, interest, extra, balance;
};

struct EditCase {
    const char* name;
    double payment;          // 0: solved (888.49, every row marked CalcPmt)
    bool recalcAfterZeroPmt;
    void (*edit)(TFlexAmortRows&);
    std::vector<Worked> rows; // payments 1..n
};

class EditedRows : public ::testing::TestWithParam<EditCase> {};

// The worked rows follow the definition of the schedule: interest = 1% of the
// balance before the payment rounded to the cent, balance = previous balance +
// interest - payment - extra payment; a re-solved payment is PMT(rate; the
// payments left; -balance) rounded to the cent (LibreOffice Calc). The last
// row then takes whatever balance is left.
TEST_P(EditedRows, AreRecomputedAsWorkedByHand)
{
    const auto& c = GetParam();
    Loan l = YearLoan(c.payment);
    l.recalcAfterZeroPmt = c.recalcAfterZeroPmt;
    auto first = Calculated(l);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    c.edit(rows);

    auto s = Configured(l);
    s->LoadTransactions(&rows);
    const auto& got = s->Rows();
    ASSERT_EQ(got.size(), c.rows.size() + 1);
    for (size_t k = 1; k < got.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "payment " << k);
        const Worked& w = c.rows[k - 1];
        EXPECT_NEAR(got[k].Interest, w.interest, 1e-6);
        EXPECT_NEAR(got[k].ExtraPmt, w.extra, 1e-6);
        if (k + 1 < got.size()) {
            EXPECT_NEAR(got[k].Pmt, w.pmt, 1e-6);
            EXPECT_NEAR(got[k].PrinBal, w.balance, 1e-6);
        }
    }
    const Worked& last = c.rows.back();
    EXPECT_NEAR(Money(s->FinalBalance), last.balance, 1e-4);
    EXPECT_NEAR(Money(s->LastAdjustment), last.balance, 1e-4);
    EXPECT_NEAR(got.back().Pmt, last.pmt + last.balance, 1e-6);
    EXPECT_NEAR(got.back().PrinBal, 0, 1e-6);
    ExpectInvariants(*s);
}

INSTANTIATE_TEST_SUITE_P(
    Hand, EditedRows,
    ::testing::Values(
        // 2000 extra with payment 6: the loan is paid off with payment 10
        // (444.57 + 4.45 - 900 = -450.98 overpaid, so the last payment is
        // 449.02) and rows 11 and 12 are removed.
        EditCase{"extra_payment",
                 900,
                 false,
                 [](TFlexAmortRows& r) { r[6].ExtraPmt = 2000; },
                 {{900, 100.00, 0, 9200.00},
                  {900, 92.00, 0, 8392.00},
                  {900, 83.92, 0, 7575.92},
                  {900, 75.76, 0, 6751.68},
                  {900, 67.52, 0, 5919.20},
                  {900, 59.19, 2000, 3078.39},
                  {900, 30.78, 0, 2209.17},
                  {900, 22.09, 0, 1331.26},
                  {900, 13.31, 0, 444.57},
                  {900, 4.45, 0, -450.98}}},
        // Payment 4 raised to 1500; the others stay 900 and the last one
        // gives back the overpayment 795.72.
        EditCase{"payment",
                 900,
                 false,
                 [](TFlexAmortRows& r) { r[4].Pmt = 1500; },
                 {{900, 100.00, 0, 9200.00},
                  {900, 92.00, 0, 8392.00},
                  {900, 83.92, 0, 7575.92},
                  {1500, 75.76, 0, 6151.68},
                  {900, 61.52, 0, 5313.20},
                  {900, 53.13, 0, 4466.33},
                  {900, 44.66, 0, 3610.99},
                  {900, 36.11, 0, 2747.10},
                  {900, 27.47, 0, 1874.57},
                  {900, 18.75, 0, 993.32},
                  {900, 9.93, 0, 103.25},
                  {900, 1.03, 0, -795.72}}},
        // The rate rises to 24% (2% a month) from payment 6 on. Payment 6
        // still accrued at 1%; payment 7 is solved again over the 6 payments
        // left: PMT(2%; 6; -5149.20) = 919.27, which payments 8 to 11 keep.
        // The last row is never solved again: it pays 888.49 and the 30.75
        // left is added to it.
        EditCase{"rate",
                 0,
                 false,
                 [](TFlexAmortRows& r) {
                     for (size_t k = 6; k < r.size(); ++k)
                         r[k].Rate = r[k].AccrualRt = 24;
                 },
                 {{888.49, 100.00, 0, 9211.51},
                  {888.49, 92.12, 0, 8415.14},
                  {888.49, 84.15, 0, 7610.80},
                  {888.49, 76.11, 0, 6798.42},
                  {888.49, 67.98, 0, 5977.91},
                  {888.49, 59.78, 0, 5149.20},
                  {919.27, 102.98, 0, 4332.91},
                  {919.27, 86.66, 0, 3500.30},
                  {919.27, 70.01, 0, 2651.04},
                  {919.27, 53.02, 0, 1784.79},
                  {919.27, 35.70, 0, 901.22},
                  {888.49, 18.02, 0, 30.75}}},
        // Payment 5 skipped: its interest is deferred and the balance grows
        // to 6866.40; payment 6 is solved again over the 7 payments left,
        // PMT(1%; 7; -6866.40) = 1020.54, and the rows marked CalcPmt after
        // it take the same payment.
        EditCase{"skipped_payment",
                 0,
                 true,
                 [](TFlexAmortRows& r) { r[5].Pmt = 0; },
                 {{888.49, 100.00, 0, 9211.51},
                  {888.49, 92.12, 0, 8415.14},
                  {888.49, 84.15, 0, 7610.80},
                  {888.49, 76.11, 0, 6798.42},
                  {0, 67.98, 0, 6866.40},
                  {1020.54, 68.66, 0, 5914.52},
                  {1020.54, 59.15, 0, 4953.13},
                  {1020.54, 49.53, 0, 3982.12},
                  {1020.54, 39.82, 0, 3001.40},
                  {1020.54, 30.01, 0, 2010.87},
                  {1020.54, 20.11, 0, 1010.44},
                  {888.49, 10.10, 0, 132.05}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortTransactions, ASkippedPaymentDefersItsInterestUntilRepaid)
{
    Loan l = YearLoan(0);
    l.recalcAfterZeroPmt = true;
    auto first = Calculated(l);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    rows[5].Pmt = 0;
    auto s = Configured(l);
    s->LoadTransactions(&rows);
    const auto& r = s->Rows();
    // The 67.98 of interest of payment 5 is unpaid; payment 6 repays it.
    EXPECT_NEAR(r[5].AccruedInt, 67.98, 1e-6);
    EXPECT_NEAR(r[5].RunAccrued, 67.98, 1e-6);
    EXPECT_NEAR(r[6].AccruedInt, -67.98, 1e-6);
    EXPECT_NEAR(r[6].RunAccrued, 0, 1e-6);
}

// What the user did not edit comes back as the first build made it, for
// every schedule kind that can be recalculated and for the settings that put
// charges on the first rows.
struct UneditedCase {
    const char* name;
    Loan loan;
};

class UneditedRows : public ::testing::TestWithParam<UneditedCase> {};

TEST_P(UneditedRows, ReproduceTheFirstBuild)
{
    const auto& c = GetParam();
    auto first = Calculated(c.loan);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    auto s = Configured(c.loan);
    s->LoadTransactions(&rows);
    const auto& a = first->Rows();
    const auto& b = s->Rows();
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_EQ(b[k].TransDate, a[k].TransDate);
        EXPECT_NEAR(b[k].Pmt, a[k].Pmt, 1e-6);
        EXPECT_NEAR(b[k].Interest, a[k].Interest, 1e-6);
        EXPECT_NEAR(b[k].Principal, a[k].Principal, 1e-6);
        EXPECT_NEAR(b[k].PrinBal, a[k].PrinBal, 1e-6);
        EXPECT_NEAR(b[k].RunInterest, a[k].RunInterest, 1e-6);
    }
    EXPECT_EQ(s->LastDate, first->LastDate);
    EXPECT_EQ(s->FinanceCharge, first->FinanceCharge);
    EXPECT_EQ(s->TotalPayments, first->TotalPayments);
    EXPECT_EQ(s->LastPayment, first->LastPayment);
    ExpectInvariants(*s);
}

Loan With(void (*change)(Loan&))
{
    Loan l;
    change(l);
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UneditedRows,
    ::testing::Values(
        UneditedCase{"normal", Loan{}},
        UneditedCase{"given_payment", With([](Loan& l) { l.payment = 900; })},
        UneditedCase{"canadian", With([](Loan& l) { l.method = 1; l.compounding = 9; })},
        UneditedCase{"fixed_principal", With([](Loan& l) { l.method = 2; })},
        UneditedCase{"interest_only", With([](Loan& l) { l.method = 3; })},
        UneditedCase{"no_interest", With([](Loan& l) { l.method = 4; l.rate = 0; })},
        // Actual/365: the first payment covers the 31 days since origination.
        UneditedCase{"actual_days", With([](Loan& l) { l.rateBasis = 4; })},
        UneditedCase{"actual_days_short_first", With([](Loan& l) { l.rateBasis = 4; l.first = D(2025, 2, 1); })},
        // Points and odd-days interest paid with the first payment stay its
        // interest after a reload.
        UneditedCase{"points_with_first", With([](Loan& l) { l.points = 1; l.pointsPaidHow = 2; })},
        UneditedCase{"odd_days_with_first", With([](Loan& l) {
                         l.first = D(2025, 3, 1);
                         l.oddDaysCalc = 3;
                         l.oddDaysPaidWhen = 2;
                         l.rateBasis = 4;
                     })},
        UneditedCase{"fixed_principal_points", With([](Loan& l) { l.method = 2; l.points = 2; l.pointsPaidHow = 2; })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortTransactions, AnEditedLastPaymentThatLeavesABalanceExtendsTheSchedule)
{
    // Payment 900 for 12 months leaves 795.72 overpaid; lowered to 800 from
    // payment 2 on it no longer repays the loan in 12 payments, and no row is
    // added past the term: the last row takes the balance.
    Loan l = YearLoan(900);
    auto first = Calculated(l);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    rows.resize(8); // the user's list ends with payment 7
    for (size_t k = 2; k < rows.size(); ++k)
        rows[k].Pmt = 800;
    auto s = Configured(l);
    s->LoadTransactions(&rows);
    // The rows to come are appended with the dates of the payment rules.
    ASSERT_EQ(s->RowCount(), 13u);
    EXPECT_EQ(s->Rows()[12].TransDate, D(2026, 1, 15));
    EXPECT_NEAR(s->Rows()[11].Pmt, 800, 1e-6);
    // Balance: 10000 x 1.01^12 - 900 x 1.01^11 - 800 s(11) at 1% (s(11) =
    // 11.566835), within the cent roundings of 12 interest figures:
    // 11268.25 - 1004.10 - 9253.47 = 1010.68.
    EXPECT_NEAR(Money(s->LastAdjustment), 1010.68, 0.06);
    ExpectInvariants(*s);
}

TEST(FlexAmortTransactions, PrepaidPrincipalPrepaysTheNextPrincipal)
{
    // Each payment also pays the principal of the next one, so the loan of
    // 12 payments ends after about half of them.
    Loan l = YearLoan(0);
    l.acceleration = 2;
    auto first = Calculated(l);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    auto s = Configured(l);
    s->LoadTransactions(&rows);
    const auto& r = s->Rows();
    EXPECT_NEAR(r[1].ExtraPmt, first->Rows()[2].Principal, 1e-6);
    EXPECT_GE(s->RowCount(), 7u);
    EXPECT_LE(s->RowCount(), 8u);
    ExpectInvariants(*s);
}

TEST(FlexAmortTransactions, ReachingTheLastDateEndsTheScheduleQuietly)
{
    // Rows appended past 1 January 2079 are dropped without an error.
    Loan l = YearLoan(100);
    l.term = 120;
    l.origination = D(2077, 1, 15);
    l.first = D(2077, 2, 15);
    auto s = Configured(l);
    TFlexAmortRows rows;
    {
        // Its last payment not increased to pay the loan off: the rows of a
        // loan still owed, not of one the last row paid off.
        auto shortLoan = l;
        shortLoan.term = 3;
        shortLoan.lastPeriodAdjust = 0;
        auto first = Calculated(shortLoan);
        first->CopyTo(&rows);
    }
    s->LoadTransactions(&rows);
    EXPECT_LE(s->Rows().back().TransDate, s->LimitDate);
    EXPECT_EQ(s->Rows().back().TransDate, D(2078, 12, 15));
}

TEST(FlexAmortTransactions, LoadingRefusesNullRowsAndRuleOf78sExtraPayments)
{
    auto s = Configured(Loan{});
    EXPECT_SCHEDULE_ERROR(s->LoadTransactions(nullptr), 229);
    for (uint8_t method : {2, 3, 4}) {
        Loan l;
        l.method = method;
        auto k = Configured(l);
        EXPECT_SCHEDULE_ERROR(k->LoadTransactions(nullptr), 229);
    }
    // Rule of 78's fixes every payment's interest in advance: rows with an
    // extra payment are taken, then refused.
    Loan r;
    r.method = 5;
    auto first = Calculated(r);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    rows[5].ExtraPmt = 100;
    r.payment = Money(first->Payment);
    auto s78 = Configured(r);
    EXPECT_SCHEDULE_ERROR(s78->LoadTransactions(&rows), 237);
    EXPECT_EQ(s78->RowCount(), rows.size());
    // Fixed principal over a term of 0 has no principal per payment.
    Loan f;
    f.method = 2;
    f.term = 0;
    auto fp = Configured(f);
    EXPECT_SCHEDULE_ERROR(fp->LoadTransactions(&rows), 234);
}

struct BadRowCase {
    const char* name;
    void (*spoil)(TFlexAmortRows&);
    size_t row;        // the row the refusal names
    const char* found; // what it says of the row, after its name
};

std::string TrimmedLabel(const TFlexAmortRow& row)
{
    std::string label = row.PmtNoYr.str();
    label.erase(label.find_last_not_of(' ') + 1);
    return label.substr(std::min(label.size(), label.find_first_not_of(' ')));
}

class BadRows : public ::testing::TestWithParam<BadRowCase> {};

// Rows read back from a file may be damaged: they are refused before the
// schedule changes.
TEST_P(BadRows, AreRefusedBeforeAnythingChanges)
{
    auto first = Calculated(Loan{});
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    GetParam().spoil(rows);
    auto s = Calculated(Loan{});
    const TFlexAmortRows before = s->Rows();
    EXPECT_SCHEDULE_ERROR(s->LoadTransactions(&rows), ScheduleInputOutOfRange);
    EXPECT_EQ(s->Rows(), before);
    EXPECT_EQ(s->Term, 12);
    // The refusal names the row as the grid labels it and says what is
    // wrong with it, where the code alone would read "Unknown schedule
    // error.".
    try {
        s->LoadTransactions(&rows);
    } catch (const EScheduleException& e) {
        const std::string label = TrimmedLabel(rows[GetParam().row]);
        EXPECT_NE(std::string(e.what()).find("Schedule line " + label + GetParam().found), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, BadRows,
    ::testing::Values(BadRowCase{"date_not_a_day", [](TFlexAmortRows& r) { r[4].TransDate = -7; }, 4, " has no date"},
                      BadRowCase{"dates_backwards", [](TFlexAmortRows& r) { r[5].TransDate = r[3].TransDate; }, 5,
                                 " is dated before the line above it"},
                      BadRowCase{"payment_nan", [](TFlexAmortRows& r) { r[2].Pmt = std::nan(""); }, 2,
                                 " holds a figure that is not a number"},
                      BadRowCase{"rate_infinite", [](TFlexAmortRows& r) { r[2].AccrualRt = INFINITY; }, 2,
                                 " holds a figure that is not a number"},
                      // Two rows 33,000 days apart: more days than a row counts
                      // (32767), which would wrap to a negative count.
                      BadRowCase{"rows_33000_days_apart",
                                 [](TFlexAmortRows& r) {
                                     for (size_t k = 5; k < r.size(); ++k)
                                         r[k].TransDate += 33000;
                                 },
                                 5, " is dated more than 32767 days after the line above it"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlexAmortTransactions, MethodsKeepEditedExtraPaymentsAndRates)
{
    // Fixed principal 1000 a month on 12000 at 1%: an extra 3000 with
    // payment 3 leaves 12000 - 3000 - 3000 = 6000 after it, so payment 9
    // (6000 - 6 x 1000 = 0) pays the loan off. Interest of payment 4 is 1% of
    // 6000 = 60.
    Loan l;
    l.method = 2;
    l.amount = 12000;
    auto first = Calculated(l);
    TFlexAmortRows rows;
    first->CopyTo(&rows);
    rows[3].ExtraPmt = 3000;
    auto s = Configured(l);
    s->LoadTransactions(&rows);
    ASSERT_EQ(s->RowCount(), 10u);
    EXPECT_NEAR(s->Rows()[4].Interest, 60, 1e-6);
    EXPECT_NEAR(s->Rows()[9].PrinBal, 0, 1e-6);
    ExpectInvariants(*s);

    // Interest only 12000 at 1%: the rate rises to 2% from payment 6, so
    // payment 7 on is 240 of interest; payment 12 repays 12000 with it.
    l.method = 3;
    first = Calculated(l);
    first->CopyTo(&rows);
    for (size_t k = 6; k < rows.size(); ++k)
        rows[k].Rate = rows[k].AccrualRt = 24;
    s = Configured(l);
    s->LoadTransactions(&rows);
    ASSERT_EQ(s->RowCount(), 13u);
    EXPECT_NEAR(s->Rows()[6].Pmt, 120, 1e-6);
    EXPECT_NEAR(s->Rows()[7].Pmt, 240, 1e-6);
    EXPECT_NEAR(s->Rows()[12].Pmt, 12240, 1e-6);
    ExpectInvariants(*s);

    // No interest 1200 over 12: an extra 300 with payment 2 ends the loan at
    // payment 9 (1200 - 300 - 9 x 100 = 0); no interest anywhere.
    l.method = 4;
    l.amount = 1200;
    l.rate = 0;
    first = Calculated(l);
    first->CopyTo(&rows);
    rows[2].ExtraPmt = 300;
    s = Configured(l);
    s->LoadTransactions(&rows);
    ASSERT_EQ(s->RowCount(), 10u);
    EXPECT_EQ(s->FinanceCharge, Currency());
    ExpectInvariants(*s);
}

} // namespace
