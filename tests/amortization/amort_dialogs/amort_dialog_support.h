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
#include <memory>

#include "amortization/amort_buffer.h"
#include "amortization/amort_calc.h"
#include "amortization/loan_db/loan_db_hooks.h"
#include "engine/core/coded_error.h"
#include "engine/dates/clock.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"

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
// type, or none within a second, is rejected so that the test fails
// instead of hanging; *seen tells whether act ran.
template <class T>
void OnModal(std::function<void(T*)> act, bool* seen = nullptr, int tries = 100)
{
    QTimer::singleShot(10, [act, seen, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<T*>(modal)) {
            if (seen)
                *seen = true;
            act(d);
            return;
        }
        if (tries > 0 && !modal) {
            OnModal<T>(act, seen, tries - 1);
            return;
        }
        ADD_FAILURE() << "expected a " << T::staticMetaObject.className() << ", found "
                      << (modal ? modal->metaObject()->className() : "none");
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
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
        b.Rec.Amount = amount;
        b.Rec.Periods = periods;
        b.Rec.Rate = rate;
        b.Rec.Payment = 0;
        b.Rec.OriginationDate = D(1, 1, 2024);
        b.Rec.FirstPaymentDate = D(1, 2, 2024);
        // The loan settings' usual choices.
        b.PointsPaidHow = 2;
        b.OddDaysPaidWhen = 1;
        b.OddDaysCalc = 2;
        b.ShortPeriodPaidHow = 1;
        b.ShortPeriodCalc = 3;
        b.LastPeriodAdjust = 1;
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
};

} // namespace kelro::amort_dialogs_test
