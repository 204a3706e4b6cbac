// The amount and rate adjust dialog: which periods it lists, copies with a
// yearly increase, writing back by label, the dialog driven as a user would
// (Copy from the active row, OK, Cancel, Enter and Esc), and its figures
// shown whole.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <vector>

#include "finance/cashflow_adjust.h"
#include "platform/table_grid.h"
#include "schedule_test_support.h"
#include "shell/copy_dialogs.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

// A monthly schedule of 37 periods from 01/15/2004, amounts 100, rates 6.
TAdjustList MonthlyList(int periods = 36)
{
    TAdjustList list;
    TStDate date = DMYtoStDate(15, 1, 2004, 0);
    for (int k = 0; k <= periods; ++k) {
        list.push_back({std::to_string(k) + "/" + std::to_string(k / 12 + 1), k, date, 100, 6});
        date = IncDateTrunc(date, 1, 0);
    }
    return list;
}

TEST(AdjustBuffer, AnnualModeListsTheOpeningPeriodAndOnePeriodAYear)
{
    TAdjustList list = MonthlyList();
    TbufEditCashFlowRate b;
    b.Load(&list, 12, TbufEditCashFlowRate::ModeAnnually, TbufEditCashFlowRate::KindAmounts);
    ASSERT_EQ(b.Count(), 4);
    EXPECT_EQ(b.Node(0).Position, 1); // period 0, counted from 1
    EXPECT_EQ(b.Node(1).Position, 13);
    EXPECT_EQ(b.Node(1).Date, DMYtoStDate(15, 1, 2005, 0));
    EXPECT_EQ(b.Node(3).Date, DMYtoStDate(15, 1, 2007, 0));
    EXPECT_EQ(b.LastPosition(), 37);

    b.Load(&list, 12, TbufEditCashFlowRate::ModePeriodically, TbufEditCashFlowRate::KindAmounts);
    EXPECT_EQ(b.Count(), 37);
    b.Load(nullptr, 12, TbufEditCashFlowRate::ModePeriodically, TbufEditCashFlowRate::KindAmounts);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.LastPosition(), 0);
}

TEST(AdjustBuffer, YearlyCopyGrowsThreePercentAYearAndLeavesTheMonthsBetween)
{
    TAdjustList list = MonthlyList();
    TbufEditCashFlowRate b;
    b.Load(&list, 12, TbufEditCashFlowRate::ModeAnnually, TbufEditCashFlowRate::KindAmounts);
    b.SetAmounts(1, b.LastPosition(), 3, 1000);
    b.WriteBack();
    // Hand: 1,000, then x 1.03 a year: 1,030 and 1,060.90, then 1,092.727.
    EXPECT_DOUBLE_EQ(list[0].Amount, 1000.0);
    EXPECT_NEAR(list[12].Amount, 1030.0, 1e-9);
    EXPECT_NEAR(list[24].Amount, 1060.90, 1e-9);
    EXPECT_NEAR(list[36].Amount, 1092.727, 1e-9);
    for (int k : {1, 11, 13, 35})
        EXPECT_DOUBLE_EQ(list[static_cast<size_t>(k)].Amount, 100.0) << k;
    EXPECT_DOUBLE_EQ(list[12].Rate, 6.0); // an amount adjust leaves the rates
}

TEST(AdjustBuffer, PeriodicCopySpreadsTheYearlyIncreaseOverTwelvePayments)
{
    TAdjustList list = MonthlyList();
    TbufEditCashFlowRate b;
    b.Load(&list, 12, TbufEditCashFlowRate::ModePeriodically, TbufEditCashFlowRate::KindAmounts);
    b.SetAmounts(3, 6, 3, 1000);
    b.WriteBack();
    // Hand: 3 % / 12 = 0.25 % a period: 1,000, 1,002.50, 1,005.00625, ...
    EXPECT_DOUBLE_EQ(list[1].Amount, 100.0); // position 2 is outside the range
    EXPECT_DOUBLE_EQ(list[2].Amount, 1000.0);
    EXPECT_NEAR(list[3].Amount, 1002.5, 1e-9);
    EXPECT_NEAR(list[4].Amount, 1005.00625, 1e-9);
    EXPECT_NEAR(list[5].Amount, 1000 * std::pow(1.0025, 3), 1e-9);
    EXPECT_DOUBLE_EQ(list[6].Amount, 100.0);
}

TEST(AdjustBuffer, RateCopyChangesTheListedPeriodsInItsRange)
{
    TAdjustList list = MonthlyList();
    TbufEditCashFlowRate b;
    b.Load(&list, 0, TbufEditCashFlowRate::ModePeriodically, TbufEditCashFlowRate::KindRates);
    b.SetRates(5, 8, 4.25);
    b.WriteBack();
    for (size_t k = 0; k < list.size(); ++k)
        EXPECT_DOUBLE_EQ(list[k].Rate, k >= 4 && k <= 7 ? 4.25 : 6.0) << k;
    EXPECT_DOUBLE_EQ(list[5].Amount, 100.0);
}

TEST(AdjustBuffer, WriteBackFindsEachPeriodByItsLabel)
{
    TAdjustList list = MonthlyList(3);
    TbufEditCashFlowRate b;
    b.Load(&list, 12, TbufEditCashFlowRate::ModePeriodically, TbufEditCashFlowRate::KindAmounts);
    b.SetValueAt(2, 555);
    // The caller's list in another order: the labels still match.
    std::swap(list[1], list[2]);
    b.WriteBack();
    EXPECT_DOUBLE_EQ(list[1].Amount, 555.0);
    EXPECT_EQ(list[1].Label, "2/1");
    EXPECT_DOUBLE_EQ(list[2].Amount, 100.0);
}

// ---- the dialog -------------------------------------------------------------------------

class AdjustDialog : public ScheduleTest {
protected:
    static TfrmEditCashFlowRate* Dialog() { return qobject_cast<TfrmEditCashFlowRate*>(QApplication::activeModalWidget()); }
};

TEST_F(AdjustDialog, CopyStartsFromTheActiveRowAndOkWritesTheCopyBack)
{
    TAdjustList list = MonthlyList();
    int seededFrom = 0, seededTo = 0;
    double seededAmount = 0;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TfrmEditCashFlowRate* d = Dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Amount Adjust");
        EXPECT_EQ(d->Grid()->RowLimit(), 5); // heading and four yearly periods
        EXPECT_EQ(d->Grid()->CellText(2, 0), "12/2");
        d->Grid()->SetActiveCell(2, 2); // the row dated 01/15/2005
        QTimer::singleShot(0, testsupport::TestScope(), [&] {
            auto* copy = qobject_cast<TfrmCopyAmount*>(QApplication::activeModalWidget());
            ASSERT_NE(copy, nullptr);
            seededFrom = copy->GetCopyFrom();
            seededTo = copy->GetCopyTo();
            seededAmount = copy->GetAmount();
            copy->SetValues(1, 37, 1000, 3);
            copy->findChild<QPushButton*>("btnClose")->click();
        });
        d->findChild<QPushButton*>("btnCopy")->click();
        d->findChild<QPushButton*>("btnClose")->click();
    });
    EXPECT_TRUE(AdjustScheduleAmounts(&list, 12, TbufEditCashFlowRate::ModeAnnually));
    EXPECT_EQ(seededFrom, 13);
    EXPECT_EQ(seededTo, 37);
    EXPECT_DOUBLE_EQ(seededAmount, 100.0);
    // Hand: 1,000, 1,030, 1,060.90 on the yearly periods.
    EXPECT_DOUBLE_EQ(list[0].Amount, 1000.0);
    EXPECT_NEAR(list[12].Amount, 1030.0, 1e-9);
    EXPECT_NEAR(list[24].Amount, 1060.90, 1e-9);
    EXPECT_DOUBLE_EQ(list[13].Amount, 100.0);
}

TEST_F(AdjustDialog, EditedValueAndCancelLeaveTheListUnchanged)
{
    TAdjustList list = MonthlyList(3);
    const TAdjustList before = list;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TfrmEditCashFlowRate* d = Dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Rate Adjust");
        EXPECT_EQ(d->Grid()->Column(2).Heading, "Rate");
        d->Buffer().SetValueAt(1, 9.5);
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(AdjustScheduleRates(&list, TbufEditCashFlowRate::ModePeriodically));
    for (size_t k = 0; k < list.size(); ++k)
        EXPECT_DOUBLE_EQ(list[k].Rate, before[k].Rate);
}

TEST_F(AdjustDialog, RateCopyFromTheActiveRowThroughTheRateDialog)
{
    TAdjustList list = MonthlyList(12);
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        TfrmEditCashFlowRate* d = Dialog();
        ASSERT_NE(d, nullptr);
        d->Grid()->SetActiveCell(5, 2); // position 5
        QTimer::singleShot(0, testsupport::TestScope(), [&] {
            auto* copy = qobject_cast<TfrmCopyRate*>(QApplication::activeModalWidget());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetCopyFrom(), 5);
            EXPECT_EQ(copy->GetCopyTo(), 13);
            copy->SetValues(5, 8, 7.5);
            copy->findChild<QPushButton*>("btnClose")->click();
        });
        d->findChild<QPushButton*>("btnCopy")->click();
        d->findChild<QPushButton*>("btnClose")->click();
    });
    EXPECT_TRUE(AdjustScheduleRates(&list, TbufEditCashFlowRate::ModePeriodically));
    for (size_t k = 0; k < list.size(); ++k)
        EXPECT_DOUBLE_EQ(list[k].Rate, k >= 4 && k <= 7 ? 7.5 : 6.0) << k;
}

// Every figure the value column can hold shows whole, the widest included:
// the amount column was cut by the grid's scroll bar ("$100.0" for $100.00).
// The texts are the pictures' own forms ("$###,###,###.##" with a negative
// amount in parentheses, "##.####").
struct FigureCase {
    const char* name;
    uint8_t kind;
    double value;
    const char* shown;
};
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

class AdjustDialogFigures : public AdjustDialog, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(AdjustDialogFigures, ShowWholeBesideTheScrollBar)
{
    const FigureCase& c = GetParam();
    TAdjustList list = MonthlyList(24);
    for (TAdjustNode& node : list)
        (c.kind == TbufEditCashFlowRate::KindAmounts ? node.Amount : node.Rate) = c.value;
    wintest::WhenDialogOpen([&c](QDialog*) {
        TfrmEditCashFlowRate* d = Dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Grid()->CellText(1, 2).toStdString(), c.shown);
        EXPECT_TRUE(d->Grid()->verticalScrollBar()->isVisible());
        EXPECT_TRUE(wintest::ShowsEveryFigureWhole(d->Grid()));
        d->reject();
    });
    if (c.kind == TbufEditCashFlowRate::KindAmounts)
        AdjustScheduleAmounts(&list, 12, TbufEditCashFlowRate::ModePeriodically);
    else
        AdjustScheduleRates(&list, TbufEditCashFlowRate::ModePeriodically);
}

INSTANTIATE_TEST_SUITE_P(
    AmountsAndRates, AdjustDialogFigures,
    ::testing::Values(FigureCase{"Amount", TbufEditCashFlowRate::KindAmounts, 100, "$100.00"},
                      FigureCase{"LargestAmount", TbufEditCashFlowRate::KindAmounts, 999999999.99, "$999,999,999.99"},
                      FigureCase{"LargestNegativeAmount", TbufEditCashFlowRate::KindAmounts, -999999999.99,
                                 "($999,999,999.99)"},
                      FigureCase{"Rate", TbufEditCashFlowRate::KindRates, 6, "6.0000"},
                      FigureCase{"LargestRate", TbufEditCashFlowRate::KindRates, 99.9999, "99.9999"},
                      FigureCase{"LargestNegativeRate", TbufEditCashFlowRate::KindRates, -99.9999, "-99.9999"}),
    [](const auto& info) { return std::string(info.param.name); });

// From the keyboard: the focus starts in the grid on the first period's
// value. Enter outside a cell being edited is OK, as in every dialog of the
// program (the dialog had no default button, so Enter did nothing); Enter in
// a cell being edited only ends the edit, and a value the cell refuses keeps
// it open; Esc ends an edit without its value, and Esc outside one cancels.
struct Stroke {
    const char* typed; // typed key by key where the focus is, then ...
    Qt::Key key;       // ... this key
    Qt::KeyboardModifiers modifiers;
    bool openAfter;    // the dialog is still open afterwards
    bool editingAfter; // a cell is still being edited afterwards
};
struct KeysCase {
    const char* name;
    uint8_t kind;
    std::vector<Stroke> strokes;
    bool accepted;
    double first; // the first period's value afterwards
};
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class AdjustDialogKeys : public AdjustDialog, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(AdjustDialogKeys, EnterIsOkOutsideACellEditAndEscCancels)
{
    const KeysCase& c = GetParam();
    TAdjustList list = MonthlyList(3);
    wintest::WhenDialogOpen([&c](QDialog*) {
        TfrmEditCashFlowRate* d = Dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), d->Grid());
        for (size_t k = 0; k < c.strokes.size(); ++k) {
            const Stroke& s = c.strokes[k];
            for (const QChar ch : QString(s.typed))
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
            ASSERT_EQ(d->isVisible(), s.openAfter) << "after stroke " << k;
            if (s.openAfter) {
                ASSERT_EQ(d->Grid()->IsEditing(), s.editingAfter) << "after stroke " << k;
            }
        }
    });
    const bool accepted = c.kind == TbufEditCashFlowRate::KindAmounts
                              ? AdjustScheduleAmounts(&list, 12, TbufEditCashFlowRate::ModePeriodically)
                              : AdjustScheduleRates(&list, TbufEditCashFlowRate::ModePeriodically);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_DOUBLE_EQ(c.kind == TbufEditCashFlowRate::KindAmounts ? list[0].Amount : list[0].Rate, c.first);
    // The other periods as they were.
    for (size_t k = 1; k < list.size(); ++k) {
        EXPECT_DOUBLE_EQ(list[k].Amount, 100.0) << k;
        EXPECT_DOUBLE_EQ(list[k].Rate, 6.0) << k;
    }
}

constexpr uint8_t kAmounts = TbufEditCashFlowRate::KindAmounts;
constexpr uint8_t kRates = TbufEditCashFlowRate::KindRates;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// The list: amounts of 100 and rates of 6 (MonthlyList).
INSTANTIATE_TEST_SUITE_P(
    AmountsAndRates, AdjustDialogKeys,
    ::testing::Values(
        KeysCase{"EnterOnTheGrid", kAmounts, {{"", Qt::Key_Return, kNone, false, false}}, true, 100},
        KeysCase{"KeypadEnterOnTheGrid", kAmounts, {{"", Qt::Key_Enter, Qt::KeypadModifier, false, false}}, true, 100},
        KeysCase{"EscOnTheGrid", kAmounts, {{"", Qt::Key_Escape, kNone, false, false}}, false, 100},
        KeysCase{"EnterEndsTheCellEditThenIsOk", kAmounts,
                 {{"250", Qt::Key_Return, kNone, true, false}, {"", Qt::Key_Return, kNone, false, false}}, true, 250},
        KeysCase{"KeypadEnterEndsTheCellEditThenIsOk", kRates,
                 {{"7.5", Qt::Key_Enter, Qt::KeypadModifier, true, false},
                  {"", Qt::Key_Enter, Qt::KeypadModifier, false, false}},
                 true, 7.5},
        KeysCase{"EscEndsTheCellEditThenCancels", kAmounts,
                 {{"250", Qt::Key_Escape, kNone, true, false}, {"", Qt::Key_Escape, kNone, false, false}}, false, 100},
        KeysCase{"EnterOnARefusedValueKeepsTheEdit", kAmounts,
                 {{"-", Qt::Key_Return, kNone, true, true},
                  {"", Qt::Key_Escape, kNone, true, false},
                  {"", Qt::Key_Return, kNone, false, false}},
                 true, 100},
        KeysCase{"EditedValueThenCancel", kRates,
                 {{"7.5", Qt::Key_Return, kNone, true, false}, {"", Qt::Key_Escape, kNone, false, false}}, false, 6}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
