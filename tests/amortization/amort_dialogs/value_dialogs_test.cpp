// The small value dialogs as a user meets them: they open with the focus
// in their field, so digits typed at once land there and Enter takes them.
// (With the focus on OK the digits went nowhere and Enter kept the old
// value: a fee typed this way silently stayed what it was.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "amort_dialog_support.h"
#include "amortization/amort_settings_form.h"
#include "platform/entry_fields.h"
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

// The interest-only and balloon counts against the loan's term, as the user
// types them: what the term allows is taken by Enter; beyond it Enter keeps
// the dialog open with what was typed and the range beside the field, and
// closing it then keeps the old value. On a term of 36 at least one payment
// must amortize (35 interest-only periods at most) and the balloon falls on
// payment 36 at the latest; a term still to be solved limits neither.
struct TermLimitCase {
    const char* Name;
    int32_t Term;
    const char* Typed;
    const char* Refusal; // nullptr: taken
    bool Balloon;        // the balloon period, else the interest-only count
};

void PrintTo(const TermLimitCase& t, std::ostream* os) { *os << t.Name; }

constexpr const char* kInterestOnly36 = "Interest-only periods: 0 to 35 for a 36-payment loan.";
constexpr const char* kBalloon36 = "Balloon period: 0 to 36 for a 36-payment loan.";

class ValueDialogsAgainstTheTerm : public AmortDialogs, public ::testing::WithParamInterface<TermLimitCase> {};

TEST_P(ValueDialogsAgainstTheTerm, TakeWhatTheTermAllowsAndRefuseTheRestWithTheReason)
{
    const TermLimitCase& c = GetParam();
    TfrmIntOnlyPeriods periods;
    TfrmBalloonInfo balloon;
    TEntryField* field = c.Balloon ? balloon.oedBalloonPeriod : periods.oedIntOnlyPeriods;
    periods.LimitToTerm(c.Term);
    balloon.LimitToTerm(c.Term);
    QStringList reasons;
    QObject::connect(field, &TEntryField::invalidEntry, [&](const QString& why) { reasons << why; });
    bool stayedOpen = false;
    QString shownWhenRefused;
    QObject::connect(field, &TEntryField::invalidEntry, [&] { shownWhenRefused = field->text(); });
    TypeAndEnterWhenOpen(c.Typed, &stayedOpen);
    // Over an old count of 7.
    c.Balloon ? balloon.Execute(7, 0) : periods.Execute(7);
    const int32_t read = c.Balloon ? balloon.EnteredPeriod : periods.Periods;
    if (c.Refusal == nullptr) {
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(read, std::atoi(c.Typed));
        EXPECT_TRUE(reasons.isEmpty());
    } else {
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(read, 7);
        ASSERT_EQ(reasons.size(), 1);
        EXPECT_EQ(reasons[0].toStdString(), c.Refusal);
        EXPECT_EQ(shownWhenRefused, c.Typed) << "what was typed stays to be corrected";
        EXPECT_EQ(field->text(), "7") << "closed: the old count";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, ValueDialogsAgainstTheTerm,
    ::testing::Values(
        TermLimitCase{"InterestOnly12Of36", 36, "12", nullptr, false},
        TermLimitCase{"InterestOnly35Of36", 36, "35", nullptr, false},
        TermLimitCase{"InterestOnly36Of36", 36, "36", kInterestOnly36, false},
        TermLimitCase{"InterestOnly500Of36", 36, "500", kInterestOnly36, false},
        TermLimitCase{"InterestOnlyNegative", 36, "-5", kInterestOnly36, false},
        TermLimitCase{"InterestOnly500TermToSolve", 0, "500", nullptr, false},
        TermLimitCase{"Balloon36Of36", 36, "36", nullptr, true},
        TermLimitCase{"Balloon37Of36", 36, "37", kBalloon36, true},
        TermLimitCase{"Balloon500Of36", 36, "500", kBalloon36, true},
        TermLimitCase{"Balloon500TermToSolve", 0, "500", nullptr, true}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace kelro::amort_dialogs_test
