// A loan another user deletes while this window holds it, and a save that
// fails: neither is let go without a word. Two programs on one database
// folder: this window got (or saved) John Smith's loan 1, and another
// program's data module deletes it. This window's Save then says the loan
// is gone from the database and offers to save it anew, as a new loan of
// the account; No saves nothing, and the loan counts as unsaved, so Close
// asks. A save the disk refuses counts as unsaved as well, though the
// loan is as it was got. Either stays unsaved whatever is typed after.
// The loan the user deletes in this window's own database window is their
// own delete: no word of another user, unsaved, and saved (if at all) as a
// new loan through the database window.
// (The save said "Loan No MUST be given", then "This loan was not saved.",
// and Close closed at once: the loan on the screen was in no table. Later a
// key typed made Close forget such a loan, and the user's own delete was
// taken for another user's.)
//
// The loan: 10,000.00 at 6 % over 36 months from 1 February 2024, payment
// 10,000 x 0.005 / (1 - 1.005^-36) = 304.2194, 304.22; 1,000.00 extra with
// 5/01: 5/01 leaves 7,716.13 and the 33rd payment, 57.97, ends the loan
// (row by row in Python decimal, each month's interest rounded to the cent).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "amortization/amort_calc.h"
#include "amortization/loan_db/amort_data_form.h"
#include "platform/db_controls.h"
#include "platform/dbf/dbf_table.h"
#include "support/disk_faults.h"
#include "support/other_process.h"
#include "support/window_test.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"
#include "tests/amortization/loan_db/amort_db_test_support.h"
#include "support/test_scope.h"

namespace kelro::amort_dialogs_test {
namespace {

const std::string kGone = "Loan 1 was deleted meanwhile (by another user of the database): no table holds the loan in "
                      "this window now.\r\rYes: save it anew, as a new loan of account SMIJOH001.\rNo: save nothing "
                      "now.";
const std::string kSavedAnew = "The loan was saved anew as loan 2 of account SMIJOH001.";
const std::string kUnsaved = "There is an active unsaved loan.\r\rDo you want to save it?\r\r";
const std::string kNotSaved = "This loan was not saved.";

// While it lives, any database window that opens is cancelled and counted:
// where none is to open, a test that opened one fails instead of waiting.
class NoDatabaseWindow {
public:
    NoDatabaseWindow() { Look(active_); }
    ~NoDatabaseWindow() { *active_ = false; }
    int Opened() const { return *opened_; }

private:
    void Look(std::shared_ptr<bool> active)
    {
        QTimer::singleShot(10, testsupport::TestScope(), [this, active] {
            if (!*active)
                return;
            if (auto* db = qobject_cast<TfrmAmortDb*>(QApplication::activeModalWidget())) {
                ++*opened_;
                db->btnCancel->click();
            }
            Look(active);
        });
    }
    std::shared_ptr<bool> active_ = std::make_shared<bool>(true);
    std::shared_ptr<int> opened_ = std::make_shared<int>(0);
};

class LoanGone : public AmortFromMainWindow {
protected:
    // John Smith's loan 1 saved from a window, reset, and got back into it.
    TcalcAmort* OpenGotLoan()
    {
        TcalcAmort* w = OpenSavedLoan();
        if (!w)
            return nullptr;
        EXPECT_TRUE(ResetAndGetSmithsLoan(w));
        EXPECT_TRUE(w->Calculated());
        EXPECT_FALSE(w->UnsavedLoan());
        boxes_.SetAnswer(MsgResult::Ok);
        mark_ = boxes_.Messages().size();
        return w;
    }

    // Another program on the same folder deletes loan 1, its link and its
    // lines, as its database window's delete button does.
    void AnotherProgramDeletesLoan1()
    {
        const std::string folder = Folder().toStdString();
        const int code = testsupport::RunInOtherProcess([folder] {
            TdmAmort dm(folder);
            TAmortAccountRec account;
            TAmortLoanRec loan;
            TFlexAmortRows lines;
            dm.Attach(&account, &loan, amGet, &lines);
            if (dm.tblLoans.GetString("LOANNO") != "1")
                throw std::runtime_error("loan 1 is not shown");
            dm.DeleteLoan();
        });
        ASSERT_EQ(code, 0);
    }

    // Close asks the unsaved question, and Cancel keeps the window on show:
    // whether it is still there to be used.
    bool CloseAskedAndCancelled(TcalcAmort* w)
    {
        const QPointer<TcalcAmort> kept = w;
        boxes_.SetAnswer(MsgResult::Cancel);
        w->close();
        Settle();
        EXPECT_EQ(Said(), kUnsaved);
        return !kept.isNull() && kept->isVisible();
    }

    // What the boxes said since the last look, one text a line.
    std::string Said()
    {
        QStringList t;
        for (size_t i = mark_; i < boxes_.Messages().size(); ++i)
            t << boxes_.Messages()[i].Text;
        mark_ = boxes_.Messages().size();
        return t.join("\n").toStdString();
    }

    std::vector<uint8_t> Bytes(const char* table) const
    {
        return dbtest::ReadBytes(Folder().toStdString() + "/" + table);
    }

    // The loans of Loans.DBF, by number, with their links' accounts.
    std::map<std::string, std::string> LoansAndAccounts() const
    {
        std::map<std::string, std::string> out;
        TDbfTable loans(LoansTable);
        loans.DatabaseFolder = Folder().toStdString();
        loans.Open();
        for (loans.First(); !loans.Eof(); loans.Next())
            out[loans.GetString("LOANNO")] = "";
        TDbfTable links(XrefTable);
        links.DatabaseFolder = Folder().toStdString();
        links.Open();
        for (links.First(); !links.Eof(); links.Next())
            out[links.GetString("LOANNO")] = links.GetString("ACCOUNTNO");
        return out;
    }

    // Save, which the disk refuses (no room from the save's first write on):
    // the database window's own words for it, then "This loan was not saved.".
    void SaveThatFails(TcalcAmort* w)
    {
        bool struck = false;
        bool seen = false;
        OnModal<TfrmAmortDb>(
            [&struck](TfrmAmortDb* db) {
                db->oedSearchStr->setText("smi");
                db->btnLoans->click();
                {
                    testsupport::DiskFaults full(1, testsupport::DiskFault::DiskFull);
                    db->btnClose->click();
                    struck = full.Struck();
                }
                if (db->isVisible())
                    db->btnCancel->click();
            },
            &seen);
        w->btnSave->click();
        Settle();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(struck);
    }

    // Open: in the database window, John Smith's loan shown and deleted
    // (Yes to "Delete this loan?"), then Cancel.
    void DeleteInTheDatabaseWindow(TcalcAmort* w)
    {
        bool seen = false;
        OnModal<TfrmAmortDb>(
            [](TfrmAmortDb* db) {
                db->oedSearchStr->setText("smi");
                db->btnLoans->click();
                db->navLoanTable->BtnClick(TNavigateBtn::Delete);
                db->btnCancel->click();
            },
            &seen);
        boxes_.SetAnswer(MsgResult::Yes);
        w->btnOpen->click();
        Settle();
        boxes_.SetAnswer(MsgResult::Ok);
        EXPECT_TRUE(seen);
    }

    size_t mark_ = 0;
};

// What the user does to the loan got before saving it: nothing, or an extra
// payment recalculated.
struct GoneCase {
    const char* Name;
    bool Edited;
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.Name; }

class LoanGoneSave : public LoanGone, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(LoanGoneSave, SaysSoOffersToSaveItAnewAndCountsAsUnsaved)
{
    TcalcAmort* w = OpenGotLoan();
    ASSERT_NE(w, nullptr);
    AnotherProgramDeletesLoan1();
    if (GetParam().Edited) {
        ExtraPaymentInPeriodDetails(w, 5, "1000");
        PressCtrlF9(w);
        ExpectCalculated(w, 33);
    }
    // The deleted loan still shows until the user saves: nothing is read
    // unasked.
    EXPECT_EQ(w->UnsavedLoan(), GetParam().Edited);
    const auto loans = Bytes(LoansTable);
    const auto trans = Bytes(TransTable);
    const auto links = Bytes(XrefTable);

    // No: nothing written, no database window, and the loan is unsaved.
    {
        NoDatabaseWindow none;
        boxes_.SetAnswer(MsgResult::No);
        w->btnSave->click();
        Settle();
        EXPECT_EQ(none.Opened(), 0);
    }
    EXPECT_EQ(Said(), kGone);
    EXPECT_EQ(boxes_.Messages().back().Buttons, MsgButtons::YesNo);
    EXPECT_EQ(Bytes(LoansTable), loans);
    EXPECT_EQ(Bytes(TransTable), trans);
    EXPECT_EQ(Bytes(XrefTable), links);
    EXPECT_TRUE(w->Calculated());
    EXPECT_TRUE(w->UnsavedLoan());

    // Close asks; Cancel keeps the window and its loan.
    ASSERT_TRUE(CloseAskedAndCancelled(w));
    EXPECT_TRUE(w->Calculated());

    // Yes: saved anew as loan 2 of John Smith's account, with its lines.
    {
        NoDatabaseWindow none;
        boxes_.SetAnswer(MsgResult::Yes);
        w->btnSave->click();
        Settle();
        EXPECT_EQ(none.Opened(), 0);
    }
    EXPECT_EQ(Said(), kGone + "\n" + kSavedAnew);
    EXPECT_EQ(LoansAndAccounts(), (std::map<std::string, std::string>{{"2", "SMIJOH001"}}));
    const auto extra = ExtraPaymentsSaved(Folder(), "2");
    EXPECT_EQ(extra.size(), GetParam().Edited ? 34u : 37u);
    EXPECT_EQ(extra.count(5) ? extra.at(5) : -1, GetParam().Edited ? 1000 : 0);
    EXPECT_FALSE(w->UnsavedLoan());

    // Saved again, it goes onto loan 2 with no question; Close closes.
    boxes_.SetAnswer(MsgResult::Ok);
    AnswerTheLoanOf("smi");
    w->btnSave->click();
    Settle();
    EXPECT_EQ(Said(), "");
    const QPointer<TcalcAmort> window = w;
    w->close();
    Settle();
    EXPECT_EQ(Said(), "");
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Each, LoanGoneSave,
                         ::testing::Values(GoneCase{"AsGot", false}, GoneCase{"WithAnExtraPayment", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A save the disk refuses (no room) leaves the tables as they were, says
// so, and the loan counts as unsaved: Close asks. Saved once the disk
// takes it, it goes without a question.
TEST_F(LoanGone, ASaveThatFailedCountsAsUnsaved)
{
    TcalcAmort* w = OpenGotLoan();
    ASSERT_NE(w, nullptr);
    const auto loans = Bytes(LoansTable);
    const auto trans = Bytes(TransTable);
    SaveThatFails(w);
    const std::string said = Said();
    // The table layer's own words for the full disk, then the window's.
    EXPECT_NE(said.find("\n" + kNotSaved), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Bytes(LoansTable), loans);
    EXPECT_EQ(Bytes(TransTable), trans);
    EXPECT_TRUE(w->Calculated());
    EXPECT_TRUE(w->UnsavedLoan());

    ASSERT_TRUE(CloseAskedAndCancelled(w));

    // Cancel in the database window is no failure: the loan stays unsaved
    // only because the failed save is still the last one.
    boxes_.SetAnswer(MsgResult::Ok);
    AnswerTheLoanOf("smi");
    w->btnSave->click();
    Settle();
    EXPECT_EQ(Said(), "");
    EXPECT_FALSE(w->UnsavedLoan());
    const QPointer<TcalcAmort> window = w;
    w->close();
    Settle();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

// A loan whose save failed, or that another user deleted (No to saving it
// anew), stays unsaved whatever is typed after: a rate typed sets its
// schedule aside, and Close still asks (Cancel keeps the window; No lets
// the loan go).
struct InNoTableCase {
    const char* Name;
    bool SaveFails; // else another user deletes the loan
};

void PrintTo(const InNoTableCase& c, std::ostream* os) { *os << c.Name; }

class LoanInNoTable : public LoanGone, public ::testing::WithParamInterface<InNoTableCase> {};

TEST_P(LoanInNoTable, StaysUnsavedWhateverIsTypedAfter)
{
    TcalcAmort* w = OpenGotLoan();
    ASSERT_NE(w, nullptr);
    if (GetParam().SaveFails) {
        SaveThatFails(w);
    } else {
        AnotherProgramDeletesLoan1();
        NoDatabaseWindow none;
        boxes_.SetAnswer(MsgResult::No);
        w->btnSave->click();
        Settle();
        EXPECT_EQ(none.Opened(), 0);
    }
    ASSERT_TRUE(w->UnsavedLoan());
    wintest::Type(w, "oedRate", "7");
    Settle();
    ASSERT_FALSE(w->Buf().HasSchedule());
    EXPECT_TRUE(w->UnsavedLoan());
    Said();
    ASSERT_TRUE(CloseAskedAndCancelled(w));
    const QPointer<TcalcAmort> window = w;
    boxes_.SetAnswer(MsgResult::No);
    w->close();
    Settle();
    EXPECT_EQ(Said(), kUnsaved);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Each, LoanInNoTable,
                         ::testing::Values(InNoTableCase{"SaveFailed", true},
                                           InNoTableCase{"DeletedByAnotherUser", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The loan on show deleted in this window's own database window is the
// user's own delete: unsaved at once (Close asks), and Save says nothing of
// another user; the database window opens, where it is saved as a new loan
// of John Smith's account (loan 2).
TEST_F(LoanGone, TheUsersOwnDeleteIsTheirs)
{
    TcalcAmort* w = OpenGotLoan();
    ASSERT_NE(w, nullptr);
    DeleteInTheDatabaseWindow(w);
    EXPECT_EQ(Said(), "Delete this loan?");
    EXPECT_EQ(LoansAndAccounts(), (std::map<std::string, std::string>{}));
    EXPECT_TRUE(w->Calculated());
    EXPECT_TRUE(w->UnsavedLoan());

    ASSERT_TRUE(CloseAskedAndCancelled(w));

    boxes_.SetAnswer(MsgResult::Ok);
    bool saving = false;
    OnModal<TfrmAmortDb>(
        [](TfrmAmortDb* db) {
            EXPECT_EQ(db->windowTitle(), "Amort Database  - Save");
            db->oedSearchStr->setText("smi");
            db->btnLoans->click();
            db->btnNewAcctLoan->click();
            db->btnClose->click();
        },
        &saving);
    w->btnSave->click();
    Settle();
    EXPECT_TRUE(saving);
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(LoansAndAccounts(), (std::map<std::string, std::string>{{"2", "SMIJOH001"}}));
    EXPECT_EQ(ExtraPaymentsSaved(Folder(), "2").size(), 37u);
    EXPECT_FALSE(w->UnsavedLoan());
}

// After the user's own delete, Reset (letting the loan go) and a new loan
// typed and calculated: Save opens the database window as for any new loan,
// with no word of the deleted one or its account.
TEST_F(LoanGone, ANewLoanAfterTheUsersOwnDeleteIsSavedAsAnyNewLoan)
{
    TcalcAmort* w = OpenGotLoan();
    ASSERT_NE(w, nullptr);
    DeleteInTheDatabaseWindow(w);
    Said();
    boxes_.SetAnswer(MsgResult::No);
    w->btnReset->click();
    Settle();
    EXPECT_EQ(Said(), kUnsaved);
    boxes_.SetAnswer(MsgResult::Ok);
    TickBefore(w, "mnuQuickSaveLoad", false);
    Said();
    TypeLoan(w, "12000", "36", "6", "0");
    Calc(w);
    bool saving = false;
    OnModal<TfrmAmortDb>(
        [](TfrmAmortDb* db) {
            db->oedSearchStr->setText("smi");
            db->btnLoans->click();
            db->btnNewAcctLoan->click();
            db->btnClose->click();
        },
        &saving);
    w->btnSave->click();
    Settle();
    EXPECT_TRUE(saving);
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(LoansAndAccounts(), (std::map<std::string, std::string>{{"2", "SMIJOH001"}}));
    EXPECT_FALSE(w->UnsavedLoan());
}

} // namespace
} // namespace kelro::amort_dialogs_test
