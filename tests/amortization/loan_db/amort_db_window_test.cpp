// The amortization window's database commands, offscreen, from a fresh start
// of the main window: saving the calculated loan under a new account, getting
// it back into a reset window, Cancel in either mode, damaged tables refused
// with a message and left as they were, the database folder and the pack and
// re-index maintenance.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <numeric>

#include "amort_db_test_support.h"
#include "amort_db_v1_fixture.h"
#include "amortization/amort_calc.h"
#include "amortization/amort_details_form.h"
#include "amortization/amort_trans_detail_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "platform/db_controls.h"
#include "platform/dbf/dbf_files.h"
#include "platform/entry_fields.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/table_grid.h"
#include "shell/account_dialog.h"
#include "shell/folder_browser.h"
#include "shell/kelro55_main.h"
#include "shell/progress_window.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

namespace kelro {
namespace {

using dbtest::ReadBytes;

using wintest::Settle;

using wintest::Type;

double ValueOf(QWidget* w, const char* name)
{
    return static_cast<double>(w->findChild<TEntryField*>(name)->Value());
}

// Runs what the user does in the next modal window of the kind, once it is
// up (events may be processed before it opens). Waiting ends with owner, so
// a window that never came cannot catch another test's window.
template <class Form>
void InModal(QObject* owner, std::function<void(Form*)> user, bool* seen, int tries = 500)
{
    *seen = false;
    QTimer::singleShot(tries == 500 ? 0 : 10, owner, [owner, user, seen, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* f = qobject_cast<Form*>(modal)) {
            *seen = true;
            user(f);
            return;
        }
        if (!modal) {
            if (tries > 0)
                InModal<Form>(owner, user, seen, tries - 1);
            return;
        }
        // Another window than the one expected: fail, never hang on it.
        ADD_FAILURE() << "expected a " << Form::staticMetaObject.className() << ", found "
                      << modal->metaObject()->className();
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
    });
}

// In the database window: the loan page of the first account, at loan
// loanNo, then Get or Save.
void ChooseLoan(TfrmAmortDb* db, const QString& loanNo)
{
    db->btnLoans->click();
    QToolButton* next = db->navLoanTable->Button(TNavigateBtn::Next);
    for (int i = 0; i < 10 && db->Field("dbeLoanNo")->text() != loanNo && next->isEnabled(); ++i)
        next->click();
    EXPECT_EQ(db->Field("dbeLoanNo")->text(), loanNo);
    db->btnClose->click();
}

class AmortDatabaseCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        previous_ = SetMessageHandler([this](const MessageRequest& r) {
            // Every other copy of the program would wait for this user.
            if (DbfAnyFolderLocked())
                ADD_FAILURE() << "a message shown while the tables are locked: " << r.Text.toStdString();
            boxes_.push_back(r);
            if (!answers_.empty()) {
                const MsgResult a = answers_.front();
                answers_.pop_front();
                return a;
            }
            return r.Buttons == MsgButtons::Ok || r.Buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Yes;
        });
        SetTodayProvider([] { return DMYtoStDate(15, 1, 2024); });
        savedAccount_ = DefaultAccount();
        DefaultAccount() = {};
        DefaultAccount().FirstName = "John";
        DefaultAccount().LastName = "Smith";
        DefaultAccount().City = "Boston";
        // A fresh start: the first run makes the empty database.
        settings_->Store().SetDatabaseFolder(Folder());
        settings_->Store().SetRunTimes(0);
        RegisterLoanDatabaseHooks();
        amort_calc::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
        Settle();
    }
    void TearDown() override
    {
        delete waits_;
        // A loan the test left unsaved goes unsaved: the window's question
        // is answered No.
        answers_.assign(4, MsgResult::No);
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        Settle();
        SetTodayProvider({});
        DefaultAccount() = savedAccount_;
        SetMessageHandler(previous_);
        settings_.reset();
    }

    QString Folder() const { return dir_.filePath("Database"); }
    std::string Table(const char* name) const { return Folder().toStdString() + "/" + name; }
    size_t Rows(const char* table) const
    {
        TDbfTable t(table);
        t.DatabaseFolder = Folder().toStdString();
        t.Open();
        return t.RecordCount();
    }
    QStringList Texts() const
    {
        QStringList out;
        for (const MessageRequest& r : boxes_)
            out << r.Text;
        return out;
    }

    // The amortization window from its main-window button, with Save and
    // Open going to the database.
    TcalcAmort* OpenAmortization()
    {
        auto* b = main_->findChild<QPushButton*>("btnAmortization");
        EXPECT_NE(b, nullptr);
        if (!b)
            return nullptr;
        EXPECT_TRUE(b->isEnabled());
        b->click();
        Settle();
        const int first = 2 * static_cast<int>(TCalculatorId::Amort) - 1;
        auto* w = dynamic_cast<TcalcAmort*>(main_->Launcher().Cell(first).data());
        EXPECT_NE(w, nullptr);
        if (w)
            UseDatabase(w);
        return w;
    }
    // Quick Save & Load off: Save and Open go to the database.
    void UseDatabase(TcalcAmort* w)
    {
        QAction* quick = w->MenuItem("mnuQuickSaveLoad");
        EXPECT_TRUE(quick->isChecked());
        quick->trigger();  // the warning is answered OK
        EXPECT_FALSE(w->Buf().QuickSaveLoad);
        boxes_.clear();
    }

    // Reset, then loan 1 got from the database by Open.
    void GetLoan1(TcalcAmort* w)
    {
        w->btnReset->click();
        UseDatabase(w);
        bool seen = false;
        InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { ChooseLoan(db, "1"); }, &seen);
        w->btnOpen->click();
        Settle();
        ASSERT_TRUE(seen);
    }

    // 200,000.00 at 6.5 % over 360 months from 1 February 2024; the payment
    // is solved: 1,264.14 (the standard payment formula
    // P = A r / (1 - (1 + r)^-n) with r = 0.065 / 12, n = 360, rounded to the
    // cent; LibreOffice Calc's PMT(0.065/12; 360; -200000) gives 1264.136).
    static void CalculateMortgage(TcalcAmort* w)
    {
        Type(w, "oedPV", "200000");
        Type(w, "oedNumPmts", "360");
        Type(w, "oedRate", "6.5");
        Type(w, "oedPmt", "0");
        Type(w, "oedOrgDate", "01/01/2024");
        Type(w, "oedFirstPmtDate", "02/01/2024");
        w->btnCalc->click();
        ASSERT_TRUE(w->Calculated());
    }

    // Saves the window's loan under a new account made from the contact.
    void SaveUnderNewAccount(TcalcAmort* w)
    {
        bool seen = false;
        InModal<TfrmAmortDb>(
            waits_, [](TfrmAmortDb* db) {
                EXPECT_EQ(db->windowTitle(), "Amort Database  - Save");
                db->btnNewAcctLoan->click();
                db->btnLoans->click();
                EXPECT_EQ(db->Field("dbeLoanAccountNo")->text(), "SMIJOH001");
                db->btnNewAcctLoan->click();
                EXPECT_EQ(db->lNoLoans->text(), "There is one loan linked to this account.");
                db->btnClose->click();
            },
            &seen);
        w->btnSave->click();
        EXPECT_TRUE(seen);
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    std::unique_ptr<TfrmKelroMain> main_;
    QObject* waits_ = new QObject;  // owns the waits for modal windows
    std::vector<MessageRequest> boxes_;
    std::deque<MsgResult> answers_;
    MessageHandler previous_;
    TAmortAccountRec savedAccount_;
};

TEST_F(AmortDatabaseCommands, ALoanSavedToTheDatabaseComesBackIntoAResetWindow)
{
    EXPECT_TRUE(TdmAmort::HasAnyTable(Folder().toStdString()));
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(Rows(AccntsTable), 1u);
    EXPECT_EQ(Rows(LoansTable), 1u);
    EXPECT_EQ(Rows(TransTable), 361u);  // the origination line and 360 payments

    w->btnReset->click();
    EXPECT_FALSE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 0);
    UseDatabase(w);  // Reset brought the options' defaults back
    DefaultAccount() = {};
    bool seen = false;
    InModal<TfrmAmortDb>(
        waits_, [](TfrmAmortDb* db) {
            EXPECT_EQ(db->windowTitle(), "Amort Database  - Get");
            EXPECT_TRUE(db->btnNewAcctLoan->isHidden());
            db->oedSearchStr->setText("smi");
            db->btnLoans->click();
            EXPECT_EQ(db->Field("dbePV")->text(), "$200,000.00");
            db->btnClose->click();
        },
        &seen);
    w->btnOpen->click();
    Settle();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_EQ(ValueOf(w, "oedNumPmts"), 360);
    EXPECT_NEAR(ValueOf(w, "oedPmt"), 1264.14, 0.005);
    // The payment was solved: its lines say so, and the green * shows it.
    EXPECT_FALSE(w->lAsteriskPmt->isHidden());
    EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(w->grdTrans->RowLimit(), 362);  // heading row, origination, 360 payments
    // The loan's account is the contact now.
    EXPECT_EQ(DefaultAccount().AccountNumber, "SMIJOH001");
    EXPECT_EQ(DefaultAccount().LastName, "Smith");
    EXPECT_EQ(DefaultAccount().City, "Boston");
}

// A stored loan whose balloon period is after its last payment (stored by
// an older version, which took any period; this one refuses to save it):
// Get still opens it, with its inputs on show, and says which setting to
// change and where.
TEST_F(AmortDatabaseCommands, AStoredLoanWithCountsBeyondItsTermOpensAndSaysWhatToChange)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    {
        TDbfTable t(LoansTable);
        t.DatabaseFolder = Folder().toStdString();
        t.Open();
        t.GoToRecord(1);
        t.Edit();
        t.SetInteger("BALLOONPER", 500);
        t.Post();
    }
    w->btnReset->click();
    UseDatabase(w);
    DefaultAccount() = {};
    bool seen = false;
    InModal<TfrmAmortDb>(
        waits_, [](TfrmAmortDb* db) {
            db->oedSearchStr->setText("smi");
            db->btnLoans->click();
            db->btnClose->click();
        },
        &seen);
    w->btnOpen->click();
    Settle();
    EXPECT_TRUE(seen);
    ASSERT_EQ(boxes_.size(), 1u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[0].Text, "Balloon period: 0 to 360 for a 360-payment loan, not 500.\r\rChange it under "
                              "Adjustments > Balloon Details...");
    EXPECT_FALSE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_EQ(ValueOf(w, "oedNumPmts"), 360);
    EXPECT_EQ(w->Buf().BalloonPeriod, 500);
    EXPECT_EQ(w->MenuItem("mnuBalloonInfo")->toolTip(), "Current value 500");
}

// Loan 1's lines as another tool leaves them that deleted some (a gap, the
// first lines, the last ones) or changed a date, or as two saves cut short
// leave them, neither of whose lines is whole: Get shows the loan without
// its lines and says in words what it found, naming lines as the grid shows
// them, and what to do; no box names an error it cannot describe. Calc,
// then Save, make the loan whole.
struct BrokenLinesCase {
    const char* name;
    // Done to Trans.dbf, which holds loan 1's 361 lines as records 1 to 361.
    void (*damage)(const std::string& folder);
    // What Get says; named gives a grid row's name ("4/01 (05/01/2024)",
    // row n showing line n - 1).
    QString (*said)(const std::function<QString(int)>& named);
};

void PrintTo(const BrokenLinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDatabaseBrokenLines : public AmortDatabaseCommands,
                                 public ::testing::WithParamInterface<BrokenLinesCase> {};

TEST_P(AmortDatabaseBrokenLines, GetSaysWhatItFoundAndCalcThenSaveMendIt)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    ASSERT_EQ(Rows(TransTable), 361u);
    const auto named = [&](int row) {
        return w->grdTrans->CellText(row, 0) + " (" + w->grdTrans->CellText(row, 1) + ")";
    };
    const QString expected = GetParam().said(named);
    GetParam().damage(Folder().toStdString());

    w->btnReset->click();
    UseDatabase(w);
    bool seen = false;
    auto getLoan1 = [](TfrmAmortDb* db) {
        db->oedSearchStr->setText("smi");
        db->btnLoans->click();
        db->btnClose->click();
    };
    InModal<TfrmAmortDb>(waits_, getLoan1, &seen);
    w->btnOpen->click();
    Settle();
    ASSERT_TRUE(seen);
    ASSERT_EQ(Texts().join("|").toStdString(), expected.toStdString());
    EXPECT_EQ(boxes_.at(0).Icon, MsgIcon::Information);
    // The loan, without a schedule, ready for Calc.
    EXPECT_FALSE(w->Calculated());
    EXPECT_TRUE(w->btnCalc->isEnabled());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_EQ(ValueOf(w, "oedNumPmts"), 360);
    EXPECT_EQ(ValueOf(w, "oedRate"), 6.5);
    EXPECT_TRUE(w->Buf().Lines.empty());

    boxes_.clear();
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    InModal<TfrmAmortDb>(waits_, getLoan1, &seen);
    w->btnSave->click();
    Settle();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    // One schedule, numbered 0 to 360, as python3-dbf reads the table.
    std::string error;
    const QJsonObject trans = dbftest::RunPythonDbf("dump", Table(TransTable), error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<int> numbers;
    for (const QJsonValue& r : trans["records"].toArray())
        if (!r.toObject()["deleted"].toBool())
            numbers.push_back(r.toObject()["values"].toArray()[2].toInt());  // TRANSNO
    std::vector<int> schedule(361);
    std::iota(schedule.begin(), schedule.end(), 0);
    EXPECT_EQ(numbers, schedule);
    EXPECT_TRUE(dbtest::PythonDifferences(Folder().toStdString()).empty());

    // Got again, it comes whole, without a word.
    w->btnReset->click();
    UseDatabase(w);
    InModal<TfrmAmortDb>(waits_, getLoan1, &seen);
    w->btnOpen->click();
    Settle();
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(w->grdTrans->RowLimit(), 362);
}

// Record recNo of Trans.dbf dated anew as another tool dates it; BadDate
// blanks the date.
void SetLineDate(const std::string& folder, uint32_t recNo, TStDate date)
{
    TDbfTable t(TransTable);
    t.DatabaseFolder = folder;
    t.Open();
    t.GoToRecord(recNo);
    t.Edit();
    if (IsValidStDate(date))
        t.SetDate("TRANSDATE", date);
    else
        t.SetBlank("TRANSDATE");
    t.Post();
}

const QString kWhatToDo = ". The loan was got without its lines: press Calc to build its schedule from the loan's "
                          "figures, and save the loan again, which replaces all of its lines.";

INSTANTIATE_TEST_SUITE_P(
    States, AmortDatabaseBrokenLines,
    ::testing::Values(
        // The lines of a save cut short after it counted 100 of its new
        // lines, beside the old ones, three of which another tool deleted.
        BrokenLinesCase{"TwoSetsNeitherWhole",
                        [](const std::string& folder) {
                            TDbfTable t(TransTable);
                            t.DatabaseFolder = folder;
                            t.Open();
                            std::vector<TDbfRecord> again;
                            for (uint32_t r = 0; r < 100; ++r) {
                                again.emplace_back(t.File().Structure(), t.File().Record(r));
                                again.back().SetString("RECTIME", "10:12:13");
                            }
                            t.AppendRecords(again);
                            for (uint32_t record : {6u, 7u, 8u}) {
                                t.GoToRecord(record);
                                t.Delete();
                            }
                        },
                        [](const std::function<QString(int)>&) {
                            return "Loan 1's schedule lines are of two saves, one of them cut short, and neither of "
                                   "them makes a whole schedule" +
                                   kWhatToDo;
                        }},
        BrokenLinesCase{"ThreeLinesMissing",
                        [](const std::string& folder) {
                            TDbfTable t(TransTable);
                            t.DatabaseFolder = folder;
                            t.Open();
                            for (uint32_t record : {6u, 7u, 8u}) {  // lines 5, 6 and 7
                                t.GoToRecord(record);
                                t.Delete();
                            }
                        },
                        [](const std::function<QString(int)>& named) {
                            return "Loan 1's schedule has lines missing between " + named(5) + " and " + named(9) +
                                   kWhatToDo;
                        }},
        // The first three lines gone: the 358 left would be recalculated
        // as a loan from 04/01/2024, their principal adding to 199,637.40
        // of a loan of 200,000.00.
        BrokenLinesCase{"TheFirstThreeLinesMissing",
                        [](const std::string& folder) {
                            TDbfTable t(TransTable);
                            t.DatabaseFolder = folder;
                            t.Open();
                            for (uint32_t record : {1u, 2u, 3u}) {  // Init/1, 1/01 and 2/01
                                t.GoToRecord(record);
                                t.Delete();
                            }
                        },
                        [](const std::function<QString(int)>&) {
                            return QString("Loan 1's schedule does not begin with its first line: it begins with "
                                           "3/01 (04/01/2024)") +
                                   kWhatToDo;
                        }},
        // The last ten lines gone: by hand, the balance after payment 350
        // of the cent-rounded schedule (interest balance x 0.065 / 12 each
        // month, payments of 1,264.14) is 12,268.47.
        BrokenLinesCase{"TheLastTenLinesMissing",
                        [](const std::string& folder) {
                            TDbfTable t(TransTable);
                            t.DatabaseFolder = folder;
                            t.Open();
                            for (uint32_t record = 352; record <= 361; ++record) {
                                t.GoToRecord(record);
                                t.Delete();
                            }
                        },
                        [](const std::function<QString(int)>&) {
                            return QString("Loan 1's schedule ends at 350/30 (03/01/2053) with $12,268.47 still owed, "
                                           "before its last payment, number 360") +
                                   kWhatToDo;
                        }},
        // Another tool blanked a line's date, or moved it before the line
        // above: the schedule could not step from it.
        BrokenLinesCase{"ALineWithoutADate",
                        [](const std::string& folder) { SetLineDate(folder, 5, BadDate); },  // line 4
                        [](const std::function<QString(int)>& named) {
                            return "Loan 1's schedule line " + named(5).left(named(5).indexOf(' ')) + " has no date" +
                                   kWhatToDo;
                        }},
        BrokenLinesCase{"ALineDatedBeforeTheOneAbove",
                        [](const std::string& folder) { SetLineDate(folder, 5, DMYtoStDate(1, 1, 1999, 0)); },
                        [](const std::function<QString(int)>& named) {
                            return "Loan 1's schedule line " + named(5).left(named(5).indexOf(' ')) +
                                   " (01/01/1999) is dated before the line above it" + kWhatToDo;
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortDatabaseCommands, CancelSavesNothingAndLoadsNothing)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    const auto loansBefore = ReadBytes(Table(LoansTable));
    bool seen = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { db->btnCancel->click(); }, &seen);
    w->btnSave->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(Texts(), QStringList{"This loan was not saved."});
    EXPECT_EQ(boxes_[0].Icon, MsgIcon::Warning);
    EXPECT_EQ(ReadBytes(Table(LoansTable)), loansBefore);
    EXPECT_TRUE(w->Calculated());

    // Open with a schedule on show asks to save it first; No, then Cancel in
    // the database window, leaves the schedule as it was.
    boxes_.clear();
    answers_ = {MsgResult::No};
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { db->btnCancel->click(); }, &seen);
    w->btnOpen->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(Texts(), QStringList{"There is an active unsaved loan.\r\rDo you want to save it?\r\r"});
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_EQ(w->grdTrans->RowLimit(), 362);
}

TEST_F(AmortDatabaseCommands, AnOldDatabaseNotUpgradedEndsTheSaveQuietly)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    dbtest::V1Database v1;
    v1.Write();
    settings_->Store().SetDatabaseFolder(QString::fromStdString(v1.Folder()));
    const auto before = v1.Snapshot();
    answers_ = {MsgResult::No};
    bool windowShown = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { db->btnCancel->click(); }, &windowShown);
    w->btnSave->click();
    Settle();
    // The question and the answer to No, and nothing after them.
    EXPECT_EQ(Texts(), (QStringList{UpgradeQuestionText, NotUpgradedText}));
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(v1.Snapshot(), before);
    EXPECT_TRUE(w->Calculated());
}

// The save dialog cancelled: the user knows nothing was saved, and nothing
// is said (before, "Invalid file name.\r\rSchedule not saved." as if the
// name were at fault).
TEST_F(AmortDatabaseCommands, QuickSaveWithoutAFileNameSaysNothing)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    w->MenuItem("mnuQuickSaveLoad")->trigger();  // back to case files
    ASSERT_TRUE(w->Buf().QuickSaveLoad);
    CalculateMortgage(w);
    boxes_.clear();
    // The loan details come first; what they answer does not stop the save.
    bool details = false;
    InModal<TfrmAmortDetails>(waits_, [](TfrmAmortDetails* d) { d->SkipButton()->click(); }, &details);
    {
        ScopedFileDialogAnswers none({QString()});
        w->btnSave->click();
    }
    EXPECT_TRUE(details);
    EXPECT_EQ(Texts(), QStringList{});
    EXPECT_TRUE(w->Calculated());

    // A folder that cannot take the file: the error, then the loan is said
    // not to be saved.
    boxes_.clear();
    InModal<TfrmAmortDetails>(waits_, [](TfrmAmortDetails* d) { d->SkipButton()->click(); }, &details);
    {
        ScopedFileDialogAnswers missing({dir_.filePath("no such folder/loan.amo")});
        w->btnSave->click();
    }
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[1].Text, "This loan was not saved.");
    EXPECT_EQ(boxes_[1].Icon, MsgIcon::Warning);
    EXPECT_TRUE(w->Calculated());
}

// A table the window needs, damaged in ways a crash, a stray copy or
// another program leave behind.
struct DamageCase {
    const char* name;
    const char* table;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// The bytes of an empty table.
std::vector<uint8_t> TableImage(const TDbfStructure& structure)
{
    QTemporaryDir dir;
    TDbfFile::Create(dir.filePath("s.dbf").toStdString(), structure);
    return ReadBytes(dir.filePath("s.dbf").toStdString());
}

class AmortDatabaseDamage : public AmortDatabaseCommands, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(AmortDatabaseDamage, IsRefusedWithAMessageAndLeftAsItWas)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();

    const std::string path = Table(GetParam().table);
    std::vector<uint8_t> bytes = ReadBytes(path);
    GetParam().damage(bytes);
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    auto snapshot = [this] {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const QString& n : QDir(Folder()).entryList(QDir::Files))
            out[n.toStdString()] = ReadBytes((Folder() + "/" + n).toStdString());
        return out;
    };
    const auto before = snapshot();

    // Open: the error is shown, the window keeps its loan.
    bool windowShown = false;
    InModal<TfrmAmortDb>(
        waits_, [](TfrmAmortDb* db) {
            // Should the tables open after all, whatever is done here must
            // not get a loan out of them unnoticed.
            db->btnCancel->click();
        },
        &windowShown);
    // The loan on show was just saved: Open does not ask to save it first.
    w->btnOpen->click();
    Settle();
    ASSERT_GE(boxes_.size(), 1u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[0].Icon, MsgIcon::Error) << Texts().join("|").toStdString();
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 200000);
    EXPECT_EQ(w->grdTrans->RowLimit(), 362);

    // Save: the error, then the loan is said not to be saved; no file changed.
    boxes_.clear();
    w->btnSave->click();
    Settle();
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[0].Icon, MsgIcon::Error);
    EXPECT_EQ(boxes_[1].Text, "This loan was not saved.");
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(w->Calculated());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AmortDatabaseDamage,
    ::testing::Values(
        DamageCase{"TruncatedLoans", LoansTable, [](auto& b) { b.resize(b.size() - 40); }},
        DamageCase{"TruncatedTransactions", TransTable, [](auto& b) { b.resize(b.size() / 2); }},
        DamageCase{"AccountsHeaderOnly", AccntsTable, [](auto& b) { b.resize(20); }},
        // Record count far beyond the file.
        DamageCase{"LinksCountBeyondFile", XrefTable, [](auto& b) { b[4] = b[5] = b[6] = 0xFF, b[7] = 0x7F; }},
        DamageCase{"SysinfoNotATable", SysinfoTable, [](auto& b) { b.assign(300, 'x'); }},
        // A sound table of other fields under the loans' name.
        DamageCase{"LoansOfOtherFields", LoansTable, [](auto& b) { b = TableImage(SysinfoStructure()); }},
        DamageCase{"LoansOfNumbersOnly", LoansTable,
                   [](auto& b) { b = TableImage(TDbfStructure({CharField("LOANNO", 9)})); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A row whose value is no value of its column (written by another program,
// or damaged in place): the loan is not taken and the window keeps its own.
struct BadValueCase {
    const char* name;
    const char* table;
    const char* sound;    // the value as stored
    const char* damaged;  // what replaces it, as wide
};

class AmortDatabaseBadValue : public AmortDatabaseCommands, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(AmortDatabaseBadValue, KeepsTheLoanOutOfTheWindow)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    const std::string path = Table(GetParam().table);
    std::vector<uint8_t> bytes = ReadBytes(path);
    const std::string sound = GetParam().sound, damaged = GetParam().damaged;
    ASSERT_EQ(sound.size(), damaged.size());
    const auto at = std::search(bytes.begin() + 32, bytes.end(), sound.begin(), sound.end());
    ASSERT_NE(at, bytes.end());
    std::copy(damaged.begin(), damaged.end(), at);
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    Type(w, "oedPV", "150000");
    w->btnCalc->click();

    bool seen = false;
    size_t boxesInWindow = 0;
    bool stayedOpen = false;
    InModal<TfrmAmortDb>(
        waits_, [&](TfrmAmortDb* db) {
            db->btnLoans->click();
            const size_t before = boxes_.size();
            db->btnClose->click();
            boxesInWindow = boxes_.size() - before;
            stayedOpen = db->isVisible();
            db->btnCancel->click();
        },
        &seen);
    answers_ = {MsgResult::No};
    w->btnOpen->click();
    Settle();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxesInWindow, 1u) << Texts().join("|").toStdString();
    EXPECT_LE(boxes_.size(), 4u) << Texts().join("|").toStdString();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(ValueOf(w, "oedPV"), 150000);
    EXPECT_EQ(ReadBytes(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, AmortDatabaseBadValue,
                         ::testing::Values(BadValueCase{"LoanAmount", LoansTable, "200000.00", "2000x0.00"},
                                           BadValueCase{"LoanDate", LoansTable, "20240101", "20241301"},
                                           BadValueCase{"LineDate", TransTable, "20240301", "2024030x"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder chosen for the database that is no loan database, though it holds
// a file under the accounts table's name: nothing is written into it (no
// table made, no lock file) whatever the user does, and each way in says
// which file is not a table of the database.
struct NotADatabaseCase {
    const char* name;
    std::function<void(const QString& folder)> fill;
    const char* named;  // the file the messages name
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class AmortDatabaseNotADatabase : public AmortDatabaseCommands,
                                  public ::testing::WithParamInterface<NotADatabaseCase> {};

TEST_P(AmortDatabaseNotADatabase, IsRefusedAsItWasFound)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    const QString folder = dir_.filePath("Papers");
    ASSERT_TRUE(QDir().mkpath(folder));
    GetParam().fill(folder);
    auto listing = [&] {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            out[n.toStdString()] = ReadBytes((folder + "/" + n).toStdString());
        return out;
    };
    const auto before = listing();
    const QString database = settings_->Store().DatabaseFolder();
    const QString named = folder + "/" + GetParam().named;

    // Set database path: refused with the reason; the dialog stays until
    // Cancel, and the database stays where it was.
    bool seen = false, stayed = false;
    InModal<TfrmPathBrowser>(
        waits_, [&](TfrmPathBrowser* b) {
            b->PathField()->setText(folder);
            b->accept();
            stayed = b->isVisible();
            b->reject();
        },
        &seen);
    w->MenuItem("mnuDatabasePath")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes_.size(), 1u) << Texts().join("|").toStdString();
    // The folder holds a file of the accounts table's name: what is wrong
    // is said alone, not that the file is missing.
    EXPECT_FALSE(boxes_[0].Text.contains("is not a path to")) << boxes_[0].Text.toStdString();
    EXPECT_TRUE(boxes_[0].Text.startsWith(named)) << boxes_[0].Text.toStdString();
    EXPECT_EQ(boxes_[0].Icon, MsgIcon::Error);
    EXPECT_EQ(settings_->Store().DatabaseFolder(), database);
    EXPECT_EQ(listing(), before);

    // Chosen another way (the global settings take any folder): saving,
    // opening and packing are refused, each with the reason.
    settings_->Store().SetDatabaseFolder(folder);
    boxes_.clear();
    bool windowShown = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { db->btnCancel->click(); }, &windowShown);
    w->btnSave->click();
    Settle();
    EXPECT_FALSE(windowShown);
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[0].Icon, MsgIcon::Error);
    EXPECT_TRUE(boxes_[0].Text.contains(named)) << boxes_[0].Text.toStdString();
    EXPECT_EQ(boxes_[1].Text, "This loan was not saved.");

    boxes_.clear();
    answers_ = {MsgResult::No};  // not saving the loan on show first
    w->btnOpen->click();
    Settle();
    EXPECT_FALSE(windowShown);
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_TRUE(boxes_[1].Text.contains(named)) << boxes_[1].Text.toStdString();
    EXPECT_TRUE(w->Calculated());

    boxes_.clear();
    w->MenuItem("mnuPack")->trigger();  // Yes to the question
    Settle();
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_TRUE(boxes_[1].Text.contains(named)) << boxes_[1].Text.toStdString();
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AmortDatabaseNotADatabase,
    ::testing::Values(
        NotADatabaseCase{"TextUnderTheAccountsName",
                         [](const QString& folder) {
                             WriteFile(folder + "/accnts.dbf", "Accounts to type in: Smith, Jones\n");
                             WriteFile(folder + "/readme.txt", "Loan papers\n");
                         },
                         "accnts.dbf"},
        NotADatabaseCase{"EmptyAccounts",
                         [](const QString& folder) {
                             WriteFile(folder + "/ACCNTS.DBF", "");
                             WriteFile(folder + "/readme.txt", "Loan papers\n");
                         },
                         "ACCNTS.DBF"},
        // A readable dBASE table of another program.
        NotADatabaseCase{"TableOfAnotherProgram",
                         [](const QString& folder) {
                             TDbfFile::Create((folder + "/accnts.dbf").toStdString(),
                                              TDbfStructure({CharField("NAME", 30), NumField("BALANCE", 12, 2)}));
                         },
                         "accnts.dbf"},
        // The accounts table is sound; the loans table beside it is not.
        NotADatabaseCase{"TextLoansBesideTheAccounts",
                         [](const QString& folder) {
                             TDbfFile::Create((folder + "/Accnts.dbf").toStdString(), AccntsStructure());
                             WriteFile(folder + "/Loans.DBF", "loans\n");
                         },
                         "Loans.DBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A database of a newer program: the folder browser names its version, and
// nothing else.
TEST_F(AmortDatabaseCommands, TheFolderBrowserNamesANewerDatabaseByItsVersionAlone)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    const QString folder = dir_.filePath("Newer");
    ASSERT_TRUE(QDir().mkpath(folder));
    TdmAmort(folder.toStdString()).CreateEmptyDatabase();
    {
        TDbfTable sys(SysinfoTable);
        sys.DatabaseFolder = folder.toStdString();
        sys.Open();
        sys.Edit();
        sys.SetString("DBVER", "3.00");
        sys.Post();
    }
    bool seen = false;
    InModal<TfrmPathBrowser>(
        waits_, [&](TfrmPathBrowser* b) {
            b->PathField()->setText(folder);
            b->accept();
            b->reject();
        },
        &seen);
    w->MenuItem("mnuDatabasePath")->trigger();
    EXPECT_TRUE(seen);
    ASSERT_EQ(boxes_.size(), 1u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[0].Text, "The loan database in " + folder +
                                  " is of version 3.00, made by a newer program; this program uses databases of "
                                  "version 2.00. It was left as it is: use it with the program that made it.");
}

// Pack and re-index refused (another window of this program has a table
// open): the progress window goes before the error is shown, and stays
// gone after its OK.
TEST_F(AmortDatabaseCommands, ARefusedPackClosesItsProgressWindow)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    TDbfTable accounts(AccntsTable);
    accounts.DatabaseFolder = Folder().toStdString();
    accounts.Open();
    std::vector<bool> progressShown;
    const MessageHandler recording = SetMessageHandler([&](const MessageRequest& r) {
        auto* progress = w->findChild<TfrmProgress*>();
        progressShown.push_back(progress && progress->isVisible());
        boxes_.push_back(r);
        return r.Buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    });
    w->MenuItem("mnuPack")->trigger();
    Settle();
    SetMessageHandler(recording);
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[1].Icon, MsgIcon::Error);
    EXPECT_EQ(progressShown, (std::vector<bool>{false, false}));
    auto* progress = w->findChild<TfrmProgress*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_NE(progress->Label()->text(), "Packing...");
}

// Pack and re-index while another copy of the program has the database
// window open: refused with who holds the database, that nothing was
// changed and what to do; every table as it was. Once the other copy has
// closed its window the pack goes through.
TEST_F(AmortDatabaseCommands, APackBesideAnotherCopysOpenWindowChangesNothingAndSaysWhatToDo)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    dbtest::AccountsWithOneDeleted(Folder().toStdString());
    std::map<std::string, std::vector<uint8_t>> before;
    for (const char* t : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
        before[t] = ReadBytes(Table(t));
    {
        dbtest::OtherCopysWindow other(Folder().toStdString());
        ASSERT_TRUE(other.Opened());
        w->MenuItem("mnuPack")->trigger();  // Yes to the question
        Settle();
        EXPECT_EQ(other.Close(), 0);
    }
    ASSERT_EQ(boxes_.size(), 2u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[1].Text.toStdString(),
              "Another user of the loan database in " + Folder().toStdString() +
                  " has it open, so it was not packed and re-indexed; nothing was changed. Ask the others to close "
                  "the database window (or the program), and try again.");
    for (const auto& [t, bytes] : before)
        EXPECT_EQ(ReadBytes(Table(t.c_str())), bytes) << t;
    EXPECT_FALSE(w->findChild<TfrmProgress*>()->isVisible());

    boxes_.clear();
    w->MenuItem("mnuPack")->trigger();
    Settle();
    EXPECT_EQ(boxes_.size(), 1u) << Texts().join("|").toStdString();
    EXPECT_EQ(w->findChild<TfrmProgress*>()->Label()->text(), "Finished");
    TDbfTable accounts(AccntsTable);
    accounts.DatabaseFolder = Folder().toStdString();
    accounts.Open();
    EXPECT_EQ(accounts.File().RecordCount(), 1u);  // the deleted row packed away
}

TEST_F(AmortDatabaseCommands, DatabaseFolderAndMaintenance)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->MenuItem("mnuPack")->isEnabled());
    ASSERT_TRUE(w->MenuItem("mnuDatabasePath")->isEnabled());

    // Another folder with tables becomes the database folder on OK.
    const QString other = dir_.filePath("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    TdmAmort(other.toStdString()).CreateEmptyDatabase();
    const QString first = Folder();
    bool seen = false;
    InModal<TfrmPathBrowser>(
        waits_, [first, other](TfrmPathBrowser* b) {
            EXPECT_EQ(QDir(b->GetPath()), QDir(first));
            b->PathField()->setText(other);
            b->accept();
        },
        &seen);
    w->MenuItem("mnuDatabasePath")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QDir(settings_->Store().DatabaseFolder()), QDir(other));
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();

    // Pack and re-index asks first; No does nothing.
    answers_ = {MsgResult::No};
    w->MenuItem("mnuPack")->trigger();
    EXPECT_EQ(Texts(), QStringList{"This step packs and re-indexes the database.\r\rIt should only be run if you "
                                   "are having database problems.\r\rAre you experiencing problems?"});
    EXPECT_EQ(w->findChild<TfrmProgress*>(), nullptr);

    // Yes: the progress window, left open, has packed away the deleted rows
    // of the folder now chosen.
    {
        TDbfTable accounts(AccntsTable);
        accounts.DatabaseFolder = other.toStdString();
        accounts.Open();
        for (const char* name : {"Gone", "Kept"}) {
            accounts.Append();
            accounts.SetString("ACCOUNTNO", name);
            accounts.Post();
        }
        accounts.First();
        accounts.Delete();
    }
    const std::string accountsFile = other.toStdString() + "/" + AccntsTable;
    const auto before = ReadBytes(accountsFile).size();
    boxes_.clear();
    w->MenuItem("mnuPack")->trigger();
    Settle();
    EXPECT_EQ(boxes_.size(), 1u);
    auto* progress = w->findChild<TfrmProgress*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(progress->Label()->text(), "Finished");
    EXPECT_TRUE(progress->OkButton()->isEnabled());
    EXPECT_LT(ReadBytes(accountsFile).size(), before);
    TDbfTable accounts(AccntsTable);
    accounts.DatabaseFolder = other.toStdString();
    accounts.Open();
    EXPECT_EQ(accounts.File().RecordCount(), 1u);
    EXPECT_EQ(accounts.GetString("ACCOUNTNO"), "Kept");

    // Quick Save & Load on again: both items wait.
    w->MenuItem("mnuQuickSaveLoad")->trigger();
    EXPECT_FALSE(w->MenuItem("mnuPack")->isEnabled());
    EXPECT_FALSE(w->MenuItem("mnuDatabasePath")->isEnabled());
}

// Runs a few lines of Python with python3-dbf imported as dbf and the
// table's path as path: another dBASE tool at work on the folder.
void RunPython(const std::string& path, const std::string& code)
{
    QProcess p;
    const QString script = QString::fromStdString("import sys, dbf\npath = sys.argv[1]\n" + code);
    p.start(dbftest::DebianPython, {"-c", script, QString::fromStdString(path)});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Money as the grid shows it: "1,234.56".
QString GridMoney(int64_t cents)
{
    const QString text = QString::fromStdString(Format("%m", {static_cast<long double>(cents) / 100}));
    return text.startsWith('$') ? text.mid(1) : text;
}

// The lines the grid shows under All, each as its six cells.
std::vector<QStringList> GridLines(TcalcAmort* w)
{
    w->Years->setCurrentIndex(0);
    Settle();
    std::vector<QStringList> out;
    for (int row = 1; row < w->grdTrans->RowLimit(); ++row) {
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            cells << w->grdTrans->CellText(row, column);
        out.push_back(cells);
    }
    return out;
}

QString LabelText(TcalcAmort* w, const char* name)
{
    return w->findChild<QLabel*>(name)->text();
}

// ---- loans of a version 1 database

// V1Database::WriteWholeSchedules's loans, the database upgraded by this
// build or by the build before it (which left the lines' type, frequencies,
// payment numbers and accrual rates blank), got, saved, and got again.
struct UpgradedLoanCase {
    const char* name;
    const char* loanNo;
    bool earlierBuild;
};

void PrintTo(const UpgradedLoanCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDatabaseUpgradedLoans : public AmortDatabaseCommands,
                                   public ::testing::WithParamInterface<UpgradedLoanCase> {
protected:
    // Upgraded as a user upgrades it: Open, Yes; the version 1 tables
    // written by `write`. By the earlier build: the columns it left blank
    // are blank, and the origination's label too where version 1 kept none
    // (unlabelledOrigination).
    void Upgrade(TcalcAmort* w, void (dbtest::V1Database::*write)() = &dbtest::V1Database::WriteWholeSchedules,
                 bool unlabelledOrigination = false)
    {
        (v1_.*write)();
        settings_->Store().SetDatabaseFolder(QString::fromStdString(v1_.Folder()));
        answers_ = {MsgResult::Yes};
        bool shown = false;
        InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { db->btnCancel->click(); }, &shown);
        w->btnOpen->click();
        Settle();
        EXPECT_FALSE(shown);
        EXPECT_EQ(Texts(), (QStringList{UpgradeQuestionText, UpgradedText}));
        boxes_.clear();
        if (GetParam().earlierBuild) {
            TDbfTable t(TransTable);
            t.DatabaseFolder = v1_.Folder();
            t.Open();
            for (t.First(); !t.Eof(); t.Next()) {
                t.Edit();
                for (const char* column : {"NUMYEARS", "PMTNO", "PENALTYDT", "EXTRAPMT", "ACCRUEDINT", "DAYSSINCE",
                                           "PERSINCE", "ACCRUALRT", "ACCPERRT", "ACCDLYRT", "LATEPENAL", "ESCROWBAL",
                                           "PENBAL", "PMTFREQ", "CMPFREQ", "TRANSTYPE", "TRANSFLAG"})
                    t.SetBlank(column);
                if (unlabelledOrigination && t.GetInteger("TRANSNO") == 0)
                    t.SetBlank("PMTNOYR");
                t.Post();
            }
        }
    }
    void GetLoan(TcalcAmort* w, bool saveFirst = false)
    {
        if (saveFirst) {
            bool seen = false;
            const QString loanNo = GetParam().loanNo;
            InModal<TfrmAmortDb>(waits_, [loanNo](TfrmAmortDb* db) { ChooseLoan(db, loanNo); }, &seen);
            w->btnSave->click();
            Settle();
            ASSERT_TRUE(seen);
            w->btnReset->click();
            UseDatabase(w);
        }
        bool seen = false;
        const QString loanNo = GetParam().loanNo;
        InModal<TfrmAmortDb>(waits_, [loanNo](TfrmAmortDb* db) { ChooseLoan(db, loanNo); }, &seen);
        w->btnOpen->click();
        Settle();
        ASSERT_TRUE(seen);
    }
    dbtest::V1Database v1_;
};

// Loan 101 holds its whole schedule: 50,000.00 at 7.25 % over 120 months
// from 01/10/1999. By the standard payment formula P = A r / (1 - (1 +
// r)^-n), r = 0.0725 / 12, n = 120: 587.0052 -> 587.01. Each line's
// interest is the balance above x r in cents (line 1: 50,000 x r =
// 302.0833 -> 302.08), the balance falls by the payment less the interest,
// and the last line pays what is left: 586.19 (of which 3.53 interest).
// The lines add up to 70,440.38 of payments, 50,000.00 of principal and
// 20,440.38 of interest. Loan 102, 1,200.00 at 12 % in one month: one
// payment of 1,212.00 (12.00 interest).
TEST_P(AmortDatabaseUpgradedLoans, AreGotAsTheSchedulesTheyHold)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    Upgrade(w);
    GetLoan(w);
    ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());
    EXPECT_FALSE(w->btnCalc->isEnabled());

    const bool loan101 = std::string(GetParam().loanNo) == "101";
    const int payments = loan101 ? 120 : 1;
    const int64_t amount = loan101 ? 5000000 : 120000, level = loan101 ? 58701 : 121200;
    const int64_t ratePerMille = loan101 ? 725 : 1200;  // percent x 100
    std::vector<QStringList> expected;
    QDate date = loan101 ? QDate(1999, 1, 10) : QDate(2000, 3, 15);
    expected.push_back({"Init/1", date.toString("MM/dd/yyyy"), "0.00", "0.00", "0.00", GridMoney(amount)});
    int64_t balance = amount, paid = 0, interestPaid = 0;
    for (int k = 1; k <= payments; ++k) {
        // balance x rate / 1,200 in cents, half a cent up
        const int64_t interest = (balance * ratePerMille * 2 + 120000) / 240000;
        const int64_t payment = k == payments ? balance + interest : level;
        balance += interest - payment;
        paid += payment;
        interestPaid += interest;
        date = date.addMonths(1);
        expected.push_back({QString("%1/%2").arg(k).arg((k - 1) / 12 + 1, 2, 10, QChar('0')),
                            date.toString("MM/dd/yyyy"), GridMoney(payment), GridMoney(payment - interest),
                            GridMoney(interest), GridMoney(balance)});
    }
    if (loan101) {
        ASSERT_EQ(expected[1][4], "302.08");
        ASSERT_EQ(expected[120][2], "586.19");
        ASSERT_EQ(paid, 7044038);
        ASSERT_EQ(interestPaid, 2044038);
    }
    EXPECT_EQ(GridLines(w), expected);
    // The totals under the grid are the lines' sums.
    EXPECT_EQ(LabelText(w, "lTotalPmt"), "$" + GridMoney(paid));
    EXPECT_EQ(LabelText(w, "lTotalPrincipal"), "$" + GridMoney(amount));
    EXPECT_EQ(LabelText(w, "lTotalInterest"), "$" + GridMoney(interestPaid));

    // Saved (the lines as shown), and got again: the same, without a word.
    GetLoan(w, true);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    EXPECT_TRUE(w->Calculated());
    EXPECT_EQ(GridLines(w), expected);
    EXPECT_EQ(LabelText(w, "lTotalPmt"), "$" + GridMoney(paid));
}

INSTANTIATE_TEST_SUITE_P(Loans, AmortDatabaseUpgradedLoans,
                         ::testing::Values(UpgradedLoanCase{"WholeScheduleByThisBuild", "101", false},
                                           UpgradedLoanCase{"WholeScheduleByTheEarlierBuild", "101", true},
                                           UpgradedLoanCase{"TwoLinesByThisBuild", "102", false},
                                           UpgradedLoanCase{"TwoLinesByTheEarlierBuild", "102", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class AmortDatabaseUpgradedOrigination : public AmortDatabaseUpgradedLoans {};

// Loan 103 holds its origination line alone (10,000.00 at 6 % over 12
// months from 06/01/2000): no schedule. It is got without it, and Get says
// so; Calc builds the schedule from the loan's figures: its stored payment
// of 860.66 (P = 10,000 x 0.005 / (1 - 1.005^-12) = 860.664), the first
// line's interest 10,000 x 0.005 = 50.00.
TEST_P(AmortDatabaseUpgradedOrigination, IsGotWithoutItAndSaysSo)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    Upgrade(w);
    GetLoan(w);
    EXPECT_EQ(Texts(), QStringList{"Loan 103's schedule ends at Init/1 (06/01/2000) with $10,000.00 still owed, "
                                   "before its last payment, number 12" +
                                   kWhatToDo});
    EXPECT_FALSE(w->Calculated());
    EXPECT_TRUE(w->btnCalc->isEnabled());
    EXPECT_TRUE(w->Buf().Lines.empty());
    EXPECT_EQ(ValueOf(w, "oedPV"), 10000);
    EXPECT_EQ(ValueOf(w, "oedNumPmts"), 12);
    boxes_.clear();
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
    const std::vector<QStringList> lines = GridLines(w);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[1], (QStringList{"1/01", "07/01/2000", "860.66", "810.66", "50.00", "9,189.34"}));
}

INSTANTIATE_TEST_SUITE_P(Loans, AmortDatabaseUpgradedOrigination,
                         ::testing::Values(UpgradedLoanCase{"ByThisBuild", "103", false},
                                           UpgradedLoanCase{"ByTheEarlierBuild", "103", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- version 1 loans of every kind

// V1Database::WriteLoanKinds's loans, upgraded by this build or by the
// build before it, got: each shows the lines it holds (its own interest,
// its payoff, its rate change), labelled as a calculated loan's, with the
// totals their sums; saved and got again, the same.
class AmortDatabaseUpgradedKinds : public AmortDatabaseUpgradedLoans {};

int64_t CentsOf(const std::string& text)
{
    return std::llround(std::stod(text) * 100);
}

// The lines as the grid is to show them: the stored ones, the origination
// labelled "Init/1", and a line whose rate is not the line's before it
// marked with the double dagger of a rate change, as a typed loan's is.
std::vector<QStringList> StoredLines(const dbtest::V1Database::V1Kind& kind)
{
    std::vector<QStringList> out;
    std::string rate;
    for (const auto& row : dbtest::V1Database::KindRows(kind)) {
        const std::string ymd = row.at("TRANSDATE");
        const QString date = QString::fromStdString(ymd.substr(4, 2) + "/" + ymd.substr(6, 2) + "/" + ymd.substr(0, 4));
        const auto label = row.find("PMTNOYR");
        QString shown = label == row.end() ? QString("Init/1") : QString::fromStdString(label->second);
        if (!rate.empty() && std::stod(row.at("RATE")) != std::stod(rate))
            shown += QString::fromUtf8("\u2021");
        rate = row.at("RATE");
        out.push_back({shown, date, GridMoney(CentsOf(row.at("PMT"))), GridMoney(CentsOf(row.at("PRINCIPAL"))),
                       GridMoney(CentsOf(row.at("INTEREST"))), GridMoney(CentsOf(row.at("PRINBAL")))});
    }
    return out;
}

TEST_P(AmortDatabaseUpgradedKinds, ShowTheLinesTheyHoldAndTheirStatement)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    Upgrade(w, &dbtest::V1Database::WriteLoanKinds, true);
    const std::string loanNo = GetParam().loanNo;
    const auto& kinds = dbtest::V1Database::Kinds();
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.number == loanNo; });
    ASSERT_NE(kind, kinds.end());
    std::vector<QStringList> expected = StoredLines(*kind);
    if (loanNo == "202") {
        // 1.5 points of 50,000.00 paid at closing: the origination line's
        // payment and interest, as on a loan typed in with them.
        expected[0][2] = "750.00";
        expected[0][4] = "750.00";
    }
    int64_t paid = 0, principal = 0, interest = 0;
    for (const QStringList& line : expected) {
        paid += CentsOf(QString(line[2]).remove(',').toStdString());
        principal += CentsOf(QString(line[3]).remove(',').toStdString());
        interest += CentsOf(QString(line[4]).remove(',').toStdString());
    }

    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "saved and got again" : "got");
        GetLoan(w, again);
        ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
        ASSERT_TRUE(w->Calculated());
        // Nothing changed since the Get: Close, Reset and Open ask nothing.
        EXPECT_FALSE(w->UnsavedLoan());
        EXPECT_EQ(GridLines(w), expected);
        EXPECT_EQ(LabelText(w, "lTotalPmt"), "$" + GridMoney(paid));
        EXPECT_EQ(LabelText(w, "lTotalPrincipal"), "$" + GridMoney(principal));
        EXPECT_EQ(LabelText(w, "lTotalInterest"), "$" + GridMoney(interest));
        TbufFlexAmort& b = w->Buf();
        b.CalculateAPR();
        if (loanNo == "201") {
            // The 74-day first period's 123.33, and the last payment 391.51:
            // 11,039.21 in all. The APR of -10,000.00 on 1 January 2024 and
            // those payments from 15 March (2 months and 14 days: Appendix J
            // t = 2 + 14 / 30) is 5.99703 % (bisection in Python decimal).
            EXPECT_EQ(expected[1][4], "123.33");
            EXPECT_EQ(paid, 1103921);
            EXPECT_NEAR(static_cast<double>(b.APR), 5.99703, 0.00005);
        } else if (loanNo == "202") {
            // 120 payments, 70,440.38; less the 49,250.00 financed (the
            // points paid at closing), 21,190.38 of finance charge; the APR of
            // -49,250.00 and those payments a month after, 7.59323 %.
            EXPECT_NEAR(b.AmountFinanced(), 49250.00, 1e-9);
            EXPECT_NEAR(b.FinanceCharge(), 21190.38, 1e-9);
            EXPECT_NEAR(static_cast<double>(b.APR), 7.59323, 0.00005);
        } else if (loanNo == "203") {
            EXPECT_EQ(w->grdTrans->RowLimit(), 22);
            EXPECT_EQ(expected[20][2], "4,970.90");
            EXPECT_EQ(paid, 1075108);
        } else if (loanNo == "204") {
            EXPECT_EQ(expected[13][4], "51.48");
            EXPECT_EQ(expected[36][2], "549.40");
            // 9 % from payment 13 on: the rate change's mark there alone.
            EXPECT_EQ(expected[13][0], QString::fromUtf8("13/02\u2021"));
            EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                                    [](const QStringList& l) { return l[0].endsWith(QString::fromUtf8("\u2021")); }),
                      1);
        } else if (loanNo == "205") {
            EXPECT_EQ(expected[35][2], "50.00");
            EXPECT_EQ(expected[36][2], "10,050.00");
        } else if (loanNo == "206") {
            // Version 1's own cents, not those of a schedule built here
            // (951.92 with the last payment's interest taking the rounding).
            EXPECT_EQ(interest, 95194);
            EXPECT_EQ(paid, 1095194);
            EXPECT_EQ(expected[36][2], "304.24");
        }
    }
    // A typed change sets the lines aside and names the edits Calc will not
    // make again: the payoff on line 20 and the rate change from line 13;
    // the other loans' lines are what their figures make, or hold their own
    // (the odd first period's interest), and are no edit of the user's.
    wintest::Type(w, "oedRate", "7");
    Settle();
    const std::map<std::string, QString> told = {{"203", "Undo brings back the edits of 20/02."},
                                                 {"204", "Undo brings back the edits of 13/02."}};
    EXPECT_EQ(w->StatusPanel(3),
              told.count(loanNo) ? told.at(loanNo) : QString("Enter a Zero for the unknown value."));
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Loans, AmortDatabaseUpgradedKinds,
    ::testing::Values(UpgradedLoanCase{"OddFirstPeriod", "201", false}, UpgradedLoanCase{"Points", "202", false},
                      UpgradedLoanCase{"PaidOffEarly", "203", false}, UpgradedLoanCase{"RateChange", "204", false},
                      UpgradedLoanCase{"InterestOnly", "205", false}, UpgradedLoanCase{"RuleOf78s", "206", false},
                      UpgradedLoanCase{"OddFirstPeriodByTheEarlierBuild", "201", true},
                      UpgradedLoanCase{"PointsByTheEarlierBuild", "202", true},
                      UpgradedLoanCase{"InterestOnlyByTheEarlierBuild", "205", true},
                      UpgradedLoanCase{"RuleOf78sByTheEarlierBuild", "206", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Loan 201 (its first period of 74 days, 123.33 of interest) got and given
// an extra payment of 1,000.00 with payment 10 in Period Details, Recalc:
// the lines before it keep what they hold; line 10 pays 304.22 and the
// 1,000.00 on what line 9 left, B9, with B9 x 0.005 of interest in cents,
// and leaves B9 + that interest - 1,304.22. The window then holds an unsaved
// loan, and a typed change names the extra payment as the edit Calc drops.
class AmortDatabaseUpgradedEdited : public AmortDatabaseUpgradedLoans {};

TEST_P(AmortDatabaseUpgradedEdited, KeepsTheLinesBeforeTheEditAndWorksOutTheRest)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    Upgrade(w, &dbtest::V1Database::WriteLoanKinds, true);
    GetLoan(w);
    ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());
    const auto& kinds = dbtest::V1Database::Kinds();
    const std::vector<QStringList> stored = StoredLines(kinds[0]);
    ASSERT_EQ(stored[1][4], "123.33");

    w->Years->setCurrentIndex(0);
    ASSERT_TRUE(w->grdTrans->Click(11, 0));
    bool details = false;
    InModal<TfrmAmortDetail>(waits_, [](TfrmAmortDetail* d) {
        wintest::Type(d, "oedExtraPmt", "1000");
        d->btnOK->click();
    }, &details);
    w->grdTransDblClick();
    ASSERT_TRUE(details);
    w->btnReCalc->click();
    Settle();
    ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());

    const std::vector<QStringList> shown = GridLines(w);
    ASSERT_GT(shown.size(), 11u);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(shown[k], stored[k]) << "line " << k;
    const int64_t before = CentsOf(QString(stored[9][5]).remove(',').toStdString());
    const int64_t interest = (before * 5 + 500) / 1000;  // x 0.005, half a cent up
    EXPECT_EQ(shown[10][4], GridMoney(interest));
    EXPECT_EQ(shown[10][5], GridMoney(before + interest - 130422));
    EXPECT_TRUE(w->UnsavedLoan());

    wintest::Type(w, "oedRate", "7");
    Settle();
    EXPECT_EQ(w->StatusPanel(3), "Undo brings back the edits of 10/01.");
}

INSTANTIATE_TEST_SUITE_P(Loans, AmortDatabaseUpgradedEdited,
                         ::testing::Values(UpgradedLoanCase{"OddFirstPeriod", "201", false},
                                           UpgradedLoanCase{"OddFirstPeriodByTheEarlierBuild", "201", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An interest-only loan got from a version 1 database (which kept its
// payment, 50.00, and no Force Payment Calculation) calculates again from
// its figures: its payment is the interest, 10,000 x 0.005, solved, not a
// payment typed (which Interest Only refuses).
TEST_F(AmortDatabaseCommands, AnUpgradedInterestOnlyLoanCalculatesAgain)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    dbtest::V1Database v1;
    v1.WriteLoanKinds();
    settings_->Store().SetDatabaseFolder(QString::fromStdString(v1.Folder()));
    answers_ = {MsgResult::Yes};
    w->btnOpen->click();
    Settle();
    boxes_.clear();
    bool seen = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { ChooseLoan(db, "205"); }, &seen);
    w->btnOpen->click();
    Settle();
    ASSERT_TRUE(seen);
    ASSERT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());
    wintest::Type(w, "oedPV", "10000");  // a change, so Calc builds it anew
    w->btnCalc->click();
    Settle();
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());
    EXPECT_NEAR(ValueOf(w, "oedPmt"), 50.00, 1e-9);
    EXPECT_EQ(w->Buf().Lines.size(), 37u);
    EXPECT_DOUBLE_EQ(w->Buf().Lines[36].Pmt, 10050.00);
}

// ---- lines another tool changed, told truly

// Loan 1's lines as another tool leaves them, after the loan was saved with
// an edit made in Period Details: what Get says names what it found and
// every edit Calc does not bring back.
class AmortDatabaseToldLines : public AmortDatabaseCommands {
protected:
    // The mortgage saved with `edit` made in Period Details on line `line`,
    // then Recalc.
    void SaveEdited(TcalcAmort* w, int line, std::function<void(TfrmAmortDetail*)> edit)
    {
        CalculateMortgage(w);
        w->Years->setCurrentIndex(0);
        ASSERT_TRUE(w->grdTrans->Click(line + 1, 0));
        bool details = false;
        InModal<TfrmAmortDetail>(waits_, edit, &details);
        w->grdTransDblClick();
        ASSERT_TRUE(details);
        w->btnReCalc->click();
        ASSERT_TRUE(w->Calculated());
        SaveUnderNewAccount(w);
        boxes_.clear();
    }
    void DeleteRecords(uint32_t from, uint32_t to)
    {
        TDbfTable t(TransTable);
        t.DatabaseFolder = Folder().toStdString();
        t.Open();
        for (uint32_t record = from; record <= to; ++record) {
            t.GoToRecord(record);
            t.Delete();
        }
    }
};

// A payment changed to 500.00 on 10/01 (the mortgage's 1,264.14 solved on
// every other line) is named among the edits Calc does not make, beside the
// lines missing.
TEST_F(AmortDatabaseToldLines, AChangedPaymentIsNamedAmongTheEditsCalcDrops)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    SaveEdited(w, 10, [](TfrmAmortDetail* d) {
        d->cbxCalcPmt->click();
        wintest::Type(d, "oedPayment", "500");
        d->btnOK->click();
    });
    ASSERT_DOUBLE_EQ(w->Buf().Lines[10].Pmt, 500);
    DeleteRecords(31, 33);  // lines 30, 31 and 32
    GetLoan1(w);
    EXPECT_EQ(Texts(), QStringList{"Loan 1's schedule has lines missing between 29/03 (06/01/2026) and 33/03 "
                                   "(10/01/2026)" +
                                   kWhatToDo +
                                   " Calc does not bring back the edits of the lines: the changed payment of "
                                   "$500.00 on 10/01 (11/01/2024). Make them again (Period Details) before you save "
                                   "the loan."});
    EXPECT_TRUE(w->Buf().Lines.empty());
}

// By hand (interest the balance x 0.065 / 12 to the cent, 1,264.14 a
// month, 5,000.00 more with payment 5): the loan is paid off by payment
// 335; after payment 325 (02/01/2051) 12,035.92 is owed. With its last ten
// lines gone, Get names payment 335 as its last, not the term's 360.
TEST_F(AmortDatabaseToldLines, ALoanPaidOffEarlyIsToldItsOwnLastPayment)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    SaveEdited(w, 5, [](TfrmAmortDetail* d) {
        wintest::Type(d, "oedExtraPmt", "5000");
        d->btnOK->click();
    });
    ASSERT_EQ(w->Buf().LastPaymentNumber, 335);
    DeleteRecords(327, 336);  // lines 326 to 335
    GetLoan1(w);
    EXPECT_EQ(Texts(), QStringList{"Loan 1's schedule ends at 325/28 (02/01/2051) with $12,035.92 still owed, before "
                                   "its last payment, number 335" +
                                   kWhatToDo +
                                   " Calc does not bring back the edits of the lines: the extra payment of 5/01 "
                                   "(06/01/2024). Make them again (Period Details) before you save the loan."});
}

// Another tool stored line 5/01 a second time, after the loan's last line:
// Get says so, and gets the loan with the line once; saved again, the line
// is stored once.
TEST_F(AmortDatabaseToldLines, ALineStoredTwiceIsToldAsSuchAndGotOnce)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    const std::vector<QStringList> shown = GridLines(w);
    {
        TDbfTable t(TransTable);
        t.DatabaseFolder = Folder().toStdString();
        t.Open();
        std::vector<TDbfRecord> copy;
        copy.emplace_back(t.File().Structure(), t.File().Record(5));  // line 5
        t.AppendRecords(copy);
    }
    boxes_.clear();
    GetLoan1(w);
    EXPECT_EQ(Texts(), QStringList{"Loan 1's schedule line 5/01 (06/01/2024) is in the database twice. It was got "
                                   "once; saving the loan again stores it once."});
    ASSERT_TRUE(w->Calculated());
    EXPECT_EQ(GridLines(w), shown);
    boxes_.clear();
    bool seen = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { ChooseLoan(db, "1"); }, &seen);
    w->btnSave->click();
    Settle();
    ASSERT_TRUE(seen);
    EXPECT_EQ(Rows(TransTable), 361u);
}

// ---- the lines of two saves

// Loan 1 (200,000.00 at 6.5 % over 360 months, 1,264.14 a month) saved,
// then saved again with an extra payment of 5,000.00 on 5/01 (Period
// Details, Recalc); another tool then brings the first save's lines back
// (a save cut short after it counted its new lines, before it hid the old
// ones, with its journal lost), and cuts the second's or the first's short.
struct TwoSavesCase {
    const char* name;
    const char* python;  // done to Trans.dbf: records 0-360 the first save's, 361-696 the second's
    QString said;
    size_t lines;  // got, with the origination; 0 without lines
    const char* totalPayments;
};

void PrintTo(const TwoSavesCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmortDatabaseTwoSaves : public AmortDatabaseCommands, public ::testing::WithParamInterface<TwoSavesCase> {};

TEST_P(AmortDatabaseTwoSaves, GetTakesTheLatestWholeLinesOrNamesTheEditsCalcDrops)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    ASSERT_EQ(Rows(TransTable), 361u);
    w->Years->setCurrentIndex(0);
    ASSERT_TRUE(w->grdTrans->Click(6, 0));  // 5/01
    bool details = false;
    InModal<TfrmAmortDetail>(
        waits_,
        [](TfrmAmortDetail* d) {
            Type(d, "oedExtraPmt", "5000");
            d->btnOK->click();
        },
        &details);
    w->grdTransDblClick();
    ASSERT_TRUE(details);
    w->btnReCalc->click();
    ASSERT_TRUE(w->Calculated());
    ASSERT_EQ(w->Buf().Lines.size(), 336u);
    bool seen = false;
    auto choose = [](TfrmAmortDb* db) { ChooseLoan(db, "1"); };
    InModal<TfrmAmortDb>(waits_, choose, &seen);
    w->btnSave->click();
    Settle();
    ASSERT_TRUE(seen);
    ASSERT_EQ(Rows(TransTable), 336u);
    RunPython(Table(TransTable), std::string("t = dbf.Table(path)\nt.open(dbf.READ_WRITE)\n") + GetParam().python +
                                     "t.close()\n");

    w->btnReset->click();
    UseDatabase(w);
    boxes_.clear();
    InModal<TfrmAmortDb>(waits_, choose, &seen);
    w->btnOpen->click();
    Settle();
    ASSERT_TRUE(seen);
    EXPECT_EQ(Texts(), QStringList{GetParam().said});
    EXPECT_EQ(w->Buf().Lines.size(), GetParam().lines);
    EXPECT_EQ(w->Calculated(), GetParam().lines > 0);
    if (GetParam().lines > 0) {
        GridLines(w);
        EXPECT_EQ(LabelText(w, "lTotalPmt"), GetParam().totalPayments);
    }
}

// By hand, the cent-rounded schedule (interest balance x 0.065 / 12 each
// month): without the extra payment 360 payments, the last 1,259.56,
// 455,085.82 in all; with 5,000.00 more on payment 5, 335 payments, the
// last 1,014.10, 423,236.86 of payments and the 5,000.00: 428,236.86 paid
// (200,000.00 and 228,236.86 of interest, row by row in Python decimal).
INSTANTIATE_TEST_SUITE_P(
    States, AmortDatabaseTwoSaves,
    ::testing::Values(
        TwoSavesCase{"BothWhole", "for i in range(361): dbf.undelete(t[i])\n",
                     "Loan 1's schedule lines are of two saves, one of them cut short. It was got with the lines of "
                     "the later save, which make its whole schedule (336 lines, to 335/28 (12/01/2051)); the other "
                     "save's lines stay in the database until the loan is saved again, which replaces all of its "
                     "lines.",
                     336, "$428,236.86"},
        TwoSavesCase{"TheLaterCutShort",
                     "for i in range(361): dbf.undelete(t[i])\nfor i in range(661, 697): dbf.delete(t[i])\n",
                     "Loan 1's schedule lines are of two saves, one of them cut short. It was got with the lines of "
                     "the earlier save, the latest that make its whole schedule (361 lines, to 360/30 (01/01/2054)); "
                     "the other save's lines stay in the database until the loan is saved again, which replaces all "
                     "of its lines.",
                     361, "$455,085.82"},
        TwoSavesCase{"NeitherWhole",
                     "for i in range(361):\n    if i != 9: dbf.undelete(t[i])\n"
                     "for i in range(661, 697): dbf.delete(t[i])\n",
                     "Loan 1's schedule lines are of two saves, one of them cut short, and neither of them makes a "
                     "whole schedule" +
                         kWhatToDo +
                         " Calc does not bring back the edits of the lines: the extra payment of 5/01 (06/01/2024). "
                         "Make them again (Period Details) before you save the loan.",
                     0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lines and links of loans that are gone

// Another tool removed loan 2's row from Loans.DBF: opening the database
// window (for a Get) tells what it found before the window shows, and
// leaves the lines and links; the window then opens as ever.
TEST_F(AmortDatabaseCommands, OpeningTellsOfLinesAndLinksWhoseLoanIsGone)
{
    {
        auto dm = std::make_unique<TdmAmort>(Folder().toStdString());
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines;
        dm->Attach(&account, &loan, amSave, &lines);
        dm->NewAccount();
        dm->tblAccnts.SetString("LASTNAME", "Smith");
        dm->tblAccnts.SetString("FIRSTNAME", "John");
        dm->tblAccnts.Post();
        for (int n = 0; n < 2; ++n) {
            dm->NewLoan();
            lines = dbtest::ScheduleLines(5);
            dm->SaveAccountAndLoan();
        }
    }
    RunPython(Table(LoansTable), "t = dbf.Table(path)\nt.open(dbf.READ_WRITE)\n"
                                 "for r in t:\n"
                                 "    if r['loanno'].strip() == '2': dbf.delete(r)\n"
                                 "t.pack()\nt.close()\n");
    const auto trans = ReadBytes(Table(TransTable));
    const auto links = ReadBytes(Table(XrefTable));
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    bool seen = false;
    size_t toldBefore = 0;
    InModal<TfrmAmortDb>(
        waits_,
        [&](TfrmAmortDb* db) {
            toldBefore = boxes_.size();
            db->btnCancel->click();
        },
        &seen);
    w->btnOpen->click();
    Settle();
    ASSERT_TRUE(seen);
    EXPECT_EQ(toldBefore, 1u);
    ASSERT_EQ(boxes_.size(), 1u) << Texts().join("|").toStdString();
    EXPECT_EQ(boxes_[0].Text.toStdString(),
              "The loan database in " + Folder().toStdString() +
                  " holds 5 schedule lines (in Trans.dbf) and 1 link (in XREF.DBF) of loan 2, which Loans.DBF does "
                  "not hold (another program may have removed its row, or put back an older Loans.DBF). They were "
                  "left as they are, and no loan uses them: put the loan's row back into Loans.DBF (from a backup), "
                  "and it comes back whole.");
    EXPECT_EQ(boxes_[0].Icon, MsgIcon::Information);
    EXPECT_EQ(ReadBytes(Table(TransTable)), trans);
    EXPECT_EQ(ReadBytes(Table(XrefTable)), links);
}

// ---- what is saved is got again as it was

// The loan typed: 10,000.00 over 36 months at 6 % from 1 January 2024, the
// payment solved, by the method of the combo's item `method`.
void TypeThreeYearLoan(TcalcAmort* w, int method)
{
    Type(w, "oedPV", "10000");
    Type(w, "oedNumPmts", "36");
    Type(w, "oedRate", "6");
    Type(w, "oedPmt", "0");
    Type(w, "oedOrgDate", "01/01/2024");
    Type(w, "oedFirstPmtDate", "02/01/2024");
    w->findChild<QComboBox*>("cbxAmortMthd")->setCurrentIndex(method);
    w->btnCalc->click();
    ASSERT_TRUE(w->Calculated());
}

// Loan 1's line `line` in Trans.dbf: its field's text.
std::string LineField(const std::string& folder, int line, const char* field)
{
    TDbfTable t(TransTable);
    t.DatabaseFolder = folder;
    t.Open();
    for (uint32_t record : t.VisibleRecords()) {
        t.GoToRecord(record);
        if (t.GetString("LOANNO") == "1" && t.GetInteger("TRANSNO") == line)
            return t.IsBlank(field) ? std::string() : t.GetString(field);
    }
    return "(no line " + std::to_string(line) + ")";
}

// A Rule of 78's loan saved; another dBASE tool puts a comment on line 5, a
// client reference and a user on line 7 and an escrow of 55.50 on line 8.
// Got, it shows them on its lines and is held as saved (it is: the tables
// hold what it shows); Recalc keeps them; saved again onto loan 1, the
// tables still hold them.
TEST_F(AmortDatabaseCommands, ARuleOf78sLoansLineNotesComeBackAndAreSavedAgain)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    TypeThreeYearLoan(w, 5);
    SaveUnderNewAccount(w);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    {
        TDbfTable t(TransTable);
        t.DatabaseFolder = Folder().toStdString();
        t.Open();
        for (uint32_t record : t.VisibleRecords()) {
            t.GoToRecord(record);
            const int64_t line = t.GetInteger("TRANSNO");
            if (line != 5 && line != 7 && line != 8)
                continue;
            t.Edit();
            if (line == 5)
                t.SetString("COMMENT", "Called about the escrow");
            if (line == 7) {
                t.SetString("CLIENTREF", "C-1047");
                t.SetString("USERID", "JD");
            }
            if (line == 8)
                t.SetNumber("ESCROW", 55.50);
            t.Post();
        }
    }
    GetLoan1(w);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());
    auto expectNotes = [&](const char* when) {
        const TFlexAmortRows& l = w->Buf().Lines;
        ASSERT_EQ(l.size(), 37u) << when;
        EXPECT_EQ(l[5].Comment.str(), "Called about the escrow") << when;
        EXPECT_EQ(l[7].ClientRef.str(), "C-1047") << when;
        EXPECT_EQ(l[7].UserID.str(), "JD") << when;
        EXPECT_EQ(l[8].Escrow, 55.50) << when;
    };
    expectNotes("got");
    EXPECT_FALSE(w->UnsavedLoan());
    w->MenuItem("mnuRecalc")->trigger();
    Settle();
    ASSERT_TRUE(w->Calculated());
    expectNotes("Recalc");
    EXPECT_FALSE(w->UnsavedLoan());

    bool seen = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { ChooseLoan(db, "1"); }, &seen);
    w->btnSave->click();
    Settle();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    EXPECT_EQ(LineField(Folder().toStdString(), 5, "COMMENT"), "Called about the escrow");
    EXPECT_EQ(LineField(Folder().toStdString(), 7, "CLIENTREF"), "C-1047");
    EXPECT_EQ(LineField(Folder().toStdString(), 7, "USERID"), "JD");
    EXPECT_EQ(LineField(Folder().toStdString(), 8, "ESCROW"), "55.50000000");
}

// 10,000.00 at 6 % over 36 months, Interest Only, calculated with Force
// Payment Calculation unticked: 50.00 of interest a month (10,000 x 0.06 /
// 12), 35 of them and 10,050.00. Saved to the database and got into a
// window reset to its defaults: got as shown, without a word.
TEST_F(AmortDatabaseCommands, AnInterestOnlyLoanWithoutForcedPaymentsIsGotAgain)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    QAction* force = w->MenuItem("mnuForcePmtCalc");
    if (force->isChecked())
        force->trigger();
    ASSERT_FALSE(w->Buf().ForcePayment);
    TypeThreeYearLoan(w, 3);
    const std::vector<QStringList> shown = GridLines(w);
    EXPECT_EQ(w->grdTrans->CellText(2, 2), "50.00");
    EXPECT_EQ(w->grdTrans->CellText(37, 2), "10,050.00");
    SaveUnderNewAccount(w);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();

    GetLoan1(w);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    ASSERT_TRUE(w->Calculated());
    EXPECT_FALSE(w->Buf().ForcePayment);
    EXPECT_EQ(GridLines(w), shown);
    EXPECT_FALSE(w->UnsavedLoan());
}

// A loan that would not be got again (its balloon period after its last
// payment: a state put there as a loan of an older version brings it) is
// not saved: the database window does not open, the save says why and
// that the loan was not saved, the tables keep the loan as saved before,
// and the loan counts as unsaved.
TEST_F(AmortDatabaseCommands, ALoanThatWouldNotBeGotAgainIsNotSavedAndSaysWhy)
{
    TcalcAmort* w = OpenAmortization();
    ASSERT_NE(w, nullptr);
    CalculateMortgage(w);
    SaveUnderNewAccount(w);
    EXPECT_TRUE(boxes_.empty()) << Texts().join("|").toStdString();
    const auto loans = ReadBytes(Table(LoansTable));
    const auto trans = ReadBytes(Table(TransTable));
    w->Buf().BalloonPeriod = 500;
    bool seen = false;
    InModal<TfrmAmortDb>(waits_, [](TfrmAmortDb* db) { ChooseLoan(db, "1"); }, &seen);
    w->btnSave->click();
    Settle();
    EXPECT_FALSE(seen);
    EXPECT_EQ(Texts(), (QStringList{"This loan cannot be saved as it stands: opened again, it would not "
                                    "calculate.\r\rBalloon period: 0 to 360 for a 360-payment loan, not 500.\r\r"
                                    "Change it under Adjustments > Balloon Details...",
                                    "This loan was not saved."}));
    EXPECT_EQ(ReadBytes(Table(LoansTable)), loans);
    EXPECT_EQ(ReadBytes(Table(TransTable)), trans);
    EXPECT_TRUE(w->UnsavedLoan());
}

} // namespace
} // namespace kelro
