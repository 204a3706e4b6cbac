// The Period Detail dialogs of the three schedules: walking the periods (by
// one and by a year, with and without going round), the amount and rate
// copies with their range rules, OK writing back only what each calculator
// takes, and Cancel forgetting every edit.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "finance/annuity_buffer.h"
#include "finance/annuity_details_form.h"
#include "finance/fv_buffer.h"
#include "finance/fv_details_form.h"
#include "finance/pv_ser_details_form.h"
#include "finance/pv_series_buffer.h"
#include "platform/message_box.h"
#include "schedule_test_support.h"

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
    QTimer::singleShot(0, [&] {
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

} // namespace
} // namespace kelro
