#pragma once
// What the tests of the amortization window's dialogs share: a settings
// store in a temporary folder, a fixed today, loans calculated by the
// buffer, and a way to act on a modal dialog once it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "amortization/amort_buffer.h"
#include "amortization/amort_calc.h"
#include "amortization/amort_trans_detail_form.h"
#include "amortization/loan_db/amort_data_form.h"
#include "amortization/loan_db/amort_dm.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/core/coded_error.h"
#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/dbf/dbf_table.h"
#include "platform/entry_fields.h"
#include "platform/message_box.h"
#include "platform/table_grid.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/test_scope.h"
#include "support/window_test.h"
#include "tests/amortization/amort_test_loan.h"

namespace kelro::amort_dialogs_test {

inline TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

inline int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECodedError& e) {
        return e.Code();
    }
    return 0;
}

using wintest::Settle;

// The amortization window, opened by the main window's button.
inline TcalcAmort* OpenAmortizationWindow(TfrmKelroMain& main)
{
    auto* button = main.findChild<QPushButton*>("btnAmortization");
    EXPECT_NE(button, nullptr);
    if (!button)
        return nullptr;
    button->click();
    Settle();
    const int first = 2 * static_cast<int>(TCalculatorId::Amort) - 1;
    auto* w = dynamic_cast<TcalcAmort*>(main.Launcher().Cell(first).data());
    EXPECT_NE(w, nullptr);
    return w;
}

// Once a modal dialog of type T shows, runs act on it. A dialog of another
// type is rejected, and a test that ends or goes on for long before one
// shows fails, instead of hanging; *seen tells whether act ran.
template <class T>
void OnModal(std::function<void(T*)> act, bool* seen = nullptr)
{
    const std::string expected = T::staticMetaObject.className();
    testsupport::PollUntil("a " + expected, [act, seen, expected] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        if (auto* d = qobject_cast<T*>(modal)) {
            if (seen)
                *seen = true;
            act(d);
            return true;
        }
        ADD_FAILURE() << "expected a " << expected << ", found " << modal->metaObject()->className();
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        return true;
    });
}

// Once a dialog is up with the focus in a field, types the text there and
// presses Enter, as the user would; *stayedOpen tells whether the dialog
// refused to close, and the close box then closes it.
inline void TypeAndEnterWhenOpen(const char* typed, bool* stayedOpen)
{
    wintest::WhenDialogOpen([typed, stayedOpen](QDialog* d) {
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        *stayedOpen = d->isVisible();
        if (*stayedOpen)
            d->reject();
    });
}

class AmortDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        settings_->Store().SetRunTimes(1);
        SetTodayProvider([] { return D(15, 1, 2024); });
        savedAccount_ = DefaultAccount();
    }
    void TearDown() override
    {
        Settle();
        DefaultAccount() = savedAccount_;
        SetTodayProvider({});
        settings_.reset();
    }

    // amount at rate % for periods monthly payments, originated on
    // 1 January 2024 with the first payment on 1 February 2024, the payment
    // solved; the last payment takes what is left.
    static void Loan(TbufFlexAmort& b, double amount, float rate, uint16_t periods)
    {
        amort_test::MonthlyLoan(b, amount, rate, periods);
        b.Calculate();
    }

    TStRegIniEx& Store() { return settings_->Store(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    ScopedMessageRecorder boxes_;
    TAmortAccountRec savedAccount_;
};

// The loan typed as a user types it: originated on 1 January 2024, paying
// monthly from 1 February 2024.
inline void TypeLoan(TcalcAmort* w, const char* amount, const char* periods, const char* rate, const char* payment)
{
    wintest::Type(w, "oedPV", amount);
    wintest::Type(w, "oedNumPmts", periods);
    wintest::Type(w, "oedRate", rate);
    wintest::Type(w, "oedPmt", payment);
    wintest::Type(w, "oedOrgDate", "01/01/2024");
    wintest::Type(w, "oedFirstPmtDate", "02/01/2024");
}

// A Preferences check item clicked; `ticked` is what it is to show after.
inline void Tick(TcalcAmort* w, const char* item, bool ticked)
{
    QAction* a = w->MenuItem(item);
    ASSERT_NE(a->isChecked(), ticked) << item;
    a->trigger();
    ASSERT_EQ(a->isChecked(), ticked) << item;
}

// The item made to show `ticked` before the loan is calculated, whatever
// the window opened with.
inline void TickBefore(TcalcAmort* w, const char* item, bool ticked)
{
    if (w->MenuItem(item)->isChecked() != ticked)
        Tick(w, item, ticked);
}

// The lines of the schedule in the clipboard text: those between the
// column headings and the settings after them.
inline std::string ScheduleLinesCopied()
{
    const std::string text = ClipboardText();
    const size_t from = text.find("Balance\r\n\r\n");
    const size_t to = text.find("\r\n\r\nRate Basis:");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return "(no schedule part) " + text;
    return text.substr(from + 11, to - from - 11);
}

// The amortization window opened from the main window.
class AmortWithMainWindow : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        StartMainWindow();
    }
    void TearDown() override
    {
        // A loan the test left unsaved goes unsaved: the window's question
        // is answered No.
        boxes_.SetAnswer(MsgResult::No);
        main_->Launcher().CloseAll();
        Settle();
        main_.reset();
        AmortDialogs::TearDown();
    }

    void StartMainWindow()
    {
        amort_calc::RegisterModule();
        main_ = std::make_unique<TfrmKelroMain>();
        Settle();
    }

    TcalcAmort* Open() { return OpenAmortizationWindow(*main_); }

    // The amortization window again from the main window's button: the
    // second one.
    TcalcAmort* OpenSecond()
    {
        auto* button = main_->findChild<QPushButton*>("btnAmortization");
        if (!button)
            return nullptr;
        button->click();
        Settle();
        const int second = 2 * static_cast<int>(TCalculatorId::Amort);
        return dynamic_cast<TcalcAmort*>(main_->Launcher().Cell(second).data());
    }

    static void Calc(TcalcAmort* w)
    {
        w->btnCalc->click();
        Settle();
        ASSERT_TRUE(w->Calculated());
    }

    std::unique_ptr<TfrmKelroMain> main_;
};

// The same, with the loan database made in a folder of its own as on a
// first run.
class AmortFromMainWindow : public AmortWithMainWindow {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        Store().SetDatabaseFolder(Folder());
        Store().SetRunTimes(0);
        RegisterLoanDatabaseHooks();
        StartMainWindow();
    }

    QString Folder() const { return dir_.filePath("Database"); }
    // The loan calculated in a window that saves to the database (10,000.00
    // at 6 % over 36 months, the payment solved), saved as John Smith's
    // loan 1.
    TcalcAmort* OpenSavedLoan();
};

// ---- the loan database window, as a user answers it

// Save: a new account for the contact (DefaultAccount), a new loan under it,
// Save.
inline void AnswerSaveAsNewLoan(bool* seen = nullptr)
{
    OnModal<TfrmAmortDb>(
        [](TfrmAmortDb* db) {
            db->btnNewAcctLoan->click();
            db->btnLoans->click();
            db->btnNewAcctLoan->click();
            db->btnClose->click();
        },
        seen);
}

// Save, answered in the database window: a new account for John Smith
// (the default account), a new loan of it. Whether the window was seen.
inline bool SaveForJohnSmith(TcalcAmort* w)
{
    DefaultAccount() = {};
    DefaultAccount().FirstName = "John";
    DefaultAccount().LastName = "Smith";
    bool saved = false;
    AnswerSaveAsNewLoan(&saved);
    w->btnSave->click();
    Settle();
    return saved;
}

inline TcalcAmort* AmortFromMainWindow::OpenSavedLoan()
{
    TcalcAmort* w = Open();
    if (!w)
        return nullptr;
    Tick(w, "mnuQuickSaveLoad", false);  // OK to the warning
    TypeLoan(w, "10000", "36", "6", "0");
    Calc(w);
    EXPECT_TRUE(SaveForJohnSmith(w));
    return w;
}

// Save or Get: the first account whose last name begins with the text, its
// loan shown, the button pressed (Save or Get).
inline void AnswerTheLoanOf(const char* lastName, bool* seen = nullptr)
{
    OnModal<TfrmAmortDb>(
        [lastName](TfrmAmortDb* db) {
            db->oedSearchStr->setText(lastName);
            db->btnLoans->click();
            db->btnClose->click();
        },
        seen);
}

// Save of the window's loan onto Smith's loan 1 in the database window; a
// database window left open by the answer to a question is cancelled.
inline void SaveOntoLoan1(TcalcAmort* w)
{
    bool seen = false;
    OnModal<TfrmAmortDb>(
        [](TfrmAmortDb* db) {
            db->oedSearchStr->setText("smi");
            db->btnLoans->click();
            db->btnClose->click();
            if (db->isVisible())
                db->btnCancel->click();
        },
        &seen);
    w->btnSave->click();
    Settle();
    EXPECT_TRUE(seen);
}

// Reset, then Open gets Smith's loan from the database (the quick save off
// before the window asks). Whether the database window was seen.
inline bool ResetAndGetSmithsLoan(TcalcAmort* w)
{
    w->btnReset->click();
    Settle();
    TickBefore(w, "mnuQuickSaveLoad", false);
    bool got = false;
    AnswerTheLoanOf("smi", &got);
    w->btnOpen->click();
    Settle();
    return got;
}

// The extra payments of a loan's lines in the database folder's Trans.dbf,
// by line number.
inline std::map<int, double> ExtraPaymentsSaved(const QString& folder, const std::string& loanNo)
{
    std::map<int, double> extra;
    TDbfTable t(TransTable);
    t.DatabaseFolder = folder.toStdString();
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
        if (t.GetString("LOANNO") == loanNo)
            extra[static_cast<int>(t.GetNumber("TRANSNO"))] = t.GetNumber("EXTRAPMT");
    return extra;
}

// ---- the schedule's lines as the grid shows them, and their edits
//
// The loan of the tests below: 10,000.00 at 6 % over 36 months from
// 1 February 2024, the payment solved (304.22).

inline const QString kDagger = QString::fromUtf8("\u2020");
inline const QString kDoubleDagger = QString::fromUtf8("\u2021");

// A line of the grid as it reads: payment, principal, interest, balance.
struct Shown {
    int Line;
    const char* Payment;
    const char* Principal;
    const char* Interest;
    const char* Balance;
};

inline void ExpectLine(TcalcAmort* w, const Shown& s)
{
    SCOPED_TRACE("line " + std::to_string(s.Line));
    const int row = s.Line + 1; // the heading is row 0
    EXPECT_EQ(w->grdTrans->CellText(row, 2).toStdString(), s.Payment);
    EXPECT_EQ(w->grdTrans->CellText(row, 3).toStdString(), s.Principal);
    EXPECT_EQ(w->grdTrans->CellText(row, 4).toStdString(), s.Interest);
    EXPECT_EQ(w->grdTrans->CellText(row, 5).toStdString(), s.Balance);
}

inline QString LabelOf(TcalcAmort* w, int line) { return w->grdTrans->CellText(line + 1, 0); }

// Line 5 as the Calc made it.
inline const Shown kLine5Calculated{5, "304.22", "259.34", "44.88", "8,716.13"};

// A click on the grid's row of a line in view, as the user selects it.
inline void ClickLine(TcalcAmort* w, int line)
{
    TTableGrid* g = w->grdTrans;
    const QModelIndex index = g->model()->index(line, 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
    ASSERT_EQ(g->ActiveRow(), line + 1);
}

// Period Details opened by a double click on the line, its extra payment
// typed, OK.
inline void ExtraPaymentInPeriodDetails(TcalcAmort* w, int line, const char* amount)
{
    bool seen = false;
    wintest::WhenDialogOpen([&](QDialog* d) {
        auto* f = qobject_cast<TfrmAmortDetail*>(d);
        ASSERT_NE(f, nullptr) << d->windowTitle().toStdString();
        seen = true;
        EXPECT_EQ(f->Buffer().Current, line);
        TEntryField* extra = f->Field("oedExtraPmt");
        extra->setFocus();
        extra->selectAll();
        QTest::keyClicks(extra, amount);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    ClickLine(w, line);
    TTableGrid* g = w->grdTrans;
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(line, 1)).center());
    Settle();
    EXPECT_TRUE(seen);
}

inline void PressCtrlF9(TcalcAmort* w)
{
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_F9, Qt::ControlModifier);
    Settle();
}

// The schedule waiting for Recalc: on show with its lines, Recalc (the
// button, Ctrl+F9's item) open and Calc greyed, the solved payment's mark
// red, the last payment's number gone and the status line saying so.
inline void ExpectWaitingForRecalc(TcalcAmort* w)
{
    EXPECT_TRUE(w->WaitingForRecalc());
    EXPECT_FALSE(w->Calculated());
    EXPECT_TRUE(w->Buf().HasSchedule());
    EXPECT_FALSE(w->grdTrans->isHidden());
    EXPECT_TRUE(w->btnReCalc->isEnabled());
    EXPECT_TRUE(w->MenuItem("mnuRecalc")->isEnabled());
    EXPECT_FALSE(w->btnCalc->isEnabled());
    EXPECT_FALSE(w->MenuItem("mnuCalc")->isEnabled());
    EXPECT_FALSE(w->lAsteriskPmt->isHidden());
    EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(w->StatusPanel(2), "");
    EXPECT_EQ(w->StatusPanel(3), "Waiting for Recalc [Ctrl+F9].");
}

inline void ExpectCalculated(TcalcAmort* w, int lastPayment)
{
    EXPECT_FALSE(w->WaitingForRecalc());
    EXPECT_TRUE(w->Calculated());
    EXPECT_FALSE(w->btnCalc->isEnabled());
    if (!w->lAsteriskPmt->isHidden()) {
        EXPECT_EQ(w->lAsteriskPmt->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    }
    EXPECT_EQ(w->StatusPanel(2), QString("Last: %1").arg(lastPayment));
    EXPECT_EQ(w->StatusPanel(3), QString::fromUtf8("Extra Pmt: \u2020 Rate Change: \u2021"));
    EXPECT_EQ(w->grdTrans->RowLimit(), lastPayment + 2);
}


} // namespace kelro::amort_dialogs_test
