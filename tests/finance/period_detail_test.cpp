// The Period Detail dialogs of the three schedules: walking the periods (by
// one and by a year, with and without going round), the amount and rate
// copies with their range rules, OK writing back only what each calculator
// takes, Cancel forgetting every edit, Enter and Esc from the keyboard, and
// the dates a period may take.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>

#include "finance/annuity_buffer.h"
#include "finance/annuity_details_form.h"
#include "finance/fv_buffer.h"
#include "finance/fv_details_form.h"
#include "finance/pv_ser_details_form.h"
#include "finance/pv_series_buffer.h"
#include "platform/message_box.h"
#include "schedule_test_support.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

class PeriodDetail : public ScheduleTest {
protected:
    // 13 rows: periods 0 to 12, monthly from 01/15/2004.
    std::vector<TPVScheduleRow> SeriesRows(int periods = 12)
    {
        TbufPVSeries b;
        b.Rec.oedCashFlowAmount = 100;
        b.Rec.oedNumPmts = static_cast<int16_t>(periods);
        b.Rec.oedRate = 12;
        b.Rec.oedStartDate = Date(15, 1, 2004);
        b.Calculate();
        return b.Schedule;
    }
    std::vector<TAnnuityScheduleRow> AnnuityRows()
    {
        TbufAnnuity b;
        b.Rec.oedPV = 10000;
        b.Rec.oedWithdrawal = -1000;
        b.Rec.oedRate = 6;
        b.Rec.oedStartingDate = Date(15, 1, 2004);
        b.Calculate();
        return b.Schedule;
    }
    std::vector<TFVScheduleRow> FutureRows()
    {
        TbufFV b;
        b.Rec.oedDeposit = 100;
        b.Rec.oedNumPmts = 30;
        b.Rec.oedRate = 12;
        b.Rec.oedStartingDate = Date(15, 1, 2004);
        b.Calculate();
        return b.Schedule;
    }
    ScopedMessageRecorder boxes_;
};

TEST_F(PeriodDetail, MissingEmptyAndOutsideListsAreProgrammingErrors)
{
    TbufPVCFDetail b;
    std::vector<TPVScheduleRow> none;
    EXPECT_EQ(ErrorCode([&] { b.Load(nullptr, 0, 12); }), 520);
    EXPECT_EQ(ErrorCode([&] { b.Load(&none, 0, 12); }), 519);
    auto rows = SeriesRows();
    EXPECT_EQ(ErrorCode([&] { b.Load(&rows, 13, 12); }), 514);
    EXPECT_EQ(ErrorCode([&] { b.Load(&rows, 12, 12); }), 0);
    EXPECT_EQ(ErrorCode([&] { b.ShowRow(-1); }), 514);
}

TEST_F(PeriodDetail, SeriesAndFutureValueGoRoundAtTheEndsTheAnnuityStays)
{
    auto series = SeriesRows();
    TfrmPVCFDetail pv;
    pv.Setup(&series, 0, false, 12);
    pv.btnPriorClick();
    EXPECT_EQ(pv.Buffer().Index(), 12);
    pv.btnNextClick();
    EXPECT_EQ(pv.Buffer().Index(), 0);

    auto future = FutureRows();
    TfrmFVCFDetail fv;
    fv.Setup(&future, 30, false, 12);
    fv.btnNextClick();
    EXPECT_EQ(fv.Buffer().Index(), 0);

    auto annuity = AnnuityRows();
    TfrmAnnuityCFDetail at;
    at.Setup(&annuity, 0, false, 12);
    at.btnPriorClick();
    EXPECT_EQ(at.Buffer().Index(), 0);
    const int last = static_cast<int>(annuity.size()) - 1;
    at.Buffer().ShowRow(last);
    at.btnNextClick();
    EXPECT_EQ(at.Buffer().Index(), last);
}

TEST_F(PeriodDetail, MoveByYearStepsTwelveMonthsAndStaysWhenNoYearIsLeft)
{
    auto rows = FutureRows(); // periods 0..30
    TfrmFVCFDetail d;
    d.Setup(&rows, 3, false, 12);
    d.chbxAnnual->setChecked(true);
    d.btnNextClick();
    EXPECT_EQ(d.Buffer().Index(), 15);
    d.btnNextClick();
    EXPECT_EQ(d.Buffer().Index(), 27);
    d.btnNextClick(); // period 30 is only three months on
    EXPECT_EQ(d.Buffer().Index(), 27);
    d.btnPriorClick();
    EXPECT_EQ(d.Buffer().Index(), 15);
    d.Buffer().ShowRow(30);
    d.btnNextClick(); // the last period: nothing to scan
    EXPECT_EQ(d.Buffer().Index(), 30);
}

TEST_F(PeriodDetail, SeriesCopyFillsFromThePeriodAfterTheCurrentOneToTheLast)
{
    auto rows = SeriesRows();
    TfrmPVCFDetail d;
    d.Setup(&rows, 5, false, 12);
    d.ApplyAmountCopy(6, 12, 0, 250);
    d.btnCloseClick();
    EXPECT_DOUBLE_EQ(rows[5].Amount, 100.0);
    for (size_t k = 6; k <= 12; ++k)
        EXPECT_DOUBLE_EQ(rows[k].Amount, 250.0) << k;
    EXPECT_TRUE(boxes_.Messages().empty());

    auto again = SeriesRows();
    TfrmPVCFDetail e;
    e.Setup(&again, 2, false, 12);
    e.ApplyAmountCopy(1, 3, 0, 50);
    // The current period is in the range: its shown amount follows.
    EXPECT_DOUBLE_EQ(e.Buffer().Rec.oedAmt, 50.0);
    e.btnCloseClick();
    EXPECT_DOUBLE_EQ(again[0].Amount, 0.0); // the opening period is never a target
    EXPECT_DOUBLE_EQ(again[3].Amount, 50.0);
    EXPECT_DOUBLE_EQ(again[4].Amount, 100.0);
}

TEST_F(PeriodDetail, CopyAmountGrowsByTheYearlyIncreaseSpreadOverThePayments)
{
    auto rows = FutureRows();
    TfrmFVCFDetail d;
    d.Setup(&rows, 1, false, 12);
    d.ApplyAmountCopy(2, 5, 12, 200);
    d.btnCloseClick();
    // Hand: 12 % / 12 = 1 % a period: A, 1.01 A, 1.0201 A, 1.030301 A.
    EXPECT_DOUBLE_EQ(rows[2].Amount, 200.0);
    EXPECT_NEAR(rows[3].Amount, 202.0, 1e-9);
    EXPECT_NEAR(rows[4].Amount, 204.02, 1e-9);
    EXPECT_NEAR(rows[5].Amount, 206.0602, 1e-9);
    EXPECT_DOUBLE_EQ(rows[6].Amount, 100.0);
}

struct RangeCase {
    const char* name;
    int from, to;
    bool error; // 514 shown in the error box
};

class SeriesCopyRange : public PeriodDetail, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SeriesCopyRange, OutsideThePeriodsNothingIsCopied)
{
    auto rows = SeriesRows();
    const auto before = rows;
    TfrmPVCFDetail d;
    d.Setup(&rows, 4, false, 12);
    d.ApplyAmountCopy(GetParam().from, GetParam().to, 0, 999);
    d.btnCloseClick();
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_DOUBLE_EQ(rows[k].Amount, before[k].Amount) << k;
    ASSERT_EQ(boxes_.Messages().size(), GetParam().error ? 1u : 0u);
    if (GetParam().error) {
        EXPECT_TRUE(boxes_.Messages()[0].Text.startsWith("Period number is either beyond"));
    }
}

INSTANTIATE_TEST_SUITE_P(PV, SeriesCopyRange,
                         ::testing::Values(RangeCase{"FromTheOpeningPeriod", 0, 5, true},
                                           RangeCase{"ToPastTheLast", 3, 13, true},
                                           RangeCase{"FromAfterTo", 8, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeriodDetail, FutureValueRateCopyAndItsRangeError)
{
    auto rows = FutureRows();
    TfrmFVCFDetail d;
    d.Setup(&rows, 10, false, 12);
    d.ApplyRateCopy(10, 30, 8);
    EXPECT_FLOAT_EQ(d.Buffer().Rec.oedRate, 8.0f);
    d.ApplyRateCopy(0, 30, 3); // refused with 514, nothing copied
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    d.btnCloseClick();
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_DOUBLE_EQ(rows[k].Rate, k >= 10 ? 8.0 : 12.0) << k;
}

TEST_F(PeriodDetail, AnnuityRefusesCopiesOutsideItsRangeWithAMessage)
{
    auto rows = AnnuityRows(); // 10,000 at 1,000 a month: periods 0..10
    const int last = static_cast<int>(rows.size()) - 1;
    TfrmAnnuityCFDetail d;
    d.Setup(&rows, 0, false, 12);
    EXPECT_EQ(d.Buffer().RateCopySeed(), 0);  // Copy Rate starts at the current period
    d.ApplyRateCopy(0, last, 4);              // from period 0: refused
    d.ApplyAmountCopy(last, last, 0, -500);   // From must stay below To
    ASSERT_EQ(boxes_.Messages().size(), 2u);
    EXPECT_EQ(boxes_.Messages()[0].Text, " 'Copy From' and/or 'Copy To' are not within the range.");
    d.ApplyRateCopy(1, last, 4);
    d.btnCloseClick();
    EXPECT_DOUBLE_EQ(rows[0].Rate, 6.0);
    EXPECT_DOUBLE_EQ(rows[1].Rate, 4.0);
    EXPECT_DOUBLE_EQ(rows[last].Withdrawal, AnnuityRows()[static_cast<size_t>(last)].Withdrawal);
}

TEST_F(PeriodDetail, OkWritesBackWhatEachCalculatorTakes)
{
    auto rows = SeriesRows();
    TfrmPVCFDetail pv;
    pv.Setup(&rows, 3, true, 12);
    pv.Buffer().Rec.oedAmt = 321;
    pv.Buffer().Rec.oedDate = Date(20, 4, 2004);
    pv.Buffer().Rec.oedRunningAmt = -1; // shown, never taken back
    pv.Buffer().StoreRow();
    pv.Buffer().CommitRows();
    EXPECT_DOUBLE_EQ(rows[3].Amount, 321.0);
    EXPECT_EQ(rows[3].Date, Date(20, 4, 2004));
    EXPECT_DOUBLE_EQ(rows[3].RunningAmount, 300.0); // periods 1 to 3

    auto future = FutureRows();
    TfrmFVCFDetail fv;
    fv.Setup(&future, 7, false, 12);
    auto* amount = fv.findChild<TEntryField*>("oedAmt");
    auto* rate = fv.findChild<TEntryField*>("oedRate");
    amount->setText("450");
    amount->setModified(true);
    rate->setText("9.5");
    rate->setModified(true);
    fv.btnNextClick(); // stored into the working row on the way
    fv.btnCloseClick();
    EXPECT_DOUBLE_EQ(future[7].Amount, 450.0);
    EXPECT_DOUBLE_EQ(future[7].Rate, 9.5);
    EXPECT_DOUBLE_EQ(future[8].Rate, 12.0);
}

TEST_F(PeriodDetail, EditThenNextThenCancelLeavesTheRowsAsTheyWere)
{
    auto rows = SeriesRows();
    const auto before = rows;
    int index = 4;
    QTimer::singleShot(0, testsupport::TestScope(), [&] {
        auto* d = qobject_cast<TfrmPVCFDetail*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Period Detail");
        auto* amount = d->findChild<TEntryField*>("oedAmt");
        amount->setText("999");
        amount->setModified(true);
        d->btnNext->click();
        d->ApplyAmountCopy(6, 12, 0, 5);
        d->btnCancel->click();
    });
    EXPECT_FALSE(EditPVPeriod(rows, index, 12, false));
    EXPECT_EQ(rows, before);
}

// ---- the keyboard and the dates ----------------------------------------------------

enum class Kind { Series, Annuity, Future };

std::string KindName(Kind k)
{
    switch (k) {
    case Kind::Series: return "Series";
    case Kind::Annuity: return "Annuity";
    case Kind::Future: return "Future";
    }
    return "";
}

// What period 3 of the rows holds after the dialog, and how it closed.
struct Left {
    bool ok = false;
    double amount = 0;
    double rate = 0; // 0 for the series, which has no rates
    TStDate date = BadDate;
};

// Once the dialog is up with the focus in it, drive acts on it as a user
// would.
void WhenOpen(const std::function<void(TPeriodDetailForm*)>& drive)
{
    wintest::WhenDialogOpen([drive](QDialog* d) {
        auto* form = qobject_cast<TPeriodDetailForm*>(d);
        ASSERT_NE(form, nullptr) << d->windowTitle().toStdString();
        drive(form);
    });
}

class PeriodDetailUse : public PeriodDetail {
protected:
    // Runs the calculator's Period Detail from the window's entry point on
    // period 3 (04/15/2004, between 03/15/2004 and 05/15/2004 in all three)
    // with dates editable.
    Left Run(Kind kind, const std::function<void(TPeriodDetailForm*)>& drive)
    {
        WhenOpen(drive);
        int index = 3;
        switch (kind) {
        case Kind::Series: {
            auto rows = SeriesRows();
            const bool ok = EditPVPeriod(rows, index, 12, true);
            return {ok, rows[3].Amount, 0, rows[3].Date};
        }
        case Kind::Annuity: {
            auto rows = AnnuityRows();
            const bool ok = EditAnnuityPeriod(rows, index, 12, true);
            return {ok, rows[3].Withdrawal, rows[3].Rate, rows[3].Date};
        }
        case Kind::Future: {
            auto rows = FutureRows();
            const bool ok = EditFVPeriod(rows, index, 12, true);
            return {ok, rows[3].Amount, rows[3].Rate, rows[3].Date};
        }
        }
        return {};
    }
    // Focuses a field of the dialog, clears it and types into it, key by key.
    static TEntryField* TypeInto(TPeriodDetailForm* d, const char* field, const char* text)
    {
        auto* f = d->findChild<TEntryField*>(field);
        EXPECT_NE(f, nullptr) << field;
        if (!f)
            return nullptr;
        f->setFocus(Qt::TabFocusReason);
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
        return f;
    }
};

// Enter presses OK wherever the user typed, as in every dialog of the
// program; Esc cancels. Before, OK was no default button and Enter did
// nothing.
struct KeyCase {
    const char* name;
    Kind kind;
    const char* field;
    const char* typed;
    int key;
    Qt::KeyboardModifiers modifiers;
    Left expected; // period 3 as the dialog leaves it
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PeriodDetailKeys : public PeriodDetailUse, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PeriodDetailKeys, EnterTakesWhatWasTypedEscForgetsIt)
{
    const KeyCase& c = GetParam();
    const Left left = Run(c.kind, [&c](TPeriodDetailForm* d) {
        if (TEntryField* f = TypeInto(d, c.field, c.typed))
            QTest::keyClick(f, static_cast<Qt::Key>(c.key), c.modifiers);
    });
    EXPECT_EQ(left.ok, c.expected.ok);
    EXPECT_DOUBLE_EQ(left.amount, c.expected.amount);
    EXPECT_DOUBLE_EQ(left.rate, c.expected.rate);
    EXPECT_EQ(left.date, c.expected.date);
    EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
}

const TStDate kApril15 = DMYtoStDate(15, 4, 2004, 0);
const TStDate kApril20 = DMYtoStDate(20, 4, 2004, 0);

// Period 3 as built: the series 100 a month; the annuity's withdrawal of
// 1,000 at 6 %; the future value's deposit of 100 at 12 %.
INSTANTIATE_TEST_SUITE_P(
    ThreeSchedules, PeriodDetailKeys,
    ::testing::Values(
        KeyCase{"SeriesAmountReturn", Kind::Series, "oedAmt", "250", Qt::Key_Return, {}, {true, 250, 0, kApril15}},
        KeyCase{"SeriesAmountKeypadEnter", Kind::Series, "oedAmt", "250", Qt::Key_Enter, Qt::KeypadModifier,
                {true, 250, 0, kApril15}},
        KeyCase{"SeriesAmountEscape", Kind::Series, "oedAmt", "250", Qt::Key_Escape, {}, {false, 100, 0, kApril15}},
        KeyCase{"SeriesDateReturn", Kind::Series, "oedDate", "04/20/2004", Qt::Key_Return, {},
                {true, 100, 0, kApril20}},
        KeyCase{"AnnuityWithdrawalReturn", Kind::Annuity, "oedAmt", "-750", Qt::Key_Return, {},
                {true, -750, 6, kApril15}},
        KeyCase{"AnnuityRateReturn", Kind::Annuity, "oedRate", "4.5", Qt::Key_Return, {}, {true, -1000, 4.5, kApril15}},
        KeyCase{"AnnuityRateEscape", Kind::Annuity, "oedRate", "4.5", Qt::Key_Escape, {}, {false, -1000, 6, kApril15}},
        KeyCase{"FutureAmountReturn", Kind::Future, "oedAmt", "450", Qt::Key_Return, {}, {true, 450, 12, kApril15}},
        KeyCase{"FutureRateKeypadEnter", Kind::Future, "oedRate", "9.5", Qt::Key_Enter, Qt::KeypadModifier,
                {true, 100, 9.5, kApril15}},
        KeyCase{"FutureDateEscape", Kind::Future, "oedDate", "04/20/2004", Qt::Key_Escape, {},
                {false, 100, 12, kApril15}}),
    [](const auto& info) { return std::string(info.param.name); });

// A period's date lies after the period before and before the period after:
// the schedule counts the days between them and numbers its years in date
// order (a date before the start gave negative interest and year tabs out of
// order). A date that does not fit is refused where the user looks, with the
// message the amortization's Period Detail gives, whether OK (by Enter),
// Next or Prior would take it; the dialog stays on the period with the date
// typed, and the rows never get it. One that fits is taken.
struct DateCase {
    const char* name;
    const char* typed;
    bool fits;
};
enum class Move { Enter, Next, Prior };

class PeriodDates : public PeriodDetailUse,
                    public ::testing::WithParamInterface<std::tuple<Kind, DateCase, Move>> {};

TEST_P(PeriodDates, FitBetweenTheNeighboursOrAreRefused)
{
    const auto& [kind, c, move] = GetParam();
    bool stayed = false, open = false, focused = false;
    QString shown;
    const Left left = Run(kind, [&](TPeriodDetailForm* d) {
        auto* period = d->findChild<TEntryField*>("oedPmtNo");
        const QString before = period->text();
        TEntryField* date = TypeInto(d, "oedDate", c.typed);
        ASSERT_NE(date, nullptr);
        switch (move) {
        case Move::Enter: QTest::keyClick(date, Qt::Key_Return); break;
        case Move::Next: d->btnNext->click(); break;
        case Move::Prior: d->btnPrior->click(); break;
        }
        open = d->isVisible();
        stayed = period->text() == before;
        shown = date->text();
        focused = date->hasFocus();
        // Still open: OK by Enter ends it, or Esc after a refusal.
        if (open)
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, c.fits ? Qt::Key_Return : Qt::Key_Escape);
    });
    if (c.fits) {
        EXPECT_TRUE(boxes_.Messages().empty()) << boxes_.Messages()[0].Text.toStdString();
        EXPECT_EQ(open, move != Move::Enter);
        EXPECT_EQ(stayed, move == Move::Enter);
        EXPECT_TRUE(left.ok);
        int month = 0, day = 0, year = 0;
        ASSERT_EQ(std::sscanf(c.typed, "%d/%d/%d", &month, &day, &year), 3);
        EXPECT_EQ(left.date, DMYtoStDate(day, month, year, 0));
        return;
    }
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(), TPeriodDetailForm::kDateRefused);
    EXPECT_TRUE(open);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(shown, c.typed);
    EXPECT_TRUE(focused);
    EXPECT_FALSE(left.ok);
    EXPECT_EQ(left.date, kApril15);
}

std::string PeriodDatesName(const ::testing::TestParamInfo<std::tuple<Kind, DateCase, Move>>& info)
{
    static const char* const moves[] = {"Enter", "Next", "Prior"};
    return KindName(std::get<0>(info.param)) + std::get<1>(info.param).name +
           moves[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    ThreeSchedules, PeriodDates,
    ::testing::Combine(::testing::Values(Kind::Series, Kind::Annuity, Kind::Future),
                       ::testing::Values(DateCase{"BeforeTheStart", "01/01/2004", false},
                                         DateCase{"OnThePeriodBefore", "03/15/2004", false},
                                         DateCase{"OnThePeriodAfter", "05/15/2004", false},
                                         DateCase{"PastThePeriodAfter", "06/01/2004", false},
                                         DateCase{"Blank", "", false},
                                         DateCase{"DayAfterThePeriodBefore", "03/16/2004", true},
                                         DateCase{"BetweenItsNeighbours", "04/20/2004", true},
                                         DateCase{"DayBeforeThePeriodAfter", "05/14/2004", true}),
                       ::testing::Values(Move::Enter, Move::Next, Move::Prior)),
    &PeriodDatesName);

// The opening period stands on the series' starting date, an input of the
// window: its date takes no typing, also where the other periods' dates do.
TEST_F(PeriodDetailUse, OpeningPeriodDateTakesNoTyping)
{
    auto rows = FutureRows();
    TfrmFVCFDetail d;
    d.Setup(&rows, 0, true, 12);
    auto* date = d.findChild<TEntryField*>("oedDate");
    EXPECT_TRUE(date->isReadOnly());
    d.btnNextClick();
    EXPECT_FALSE(date->isReadOnly());
    d.btnPriorClick();
    EXPECT_TRUE(date->isReadOnly());

    TfrmFVCFDetail fixed;
    fixed.Setup(&rows, 5, false, 12);
    EXPECT_TRUE(fixed.findChild<TEntryField*>("oedDate")->isReadOnly());
}

} // namespace
} // namespace kelro
