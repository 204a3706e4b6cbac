// What the amortization window weighs before a change takes its schedule
// away, on the buffer alone: which edits of the lines the next Calc would
// not make again, which lines holding notes it would not make, and whether
// a change of the loan settings moves any figure of the loan.
//
// The loan: 10,000.00 at 6 % over 36 monthly payments, originated on
// 1 January 2024 with the first payment on 1 February 2024, the payment
// solved: 10,000 x 0.005 / (1 - 1.005^-36) = 304.2194, 304.22 a month.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_edits.h"
#include "tests/amortization/amort_test_loan.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

class LoanEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(15, 1, 2024); });
    }
    void TearDown() override
    {
        SetTodayProvider({});
        settings_.reset();
    }

    // The loan above with the settings a new window starts with; payment 0
    // solves it, another is the user's (Force Payment Calculation off).
    static void Loan(TbufFlexAmort& b, double payment = 0)
    {
        amort_test::MonthlyLoan(b, 10000, 6, 36, payment);
        b.ForcePayment = payment == 0;
        b.LastDayOfMonth = 1;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

// The lines as the grid shows them: each line's date, payment, extra
// payment, principal, interest and balance in cents.
std::vector<std::vector<int64_t>> Shown(const TFlexAmortRows& lines)
{
    std::vector<std::vector<int64_t>> out;
    for (const TFlexAmortRow& l : lines)
        out.push_back({l.TransDate, std::llround(l.Pmt * 100), std::llround(l.ExtraPmt * 100),
                       std::llround(l.Principal * 100), std::llround(l.Interest * 100),
                       std::llround(l.PrinBal * 100)});
    return out;
}

std::vector<std::string> Whats(const std::vector<TLineEdit>& edits)
{
    std::vector<std::string> out;
    for (const TLineEdit& e : edits)
        out.push_back(e.What);
    return out;
}

// ---- the edits Calc does not make again

struct EditCase {
    const char* Name;
    double Payment;  // 0: solved
    // The edit, as Period Details or an adjust dialog writes it.
    std::function<void(TFlexAmortRows&)> Edit;
    std::vector<std::string> Told;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Name; }

// Where the edited lines are when the change comes: waiting for Recalc,
// recalculated, or saved to the loan's case file and opened again (the
// buffer then solved nothing itself: the lines it was given are the loan's).
enum class Where { Waiting, Recalculated, Opened };

class EditsCalcDrops : public LoanEdits,
                       public ::testing::WithParamInterface<std::tuple<EditCase, Where>> {};

// Each edit is told by the line's label as the grid shows it (payment
// number / loan year), while it waits for Recalc, once recalculated, and in
// the loan opened from its file.
TEST_P(EditsCalcDrops, NamesEachEditByItsLine)
{
    const auto& [c, where] = GetParam();
    TbufFlexAmort b;
    Loan(b, c.Payment);
    b.Calculate();
    ASSERT_EQ(b.Lines.size(), 37u);
    c.Edit(b.Lines);
    if (where != Where::Waiting)
        b.Recalculate();
    if (where != Where::Opened) {
        EXPECT_EQ(Whats(LineEditsCalcDrops(b, b.Lines)), c.Told);
        return;
    }
    const TAmortAccountRec account = b.AccountRecord();
    TbufFlexAmort opened;
    opened.LoadFromBytes(b.FileBytes());
    b.AccountRecord() = account;
    opened.Recalculate();
    EXPECT_EQ(Shown(opened.Lines), Shown(b.Lines));
    EXPECT_EQ(Whats(LineEditsCalcDrops(opened, opened.Lines)), c.Told);
}

const char* WhereName(Where w)
{
    switch (w) {
    case Where::Waiting: return "_Waiting";
    case Where::Recalculated: return "_Recalculated";
    default: return "_Opened";
    }
}

void SetPayment(TFlexAmortRow& l, double payment)
{
    l.Pmt = payment;
    l.CalcPmt = false;
}

INSTANTIATE_TEST_SUITE_P(
    Each, EditsCalcDrops,
    ::testing::Combine(
        ::testing::Values(
            EditCase{"None", 0, [](TFlexAmortRows&) {}, {}},
            EditCase{"ExtraPayment", 0, [](TFlexAmortRows& l) { l[5].ExtraPmt = 1000; },
                     {"the extra payment of 5/01"}},
            EditCase{"ChangedPayment", 0, [](TFlexAmortRows& l) { SetPayment(l[10], 500); },
                     {"the changed payment of $500.00 on 10/01"}},
            EditCase{"ZeroPayment", 0, [](TFlexAmortRows& l) { SetPayment(l[5], 0); },
                     {"the skipped payment of 5/01"}},
            // 9 % from the 13th payment, in the second loan year.
            EditCase{"RateChange", 0,
                     [](TFlexAmortRows& l) {
                         l[13].Rate = 9;
                         l[13].AccrualRt = 9;
                     },
                     {"the rate change of 13/02"}},
            EditCase{"AccrualRate", 0, [](TFlexAmortRows& l) { l[5].AccrualRt = 12; },
                     {"the accrual rate change of 5/01"}},
            EditCase{"Advance", 0, [](TFlexAmortRows& l) { l[7].Advance = 500; }, {"the advance of 7/01"}},
            // The balance after 19 payments is 4,946.17 (row by row in
            // Python decimal); with its month's interest, 24.73, the 20th
            // payment of 4,970.90 pays the loan off.
            EditCase{"PayoffByAChangedPayment", 0, [](TFlexAmortRows& l) { SetPayment(l[20], 4970.90); },
                     {"the changed payment of $4,970.90 on 20/02"}},
            // Given (not solved), the payment is every line's own: the last
            // line, 57.97 after the extra payment, is the schedule's.
            EditCase{"ExtraPaymentWithTheUsersPayment", 304.22, [](TFlexAmortRows& l) { l[5].ExtraPmt = 1000; },
                     {"the extra payment of 5/01"}},
            // The same payoff with the payment given: the last line, but one
            // that pays more than Calc's 20th (304.22) and ends the loan 16
            // payments early.
            EditCase{"PayoffWithTheUsersPayment", 304.22, [](TFlexAmortRows& l) { SetPayment(l[20], 4970.90); },
                     {"the changed payment of $4,970.90 on 20/02"}},
            EditCase{"TwoEdits", 0,
                     [](TFlexAmortRows& l) {
                         l[5].ExtraPmt = 1000;
                         SetPayment(l[10], 500);
                     },
                     {"the extra payment of 5/01", "the changed payment of $500.00 on 10/01"}}),
        ::testing::Values(Where::Waiting, Where::Recalculated, Where::Opened)),
    [](const auto& info) { return std::string(std::get<0>(info.param).Name) + WhereName(std::get<1>(info.param)); });

// ---- the notes a calculation would leave without a line

// Notes on lines 5 (a comment) and 30 (an escrow and days late), as another
// tool leaves them, weighed against the next Calc of the loan as the
// buffer holds it, or the Recalc of the lines: only a line whose number and
// date the new schedule lacks is told, by its label, its date and what it
// holds. Line 30 falls on 1 July 2026 (the 30th monthly payment from
// 1 February 2024), in the third loan year.
struct NotesCase {
    const char* Name;
    std::function<void(TbufFlexAmort&)> Change;
    bool Recalc;
    std::vector<std::string> Told;
};

void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.Name; }

class NotesCalcDropsOf : public LoanEdits, public ::testing::WithParamInterface<NotesCase> {};

TEST_P(NotesCalcDropsOf, NamesTheLinesWhoseNotesWouldGo)
{
    const NotesCase& c = GetParam();
    TbufFlexAmort b;
    Loan(b);
    b.Calculate();
    ASSERT_EQ(b.Lines.size(), 37u);
    b.Lines[5].Comment = "Called about the escrow";
    b.Lines[30].Escrow = 55.5;
    b.Lines[30].DaysLate = 4;
    TFlexAmortRows noted = b.Lines;
    c.Change(b);
    if (c.Recalc)
        noted = b.Lines;
    const TFlexAmortRows before = b.Lines;
    EXPECT_EQ(NotesCalcDrops(b, noted, c.Recalc), c.Told);
    // A side calculation: the buffer's lines stay as they were.
    EXPECT_EQ(b.Lines, before);
    EXPECT_EQ(NotesGoQuestion(b, noted, c.Recalc).empty(), c.Told.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, NotesCalcDropsOf,
    ::testing::Values(
        NotesCase{"RateRetyped", [](TbufFlexAmort& b) { b.Rec.Rate = 7; }, false, {}},
        NotesCase{"TermOf24", [](TbufFlexAmort& b) { b.Rec.Periods = 24; }, false,
                  {"30/03 (07/01/2026): escrow, days late"}},
        // A month later: no line keeps its date.
        NotesCase{"FirstPaymentMoved",
                  [](TbufFlexAmort& b) {
                      b.Rec.OriginationDate = D(1, 2, 2024);
                      b.Rec.FirstPaymentDate = D(1, 3, 2024);
                  },
                  false, {"5/01 (06/01/2024): comment", "30/03 (07/01/2026): escrow, days late"}},
        NotesCase{"RecalcWithNoEdit", [](TbufFlexAmort&) {}, true, {}},
        // 5,000.00 more with payment 20 pays the loan off there (the balance
        // after 19 payments is 4,946.17).
        NotesCase{"RecalcOfAPayoff", [](TbufFlexAmort& b) { b.Lines[20].ExtraPmt = 5000; }, true,
                  {"30/03 (07/01/2026): escrow, days late"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- settings that move a figure

// A change of one setting on a variant of the loan, and whether any figure
// the loan shows, saves or discloses depends on it, by what the setting
// means: how points are paid matters only with points (1.5 % of 10,000.00,
// 150.00, paid with the origination or the first payment); odd-days
// settings only with a first period longer than a month (15 December 2023
// to 1 February 2024 has 17 odd days); the twice-monthly days only for
// twice-monthly payments; the US rule only where a payment leaves interest
// unpaid (a zero payment); the month-end rule only for payments on a
// month's last day short of the 31st (from 29 February 2024 on month ends,
// 31 March, 30 April ..., or on the 29th; a series on the 31st keeps to
// month ends either way); the rate basis always (Actual/365 charges January's
// 31 days: 10,000 x 0.06 x 31 / 365 = 50.96, not 50.00).
struct SettingsCase {
    const char* Name;
    std::function<void(TbufFlexAmort&)> Variant;
    std::function<void(TLoanSettings&)> Change;
    bool Moves;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.Name; }

class SettingsMove : public LoanEdits, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsMove, OnlyWhereAFigureDependsOnTheSetting)
{
    const SettingsCase& c = GetParam();
    TbufFlexAmort b;
    Loan(b);
    c.Variant(b);
    b.Calculate();
    const TFlexAmortRows shown = b.Lines;
    const TLoanSettings from = TLoanSettings::Of(b);
    TLoanSettings to = from;
    c.Change(to);
    ASSERT_NE(to, from);
    EXPECT_EQ(SettingsMoveFigures(b, from, to), c.Moves);
    // A side calculation: the buffer's own lines and settings stay.
    EXPECT_EQ(b.Lines, shown);
    EXPECT_EQ(TLoanSettings::Of(b), from);
}

void NoVariant(TbufFlexAmort&) {}
void WithPoints(TbufFlexAmort& b) { b.Rec.Points = 1.5f; }
void WithOddDays(TbufFlexAmort& b) { b.Rec.OriginationDate = D(15, 12, 2023); }
void OnTheLastOfFebruary(TbufFlexAmort& b)
{
    b.Rec.OriginationDate = D(29, 1, 2024);
    b.Rec.FirstPaymentDate = D(29, 2, 2024);
}
INSTANTIATE_TEST_SUITE_P(
    Each, SettingsMove,
    ::testing::Values(
        SettingsCase{"PointsPaidHowWithoutPoints", NoVariant, [](TLoanSettings& s) { s.PointsPaidHow = 3; }, false},
        SettingsCase{"PointsPaidHowWithPoints", WithPoints, [](TLoanSettings& s) { s.PointsPaidHow = 1; }, true},
        SettingsCase{"OddDaysPaidWhenWithoutOddDays", NoVariant, [](TLoanSettings& s) { s.OddDaysPaidWhen = 2; },
                     false},
        SettingsCase{"OddDaysPaidWhenWithOddDays", WithOddDays, [](TLoanSettings& s) { s.OddDaysPaidWhen = 2; },
                     true},
        SettingsCase{"ShortPeriodWithoutAShortPeriod", NoVariant, [](TLoanSettings& s) { s.ShortPeriodCalc = 1; },
                     false},
        SettingsCase{"TwiceMonthlyDaysOfAMonthlyLoan", NoVariant, [](TLoanSettings& s) { s.TwiceMonthlyRule = 3; },
                     false},
        SettingsCase{"UsRuleWithoutUnpaidInterest", NoVariant, [](TLoanSettings& s) { s.USRule = true; }, false},
        SettingsCase{"MonthEndRuleOffThe1st", NoVariant, [](TLoanSettings& s) { s.LastDayOfMonth = 0; }, false},
        SettingsCase{"MonthEndRuleFromTheLastOfFebruary", OnTheLastOfFebruary,
                     [](TLoanSettings& s) { s.LastDayOfMonth = 0; }, true},
        SettingsCase{"RateBasisActual365", NoVariant, [](TLoanSettings& s) { s.RateBasis = 4; }, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The US rule where a zero payment leaves 44.88 of interest unpaid: the
// rule keeps it apart from the principal, the actuarial way adds it to the
// balance, so the edited lines differ though Calc's do not.
TEST_F(LoanEdits, TheUsRuleMovesTheFiguresOfAZeroPayment)
{
    TbufFlexAmort b;
    Loan(b);
    b.Calculate();
    b.Lines[5].Pmt = 0;
    b.Lines[5].CalcPmt = false;
    b.RecalcAfterZeroPmt = false;
    b.Recalculate();
    const TLoanSettings from = TLoanSettings::Of(b);
    TLoanSettings to = from;
    to.USRule = true;
    EXPECT_TRUE(SettingsMoveFigures(b, from, to));
}

} // namespace
} // namespace kelro
