// The amortization window's loan state without a window: a table of what
// the user does (Calc, a line edit, a loan setting that moves no figure or
// one that moves figures, a typed input, Undo, Recalc, Reset, a save, a
// failed save, the loan deleted by another user) and what the session then
// says: what the lines are, what Undo brings back, whether anything is
// unsaved (the question Close, Reset and Open ask), the settings and the
// edit the buffer holds, and the balance Recalc then gives 5/01.
//
// The loan: 10,000.00 at 6 % over 36 months from 1 February 2024, payment
// 10,000 x 0.005 / (1 - 1.005^-36) = 304.2194, 304.22. Month by month, the
// interest rounded to the cent: 5/01 leaves 8,716.13; with 1,000.00 extra
// paid with it, 7,716.13 (the same figures the window tests check).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_edits.h"
#include "amortization/amort_loan_session.h"
#include "tests/amortization/amort_test_loan.h"
#include "engine/core/text_format.h"
#include "engine/dates/st_date.h"

namespace kelro {
namespace {

using TShown = TLoanSession::TShown;
using TUndo = TLoanSession::TUndo;

enum class Act {
    Calc,          // Calc: the loan calculated from its inputs
    Recalc,        // Recalc of the lines on show
    Saved,         // saved to the database as loan 1
    Got,           // got from the database as loan 1
    Extra5,        // 1,000.00 extra with 5/01 (Period Details)
    Extra10,       // 500.00 extra with 10/01
    NoExtra5,      // 5/01's extra payment taken off again
    USRule,        // Apply US Rule True: moves no figure of this loan
    RateBasis365,  // Rate Basis Actual/365: moves figures
    TypedRate,     // a rate typed into the field
    Undo,
    Reset,         // Reset, the user having let the loan go
    SaveFailed,    // a save the tables refused
    Gone,          // another user deleted loan 1
};

struct SessionCase {
    const char* Name;
    std::vector<Act> Acts;
    TShown Shown;
    TUndo UndoBrings;
    bool Unsaved;
    bool USRule = false;
    uint8_t RateBasis = 0;
    double Extra5 = 0;      // the extra payment of 5/01 in the buffer's lines (none: -1)
    const char* Balance5 = nullptr; // 5/01's balance once recalculated, if there are lines
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.Name; }

class LoanSession : public ::testing::TestWithParam<SessionCase> {
protected:
    void SetUp() override { amort_test::MonthlyLoan(b, 10000, 6, 36); }

    TLoanStamp Stamp(const char* loanNo) const { return {"/db", loanNo, true, 7, 37}; }

    void Edit(size_t line, double extra)
    {
        TFlexAmortRows before = b.Lines;
        const bool option = b.RecalcAfterZeroPmt;
        b.Lines[line].ExtraPmt = extra;
        b.TakeEdits(before);
        s.Edited(std::move(before), option);
    }

    void ChangeSettings(const std::function<void(TLoanSettings&)>& change, bool moves)
    {
        const TLoanSettings before = TLoanSettings::Of(b);
        TLoanSettings after = before;
        change(after);
        if (!moves) {
            after.PutInto(b);
            s.SettingsChanged(before);
            return;
        }
        s.SetAside(LineEditsCalcDrops(b, b.Lines));
        after.PutInto(b);
        s.Invalidated();
    }

    void Do(Act a)
    {
        switch (a) {
        case Act::Calc:
            b.Calculate();
            s.Calculated(true);
            break;
        case Act::Recalc:
            b.Recalculate();
            s.Calculated(false);
            break;
        case Act::Saved: s.Saved(Stamp("1"), "SMIJOH001"); break;
        case Act::Got:
            b.Recalculate();
            s.Calculated(false);
            s.Loaded(Stamp("1"), "SMIJOH001");
            break;
        case Act::Extra5: Edit(5, 1000); break;
        case Act::Extra10: Edit(10, 500); break;
        case Act::NoExtra5: Edit(5, 0); break;
        case Act::USRule: ChangeSettings([](TLoanSettings& t) { t.USRule = true; }, false); break;
        case Act::RateBasis365: ChangeSettings([](TLoanSettings& t) { t.RateBasis = 4; }, true); break;
        case Act::TypedRate:
            // The field holds 7 %; the buffer keeps the inputs of the last
            // calculation until the next Calc takes the field over.
            s.SetAside(LineEditsCalcDrops(b, b.Lines));
            s.Invalidated();
            break;
        case Act::Undo: s.Undone([] {}); break;
        case Act::Reset:
            s.SetAside(LineEditsCalcDrops(b, b.Lines));
            s.Reset(true);
            break;
        case Act::SaveFailed: s.SaveFailed(); break;
        case Act::Gone: s.GoneFromDatabase(); break;
        }
    }

    TbufFlexAmort b;
    TLoanSession s{b};
};

TEST_P(LoanSession, SaysWhatTheLinesAreWhatUndoBringsAndWhetherTheLoanIsUnsaved)
{
    const SessionCase& c = GetParam();
    for (Act a : c.Acts)
        Do(a);
    EXPECT_EQ(s.Shown(), c.Shown);
    EXPECT_EQ(s.UndoBrings(), c.UndoBrings);
    EXPECT_EQ(s.Unsaved(), c.Unsaved);
    EXPECT_EQ(b.USRule, c.USRule);
    EXPECT_EQ(b.RateBasis, c.RateBasis);
    if (c.Extra5 < 0) {
        EXPECT_FALSE(b.HasSchedule());
        return;
    }
    ASSERT_TRUE(b.HasSchedule());
    EXPECT_EQ(b.Lines[5].ExtraPmt, c.Extra5);
    if (c.Balance5) {
        b.Recalculate();
        EXPECT_EQ(Format("%.2n", {b.Lines[5].PrinBal}), c.Balance5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, LoanSession,
    ::testing::Values(
        SessionCase{"CalculatedNeverSaved", {Act::Calc}, TShown::Calculated, TUndo::Inputs, true, false, 0, 0,
                    "8,716.13"},
        SessionCase{"Saved", {Act::Calc, Act::Saved}, TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        SessionCase{"GotIsSaved", {Act::Calc, Act::Got}, TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        SessionCase{"AnEditWaits", {Act::Calc, Act::Saved, Act::Extra5}, TShown::WaitingForRecalc, TUndo::Lines,
                    true, false, 0, 1000, "7,716.13"},
        SessionCase{"UndoOfTheEditBringsBackTheCalculation",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::Undo},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0, "8,716.13"},
        SessionCase{"AnEditTakenOffAgainIsTheCalculation",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::NoExtra5},
                    TShown::Calculated, TUndo::Lines, false, false, 0, 0},
        SessionCase{"TwoEditsAreUndoneOneAtATime",
                    {Act::Calc, Act::Extra5, Act::Extra10, Act::Undo},
                    TShown::WaitingForRecalc, TUndo::Lines, true, false, 0, 1000, "7,716.13"},
        // Undo after a setting that moves no figure takes back the setting
        // and keeps the edit made before it, still waiting.
        SessionCase{"ASettingThatMovesNoFigureKeepsTheEdit",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::USRule},
                    TShown::WaitingForRecalc, TUndo::Settings, true, true, 0, 1000},
        SessionCase{"UndoTakesBackTheSettingAndKeepsTheEdit",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::USRule, Act::Undo},
                    TShown::WaitingForRecalc, TUndo::Lines, true, false, 0, 1000, "7,716.13"},
        SessionCase{"UndoAgainTakesBackTheEdit",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::USRule, Act::Undo, Act::Undo},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0, "8,716.13"},
        SessionCase{"ASettingOfASavedLoanIsUnsavedUntilUndone",
                    {Act::Calc, Act::Saved, Act::USRule},
                    TShown::Calculated, TUndo::Settings, true, true, 0, 0},
        SessionCase{"ASettingUndoneIsSavedAgain",
                    {Act::Calc, Act::Saved, Act::USRule, Act::Undo},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        // A setting that moves figures sets the edited schedule aside: it
        // is unsaved (its edit waits), and Undo brings back both.
        SessionCase{"ASettingThatMovesFiguresSetsTheScheduleAside",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::RateBasis365},
                    TShown::Nothing, TUndo::Schedule, true, false, 4, -1},
        SessionCase{"UndoBringsBackTheSettingsAndTheEdit",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::RateBasis365, Act::Undo},
                    TShown::WaitingForRecalc, TUndo::Lines, true, false, 0, 1000, "7,716.13"},
        SessionCase{"ATypedInputSetsTheRecalculatedScheduleAside",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::Recalc, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, true, false, 0, -1},
        SessionCase{"UndoBringsItBackCalculated",
                    {Act::Calc, Act::Saved, Act::Extra5, Act::Recalc, Act::TypedRate, Act::Undo},
                    TShown::Calculated, TUndo::Inputs, true, false, 0, 1000, "7,716.13"},
        SessionCase{"RecalcBeginsAnew",
                    {Act::Calc, Act::Extra5, Act::USRule, Act::Recalc},
                    TShown::Calculated, TUndo::Inputs, true, true, 0, 1000},
        SessionCase{"ATypedInputOfAPlainCalculationHasNoEditsToAsk",
                    {Act::Calc, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, false, false, 0, -1},
        // Reset after the user let the loan go: not asked again, and Undo
        // still brings it back.
        SessionCase{"ResetLetGo",
                    {Act::Calc, Act::Extra5, Act::Reset},
                    TShown::Nothing, TUndo::Schedule, false, false, 0, -1},
        SessionCase{"ResetUndone",
                    {Act::Calc, Act::Extra5, Act::Reset, Act::Undo},
                    TShown::WaitingForRecalc, TUndo::Lines, true, false, 0, 1000},
        // A save that failed, and a loan another user deleted, are unsaved
        // although the loan is as it was saved or got.
        SessionCase{"SaveFailed", {Act::Calc, Act::Saved, Act::SaveFailed}, TShown::Calculated, TUndo::Inputs, true,
                    false, 0, 0},
        SessionCase{"SavedAfterAFailure",
                    {Act::Calc, Act::Saved, Act::SaveFailed, Act::Saved},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        SessionCase{"GoneFromTheDatabase", {Act::Calc, Act::Got, Act::Gone}, TShown::Calculated, TUndo::Inputs,
                    true, false, 0, 0},
        SessionCase{"GoneThenSavedAnew",
                    {Act::Calc, Act::Got, Act::Gone, Act::Saved},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        SessionCase{"GoneWithAnEditSetAside",
                    {Act::Calc, Act::Got, Act::Extra5, Act::Recalc, Act::Gone, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, true, false, 0, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

// The stamp and the account of the loan got or saved travel with the
// session; a case file opened is no loan of the database.
TEST_F(LoanSession, KnowsTheLoanOfTheDatabaseItWasGotAs)
{
    Do(Act::Calc);
    Do(Act::Got);
    ASSERT_TRUE(s.LoanGot());
    EXPECT_EQ(s.LoanGot()->LoanNo, "1");
    EXPECT_EQ(s.AccountGot(), "SMIJOH001");
    s.Saved(std::nullopt);  // a case file: the database loan stays the one got
    EXPECT_EQ(s.LoanGot()->LoanNo, "1");
    s.Saved(Stamp("2"), "SMIJOH001");
    EXPECT_EQ(s.LoanGot()->LoanNo, "2");
    s.Loaded(std::nullopt);
    EXPECT_FALSE(s.LoanGot());
    EXPECT_EQ(s.AccountGot(), "");
}

// Undo keeps the changes since the last calculation while their lines fit
// its bound: a loan of 360 lines edited 600 times keeps the last ones, and
// every Undo still brings back the lines before one edit.
TEST_F(LoanSession, KeepsItsUndoWithinItsBound)
{
    b.Rec.Periods = 360;
    Do(Act::Calc);
    for (int i = 0; i < 600; ++i)
        Edit(5 + static_cast<size_t>(i % 300), 1 + i);
    EXPECT_EQ(s.Shown(), TShown::WaitingForRecalc);
    size_t undone = 0;
    while (s.UndoBrings() == TUndo::Lines) {
        const double before = b.Lines[5 + static_cast<size_t>((599 - undone) % 300)].ExtraPmt;
        s.Undone([] {});
        ++undone;
        EXPECT_NE(b.Lines[5 + static_cast<size_t>((600 - undone) % 300)].ExtraPmt, before);
        ASSERT_LT(undone, 600u);
    }
    EXPECT_GE(undone * 361, TLoanSession::MostLinesKept - 361);
    EXPECT_LE(undone * 361, TLoanSession::MostLinesKept);
}

} // namespace
} // namespace kelro
