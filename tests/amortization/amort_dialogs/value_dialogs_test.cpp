// The small value dialogs as a user meets them: they open with the focus
// in their field, so digits typed at once land there and Enter takes them.
// (With the focus on OK the digits went nowhere and Enter kept the old
// value: a fee typed this way silently stayed what it was.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

#include "amort_dialog_support.h"
#include "amortization/amort_settings_form.h"
#include "shell/copy_dialogs.h"
#include "support/window_test.h"

namespace kelro::amort_dialogs_test {
namespace {

struct TypedValue {
    const char* Name;
    const char* Typed;
    double Expected;
    // Opens the dialog modally over an old value of 7; what it read back.
    std::function<double()> Run;
};

void PrintTo(const TypedValue& t, std::ostream* os) { *os << t.Name; }

// Once the dialog is up and active, types the text and Enter where the
// focus is; a dialog Enter did not close fails the test.
void TypeWhenOpen(const char* text)
{
    wintest::WhenDialogOpen([text](QDialog*) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
}

class ValueDialogs : public AmortDialogs, public ::testing::WithParamInterface<TypedValue> {};

TEST_P(ValueDialogs, TakeDigitsTypedAtOnceAndEnter)
{
    TypeWhenOpen(GetParam().Typed);
    EXPECT_EQ(GetParam().Run(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Each, ValueDialogs,
    ::testing::Values(TypedValue{"OneTimeFees", "250", 250,
                                 [] {
                                     TfrmOneTimeFees d;
                                     d.Execute(7);
                                     return d.Fees;
                                 }},
                      TypedValue{"InitialInterestOnly", "250", 250,
                                 [] {
                                     TfrmIntOnlyPeriods d;
                                     d.Execute(7);
                                     return double(d.Periods);
                                 }},
                      TypedValue{"BalloonPeriod", "250", 250,
                                 [] {
                                     TfrmBalloonInfo d;
                                     d.Execute(7, 0);
                                     return double(d.EnteredPeriod);
                                 }},
                      TypedValue{"AmountCopy", "250", 250,
                                 [] {
                                     TfrmCopyAmount d;
                                     d.SetValues(1, 12, 7, 0);
                                     return d.exec() == QDialog::Accepted ? d.GetAmount() : -1.0;
                                 }},
                      TypedValue{"RateCopy", "9.75", 9.75,
                                 [] {
                                     TfrmCopyRate d;
                                     d.SetValues(1, 12, 7);
                                     return d.exec() == QDialog::Accepted ? d.GetRate() : -1.0;
                                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kelro::amort_dialogs_test
