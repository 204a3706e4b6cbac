// The amortization window's loan actions without a window: a table of what
// the user does (Calc, a line edit, a loan setting that moves no figure or
// one that moves figures, a typed input, Undo, Recalc, Reset, Save, Get, a
// failed save, the loan deleted by another user or in the window's own
// database window), each run through the loan actions as the window's
// commands run them, and what the session then says: what the lines are,
// what Undo brings back, whether anything is unsaved (the question Close,
// Reset and Open ask), the settings and the edit the buffer holds, and the
// balance Recalc then gives 5/01. The window's side is a port of the test's
// own: its screen is a record, its boxes are answered as each step says,
// and its database window works on loans kept in memory.
//
// The loan: 10,000.00 at 6 % over 36 months from 1 February 2024, payment
// 10,000 x 0.005 / (1 - 1.005^-36) = 304.2194, 304.22. Month by month, the
// interest rounded to the cent: 5/01 leaves 8,716.13; with 1,000.00 extra
// paid with it, 7,716.13 (the same figures the window tests check).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_actions.h"
#include "amortization/amort_loan_edits.h"
#include "amortization/amort_loan_session.h"
#include "engine/core/text_format.h"
#include "engine/dates/st_date.h"
#include "tests/amortization/amort_test_loan.h"

namespace kelro {
namespace {

using TShown = TLoanSession::TShown;
using TUndo = TLoanSession::TUndo;
using TAnswer = TLoanDatabaseWindow::TAnswer;

// The loans of a database folder, kept in memory.
struct TLoansInMemory {
    struct TLoan {
        TAmortLoanRec Record;
        TFlexAmortRows Lines;
        std::string Account;
        TLoanStamp Stamp;
    };
    std::map<std::string, TLoan> Loans;
    int LastLoanNo = 0;
    uint64_t Saves = 0;
    static constexpr const char* Folder = "/db";

    // The loan saved as loan no (a new number when empty) of the account.
    TLoanStamp Save(std::string no, const TAmortLoanRec& record, const TFlexAmortRows& lines,
                    const std::string& account)
    {
        if (no.empty() || !Loans.count(no))
            no = std::to_string(++LastLoanNo);
        TLoan& loan = Loans[no];
        loan.Record = record;
        loan.Record.LoanNumber = no;
        loan.Lines = lines;
        loan.Account = account;
        loan.Stamp = {Folder, no, true, ++Saves, static_cast<uint32_t>(lines.size())};
        return loan.Stamp;
    }
};

// What the user does in the database window once it shows.
enum class TInWindow {
    SaveAsLoan,        // Save: onto the loan the record names, else as a new loan of SMIJOH001
    SaveFails,         // Save, which a table refuses; then Cancel
    GetLoan1,          // Get: loan 1 of SMIJOH001
    DeleteLoan1Cancel, // Delete loan 1 (Yes), then Cancel
};

class TDatabaseInMemory : public TLoanDatabaseWindow {
public:
    TDatabaseInMemory(TLoansInMemory& db, TInWindow act, std::optional<TLoanStamp>* gotGiven, int* opened)
        : db_(db), act_(act), gotGiven_(gotGiven), opened_(opened)
    {
    }
    bool Open(TAmortAccountRec* account, TAmortLoanRec* loan, int mode, TFlexAmortRows* lines) override
    {
        account_ = account;
        loan_ = loan;
        mode_ = mode;
        lines_ = lines;
        ++*opened_;
        return true;
    }
    std::string Folder() const override { return TLoansInMemory::Folder; }
    bool HoldsLoan(const std::string& loanNo) override { return db_.Loans.count(loanNo) > 0; }
    bool SaveAsNewLoan(const std::string& accountNo) override
    {
        stamp_ = db_.Save({}, *loan_, *lines_, accountNo);
        loan_->LoanNumber = stamp_->LoanNo;
        accountNo_ = accountNo;
        return true;
    }
    void SetLoanGot(const std::optional<TLoanStamp>& got, TAmortAccountRec*, TAmortLoanRec*, TFlexAmortRows*) override
    {
        *gotGiven_ = got;
    }
    TAnswer Exec() override
    {
        switch (act_) {
        case TInWindow::SaveAsLoan:
            if (mode_ != amSave)
                return TAnswer::Cancelled;
            stamp_ = db_.Save(loan_->LoanNumber, *loan_, *lines_, "SMIJOH001");
            loan_->LoanNumber = stamp_->LoanNo;
            accountNo_ = "SMIJOH001";
            return TAnswer::Done;
        case TInWindow::SaveFails: failed_ = true; return TAnswer::Cancelled;
        case TInWindow::GetLoan1: {
            if (mode_ != amGet || !db_.Loans.count("1"))
                return TAnswer::Cancelled;
            const TLoansInMemory::TLoan& loan = db_.Loans.at("1");
            account_->AccountNumber = loan.Account;
            *loan_ = loan.Record;
            *lines_ = loan.Lines;
            stamp_ = loan.Stamp;
            accountNo_ = loan.Account;
            return TAnswer::Done;
        }
        case TInWindow::DeleteLoan1Cancel:
            db_.Loans.erase("1");
            deleted_.push_back("1");
            return TAnswer::Cancelled;
        }
        return TAnswer::Cancelled;
    }
    std::optional<TLoanStamp> LoanStamp() const override { return stamp_; }
    std::string LoanAccount() const override { return accountNo_; }
    bool SaveFailed() const override { return failed_; }
    std::vector<std::string> LoansDeleted() const override { return deleted_; }

private:
    TLoansInMemory& db_;
    TInWindow act_;
    std::optional<TLoanStamp>* gotGiven_;
    int* opened_;
    TAmortAccountRec* account_ = nullptr;
    TAmortLoanRec* loan_ = nullptr;
    TFlexAmortRows* lines_ = nullptr;
    int mode_ = amGet;
    std::optional<TLoanStamp> stamp_;
    std::string accountNo_;
    bool failed_ = false;
    std::vector<std::string> deleted_;
};

// The window as the loan actions see it: its input fields are a record,
// its boxes are answered with Answer and kept, its database window works on
// the loans in memory as InWindow says.
class TTestWindow : public TLoanWindowPort {
public:
    explicit TTestWindow(TbufFlexAmort& b) : b_(b) { Screen = b.Rec; }

    TbufFlexAmort::TAmortInputRec Screen;
    MsgResult Answer = MsgResult::No;
    std::vector<std::string> Asked, Told;
    TInWindow InWindow = TInWindow::SaveAsLoan;
    TLoansInMemory Database;
    // The loan the last database window was given as got, and how many opened.
    std::optional<TLoanStamp> GotGiven;
    int DatabaseWindows = 0;
    std::string CaseFile;
    std::function<void()> AfterCaseFileRead;

    void TakeInputs() override { b_.Rec = Screen; }
    void ShowInputs() override { Screen = b_.Rec; }
    void ShowSchedule() override {}
    void ShowLinesEdited(bool) override {}
    void ShowScheduleKept() override {}
    void ShowNoSchedule() override {}
    void ShowSettings() override {}
    void ResetInputs() override
    {
        b_.InitInputs();
        b_.InitOptions();
        amort_test::NewWindowSettings(b_);
        Screen = b_.Rec;
    }
    double PaymentShown() override { return Screen.Payment; }
    void ShowPayment(double payment) override { Screen.Payment = payment; }
    MsgResult Ask(const QString& text, MsgIcon, MsgButtons) override
    {
        Asked.push_back(text.toStdString());
        return Answer;
    }
    void Tell(const QString& text, MsgIcon) override { Told.push_back(text.toStdString()); }
    bool Guarded(const std::function<void()>& action) override
    {
        try {
            action();
        } catch (const std::exception& e) {
            Told.push_back(e.what());
            return false;
        }
        return true;
    }
    bool EditLoanDetails() override { return true; }
    QString SaveFileName() override { return QString::fromStdString(CaseFile); }
    void OpenCaseFile() override
    {
        if (Guarded([&] { b_.LoadFromFile(CaseFile); }) && AfterCaseFileRead)
            AfterCaseFileRead();
    }
    std::unique_ptr<TLoanDatabaseWindow> DatabaseWindow() override
    {
        return std::make_unique<TDatabaseInMemory>(Database, InWindow, &GotGiven, &DatabaseWindows);
    }

private:
    TbufFlexAmort& b_;
};

enum class Act {
    Calc,         // Calc: the loan calculated from the inputs on the screen
    Recalc,       // Recalc of the lines on show
    Saved,        // Save to the database: loan 1 of SMIJOH001 (or the loan got)
    Got,          // Open from the database: loan 1
    Extra5,       // 1,000.00 extra with 5/01 (Period Details)
    Extra10,      // 500.00 extra with 10/01
    NoExtra5,     // 5/01's extra payment taken off again
    USRule,       // Loan Settings: Apply US Rule True, which moves no figure of this loan
    RateBasis365, // Loan Settings: Rate Basis Actual/365, which moves figures
    TypedRate,    // 7 typed into the rate field
    Undo,
    Reset,        // Reset, answered No where asked
    SaveFailed,   // Save to the database, which a table refuses
    GoneNo,       // another user deletes loan 1; Save says so, answered No
    SavedAnew,    // Save of the loan gone, answered Yes: saved anew
    DeletedHere,  // Open: loan 1 deleted in the database window, Cancel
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

// The members are open to the tables' steps.
class LoanActions : public ::testing::Test {
public:
    void SetUp() override
    {
        amort_test::MonthlyLoan(b, 10000, 6, 36);
        b.QuickSaveLoad = false;
        w.Screen = b.Rec;
    }

    TLoanSession& s() { return actions.Session(); }

    void Edit(size_t line, double extra)
    {
        actions.EditLines([&] {
            b.Lines[line].ExtraPmt = extra;
            return true;
        });
    }

    void Settings(const std::function<void(TLoanSettings&)>& change)
    {
        TLoanSettings chosen = TLoanSettings::Of(b);
        change(chosen);
        actions.TakeLoanSettings(chosen);
    }

    void Save(TInWindow inWindow, MsgResult answer = MsgResult::No)
    {
        w.InWindow = inWindow;
        w.Answer = answer;
        actions.Save();
        w.Answer = MsgResult::No;
    }

    void Open(TInWindow inWindow)
    {
        w.InWindow = inWindow;
        actions.Open();
    }

    void Do(Act a)
    {
        switch (a) {
        case Act::Calc:
            // The frame's Calc: the screen taken, the loan calculated and
            // shown, then the window's step after a calculation.
            w.TakeInputs();
            b.Calculate();
            w.ShowInputs();
            actions.Calculated(true);
            break;
        case Act::Recalc: actions.Recalc(); break;
        case Act::Saved: Save(TInWindow::SaveAsLoan); break;
        case Act::Got: Open(TInWindow::GetLoan1); break;
        case Act::Extra5: Edit(5, 1000); break;
        case Act::Extra10: Edit(10, 500); break;
        case Act::NoExtra5: Edit(5, 0); break;
        case Act::USRule: Settings([](TLoanSettings& t) { t.USRule = true; }); break;
        case Act::RateBasis365: Settings([](TLoanSettings& t) { t.RateBasis = 4; }); break;
        case Act::TypedRate:
            w.Screen.Rate = 7;
            actions.InputTyped();
            break;
        case Act::Undo: actions.Undo(); break;
        case Act::Reset: actions.Reset(); break;
        case Act::SaveFailed: Save(TInWindow::SaveFails); break;
        case Act::GoneNo:
            w.Database.Loans.erase("1");
            Save(TInWindow::SaveAsLoan, MsgResult::No);
            break;
        case Act::SavedAnew: Save(TInWindow::SaveAsLoan, MsgResult::Yes); break;
        case Act::DeletedHere: Open(TInWindow::DeleteLoan1Cancel); break;
        }
    }

    TbufFlexAmort b;
    TTestWindow w{b};
    TLoanActions actions{b, w};
};

class LoanSession : public LoanActions, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(LoanSession, SaysWhatTheLinesAreWhatUndoBringsAndWhetherTheLoanIsUnsaved)
{
    const SessionCase& c = GetParam();
    for (Act a : c.Acts)
        Do(a);
    EXPECT_EQ(s().Shown(), c.Shown);
    EXPECT_EQ(s().UndoBrings(), c.UndoBrings);
    EXPECT_EQ(s().Unsaved(), c.Unsaved);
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
        SessionCase{"GotIsSaved", {Act::Calc, Act::Saved, Act::Got}, TShown::Calculated, TUndo::Inputs, false, false,
                    0, 0},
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
        // A setting changed while the schedule is set aside comes back with
        // the schedule, as it was made with.
        SessionCase{"ASettingAfterATypedInputIsTakenBackWithTheSchedule",
                    {Act::Calc, Act::Saved, Act::TypedRate, Act::RateBasis365, Act::Undo},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0, "8,716.13"},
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
        // although the loan is as it was saved or got; and stay unsaved
        // whatever is typed after.
        SessionCase{"SaveFailed", {Act::Calc, Act::Saved, Act::SaveFailed}, TShown::Calculated, TUndo::Inputs, true,
                    false, 0, 0},
        SessionCase{"SaveFailedThenTyped",
                    {Act::Calc, Act::Saved, Act::SaveFailed, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, true, false, 0, -1},
        SessionCase{"SavedAfterAFailure",
                    {Act::Calc, Act::Saved, Act::SaveFailed, Act::Saved},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        SessionCase{"GoneFromTheDatabase",
                    {Act::Calc, Act::Saved, Act::Got, Act::GoneNo},
                    TShown::Calculated, TUndo::Inputs, true, false, 0, 0},
        SessionCase{"GoneThenTyped",
                    {Act::Calc, Act::Saved, Act::Got, Act::GoneNo, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, true, false, 0, -1},
        SessionCase{"GoneThenSavedAnew",
                    {Act::Calc, Act::Saved, Act::Got, Act::GoneNo, Act::SavedAnew},
                    TShown::Calculated, TUndo::Inputs, false, false, 0, 0},
        SessionCase{"GoneWithAnEditSetAside",
                    {Act::Calc, Act::Saved, Act::Got, Act::Extra5, Act::Recalc, Act::GoneNo, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, true, false, 0, -1},
        // The loan deleted in the window's own database window: in no
        // table, so unsaved, whatever is typed after; let go at Reset, not
        // asked again, and Undo brings it back unsaved.
        SessionCase{"DeletedHere", {Act::Calc, Act::Saved, Act::DeletedHere}, TShown::Calculated, TUndo::Inputs, true,
                    false, 0, 0},
        SessionCase{"DeletedHereThenTyped",
                    {Act::Calc, Act::Saved, Act::DeletedHere, Act::TypedRate},
                    TShown::Nothing, TUndo::Schedule, true, false, 0, -1},
        SessionCase{"DeletedHereLetGoAtReset",
                    {Act::Calc, Act::Saved, Act::DeletedHere, Act::Reset},
                    TShown::Nothing, TUndo::Schedule, false, false, 0, -1},
        SessionCase{"DeletedHereResetUndone",
                    {Act::Calc, Act::Saved, Act::DeletedHere, Act::Reset, Act::Undo},
                    TShown::Calculated, TUndo::Inputs, true, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The stamp and the account of the loan got or saved travel with the
// session; a case file opened is no loan of the database.
TEST_F(LoanActions, KnowTheLoanOfTheDatabaseItWasGotAs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Do(Act::Calc);
    Do(Act::Saved);
    Do(Act::Got);
    ASSERT_TRUE(s().LoanGot());
    EXPECT_EQ(s().LoanGot()->LoanNo, "1");
    EXPECT_EQ(s().AccountGot(), "SMIJOH001");
    // A case file: the database loan stays the one got.
    b.QuickSaveLoad = true;
    w.CaseFile = dir.filePath("loan.amo").toStdString();
    ASSERT_TRUE(actions.Save());
    EXPECT_EQ(s().LoanGot()->LoanNo, "1");
    // Opened from the file, it is no loan of the database.
    w.AfterCaseFileRead = [&] {
        w.ShowInputs();
        actions.Loaded(std::nullopt);
    };
    actions.Open();
    EXPECT_TRUE(s().IsCalculated());
    EXPECT_FALSE(s().LoanGot());
    EXPECT_EQ(s().AccountGot(), "");
}

// The user's own delete is no other user's: the next Save says nothing of
// another user and goes through the database window as a new loan's does
// (no loan got to weigh a save over); saved, the loan is saved.
TEST_F(LoanActions, TheUsersOwnDeleteIsSavedAsANewLoan)
{
    Do(Act::Calc);
    Do(Act::Saved);
    Do(Act::DeletedHere);
    ASSERT_TRUE(s().Unsaved());
    const int opened = w.DatabaseWindows;
    Save(TInWindow::SaveAsLoan, MsgResult::Yes);
    EXPECT_EQ(w.Asked, std::vector<std::string>{});
    EXPECT_EQ(w.DatabaseWindows, opened + 1);
    EXPECT_FALSE(w.GotGiven);
    EXPECT_FALSE(s().Unsaved());
    ASSERT_TRUE(s().LoanGot());
    EXPECT_EQ(s().LoanGot()->LoanNo, "2");
}

// After Reset a new loan is saved through the database window as any new
// loan: whether the loan before was deleted here or by another user, no
// word of it and no loan got to weigh the save over.
struct NewLoanCase {
    const char* Name;
    std::vector<Act> Before;
};

void PrintTo(const NewLoanCase& c, std::ostream* os) { *os << c.Name; }

class NewLoanAfterReset : public LoanActions, public ::testing::WithParamInterface<NewLoanCase> {};

TEST_P(NewLoanAfterReset, IsSavedAsAnyNewLoan)
{
    for (Act a : GetParam().Before)
        Do(a);
    Do(Act::Reset);
    // A new loan typed: 12,000.00 at 6 % over 36 months.
    w.Screen.Amount = 12000;
    w.Screen.Periods = 36;
    w.Screen.Rate = 6;
    w.Screen.Payment = 0;
    w.Screen.OriginationDate = DMYtoStDate(1, 1, 2024);
    w.Screen.FirstPaymentDate = DMYtoStDate(1, 2, 2024);
    actions.InputTyped();
    Do(Act::Calc);
    ASSERT_TRUE(s().IsCalculated());
    w.Asked.clear();
    const int opened = w.DatabaseWindows;
    Save(TInWindow::SaveAsLoan, MsgResult::Yes);
    EXPECT_EQ(w.Asked, std::vector<std::string>{});
    EXPECT_EQ(w.DatabaseWindows, opened + 1);
    EXPECT_FALSE(w.GotGiven);
    EXPECT_FALSE(s().Unsaved());
    ASSERT_TRUE(w.Database.Loans.count("2"));
    EXPECT_EQ(w.Database.Loans.at("2").Record.Amount, 12000);
}

INSTANTIATE_TEST_SUITE_P(Each, NewLoanAfterReset,
                         ::testing::Values(NewLoanCase{"DeletedHere", {Act::Calc, Act::Saved, Act::DeletedHere}},
                                           NewLoanCase{"DeletedByAnotherUser",
                                                       {Act::Calc, Act::Saved, Act::Got, Act::GoneNo}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Before any Calc, Undo takes back the last change, a setting or a choice
// included, and leaves what was typed: 10,000 / 0 / 6 % / 304.23 typed in a
// new window, then the change, then Undo.
struct BeforeCalcCase {
    const char* Name;
    std::function<void(LoanActions&)> Change;
    std::function<bool(const TbufFlexAmort&)> Changed;
};

void PrintTo(const BeforeCalcCase& c, std::ostream* os) { *os << c.Name; }

class TypedInANewWindow : public LoanActions {
protected:
    void SetUp() override
    {
        b.InitInputs();
        amort_test::NewWindowSettings(b);
        b.QuickSaveLoad = false;
        w.Screen = b.Rec;
        w.Screen.Amount = 10000;
        w.Screen.Periods = 0;
        w.Screen.Rate = 6;
        w.Screen.Payment = 304.23;
        actions.InputTyped();
    }
};

class UndoBeforeAnyCalc : public TypedInANewWindow, public ::testing::WithParamInterface<BeforeCalcCase> {};

TEST_P(UndoBeforeAnyCalc, TakesBackTheChangeAndKeepsWhatWasTyped)
{
    const BeforeCalcCase& c = GetParam();
    const TLoanSettings settings = TLoanSettings::Of(b);
    const TScheduleChoices choices = TScheduleChoices::Of(b);
    c.Change(*this);
    ASSERT_TRUE(c.Changed(b));
    actions.Undo();
    EXPECT_EQ(TLoanSettings::Of(b), settings);
    EXPECT_EQ(TScheduleChoices::Of(b), choices);
    // Undo again has nothing to take back: the typing stays.
    actions.Undo();
    EXPECT_EQ(w.Screen.Amount, 10000);
    EXPECT_EQ(w.Screen.Periods, 0);
    EXPECT_FLOAT_EQ(w.Screen.Rate, 6);
    EXPECT_NEAR(w.Screen.Payment, 304.23, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Each, UndoBeforeAnyCalc,
    ::testing::Values(
        BeforeCalcCase{"HalfMonthly",
                       [](LoanActions& t) { t.Settings([](TLoanSettings& s) { s.Acceleration = laHalfMonthly; }); },
                       [](const TbufFlexAmort& b) { return b.Acceleration == laHalfMonthly; }},
        BeforeCalcCase{"RateBasis", [](LoanActions& t) { t.Settings([](TLoanSettings& s) { s.RateBasis = 4; }); },
                       [](const TbufFlexAmort& b) { return b.RateBasis == 4; }},
        BeforeCalcCase{"InterestOnlyPeriods",
                       [](LoanActions& t) { t.actions.ChoiceChanged([&] { t.b.InterestOnlyPeriods = 3; }); },
                       [](const TbufFlexAmort& b) { return b.InterestOnlyPeriods == 3; }},
        BeforeCalcCase{"RecalcPmtAfterZeroPmt", [](LoanActions& t) { t.actions.RecalcAfterZeroTicked(true); },
                       [](const TbufFlexAmort& b) { return b.RecalcAfterZeroPmt; }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Half Monthly shows the typed payment halved while it is chosen (half of
// 304.23 is 152.115, shown to the cent); Undo shows it whole again, as
// typed, and the buffer's record is left as it was.
TEST_F(TypedInANewWindow, UndoOfHalfMonthlyShowsThePaymentAsTyped)
{
    const TbufFlexAmort::TAmortInputRec record = b.Rec;
    Settings([](TLoanSettings& s) { s.Acceleration = laHalfMonthly; });
    EXPECT_NEAR(w.Screen.Payment, 152.115, 0.0051);
    actions.Undo();
    EXPECT_EQ(b.Acceleration, laNone);
    EXPECT_NEAR(w.Screen.Payment, 304.23, 1e-9);
    EXPECT_EQ(b.Rec.Amount, record.Amount);
    EXPECT_EQ(b.Rec.Payment, record.Payment);
}

// Undo keeps only what each edit changed: a hundred edits of one line each
// of a 360-line loan hold a hundred lines, not a hundred schedules; the
// last of them taken back brings back the calculation.
TEST_F(LoanActions, KeepOnlyTheLinesEachEditChanged)
{
    b.Rec.Periods = 360;
    w.Screen = b.Rec;
    Do(Act::Calc);
    ASSERT_EQ(b.Lines.size(), 361u);
    const TFlexAmortRows calculated = b.Lines;
    for (int i = 0; i < 100; ++i)
        Edit(5 + static_cast<size_t>(i), 100 + i);
    EXPECT_EQ(s().LinesKept(), 100u);
    for (int i = 99; i >= 0; --i) {
        ASSERT_EQ(s().UndoBrings(), TUndo::Lines);
        EXPECT_EQ(b.Lines[5 + static_cast<size_t>(i)].ExtraPmt, 100 + i);
        actions.Undo();
        EXPECT_EQ(b.Lines[5 + static_cast<size_t>(i)].ExtraPmt, 0);
    }
    EXPECT_EQ(s().Shown(), TShown::Calculated);
    EXPECT_EQ(b.Lines, calculated);
}

// Undo keeps the changes since the last calculation while the lines they
// changed fit its bound: a loan of 360 lines whose every payment line is
// given an extra payment 600 times keeps the last ones, and every Undo
// still brings back the lines before one edit.
TEST_F(LoanActions, KeepItsUndoWithinItsBound)
{
    b.Rec.Periods = 360;
    w.Screen = b.Rec;
    Do(Act::Calc);
    ASSERT_EQ(b.Lines.size(), 361u);
    for (int i = 0; i < 600; ++i)
        actions.EditLines([&] {
            for (size_t k = 1; k < b.Lines.size(); ++k)
                b.Lines[k].ExtraPmt = 1 + i;
            return true;
        });
    EXPECT_EQ(s().Shown(), TShown::WaitingForRecalc);
    EXPECT_LE(s().LinesKept(), TLoanSession::MostLinesKept);
    size_t undone = 0;
    while (s().UndoBrings() == TUndo::Lines) {
        ASSERT_EQ(b.Lines[5].ExtraPmt, 600 - static_cast<double>(undone));
        actions.Undo();
        ++undone;
        EXPECT_EQ(b.Lines[5].ExtraPmt, 600 - static_cast<double>(undone));
        ASSERT_LT(undone, 600u);
    }
    EXPECT_GE(undone * 360, TLoanSession::MostLinesKept - 360);
    EXPECT_LE(undone * 360, TLoanSession::MostLinesKept);
}

} // namespace
} // namespace kelro
