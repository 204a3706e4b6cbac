// The period details dialog: stepping through the lines, the date that
// must lie between its neighbours, copies over a range, and what OK and
// Cancel leave in the schedule, also after the schedule is recalculated.
#include <QCheckBox>
#include <QPushButton>
#include <cmath>

#include "amortization/amort_trans_detail_form.h"
#include "platform/entry_fields.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

class AmortPeriodDetails : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        // 10,000.00 at 6 % over 36 months: payments of 304.22 (Calc
        // PMT(0.005;36;-10000) = 304.2193745), due on the 1st of each month.
        Loan(b_, 10000, 6.0f, 36);
        ASSERT_EQ(b_.Lines.size(), 37u);
    }
    TbufFlexAmort b_;
};

TEST_F(AmortPeriodDetails, NoLinesAreScheduleErrors)
{
    TbufAmortCFDetail d;
    EXPECT_EQ(CodeOf([&] { d.Load(nullptr, 0); }), 220);
    TFlexAmortRows none;
    EXPECT_EQ(CodeOf([&] { d.Load(&none, 0); }), 219);
}

TEST_F(AmortPeriodDetails, PriorAndNextStopAtTheEnds)
{
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 0, 12, false);
    f.show();
    EXPECT_FALSE(f.btnPrior->isEnabled());
    EXPECT_TRUE(f.btnNext->isEnabled());
    f.btnNextClick();
    EXPECT_EQ(f.Buffer().Current, 1);
    EXPECT_TRUE(f.btnPrior->isEnabled());
    f.reject();

    TfrmAmortDetail last;
    last.Setup(&b_.Lines, 36, 12, false);
    last.show();
    EXPECT_FALSE(last.btnNext->isEnabled());
    last.reject();
}

TEST_F(AmortPeriodDetails, MovingByYearFindsTheLineAYearAwayOrStays)
{
    TbufAmortCFDetail d;
    d.Load(&b_.Lines, 5); // 1 June 2024
    d.MoveNext(true);
    EXPECT_EQ(d.Current, 17); // 1 June 2025
    d.MovePrior(true);
    EXPECT_EQ(d.Current, 5);
    // Less than a year after the first line: nothing a year back.
    d.MovePrior(true);
    EXPECT_EQ(d.Current, 5);
}

struct DateCase {
    const char* name;
    TStDate date;
    bool fits;
};

class AmortPeriodDate : public AmortPeriodDetails, public ::testing::WithParamInterface<DateCase> {};

// Line 5 is due on 1 June 2024, between 1 May (line 4) and 1 July (line 6).
TEST_P(AmortPeriodDate, TheDateMustLieBetweenItsNeighbours)
{
    TbufAmortCFDetail d;
    d.Load(&b_.Lines, 5);
    EXPECT_EQ(d.DateFits(GetParam().date), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(Amort, AmortPeriodDate,
                         ::testing::Values(DateCase{"Between", D(10, 6, 2024), true},
                                           DateCase{"DayAfterTheLineBefore", D(2, 5, 2024), true},
                                           DateCase{"OnTheLineBefore", D(1, 5, 2024), false},
                                           DateCase{"BeforeTheLineBefore", D(20, 4, 2024), false},
                                           DateCase{"OnTheLineAfter", D(1, 7, 2024), false},
                                           DateCase{"AfterTheLineAfter", D(5, 7, 2024), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortPeriodDetails, TheFirstAndLastLinesHaveOneNeighbour)
{
    TbufAmortCFDetail d;
    d.Load(&b_.Lines, 0);
    EXPECT_TRUE(d.DateFits(D(1, 1, 2000)));
    EXPECT_FALSE(d.DateFits(D(1, 2, 2024)));
    d.Load(&b_.Lines, 36);
    EXPECT_TRUE(d.DateFits(D(1, 1, 2040)));
    EXPECT_FALSE(d.DateFits(D(1, 12, 2026)));
}

TEST_F(AmortPeriodDetails, LeavingTheDateOutOfOrderIsRefusedWithTheMessage)
{
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, true);
    f.show();
    TEntryField* date = f.Field("oedDate");
    ASSERT_TRUE(date->isEnabled());
    date->SetDateValue(D(15, 7, 2024));
    EXPECT_FALSE(f.oedDateExit());
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(), TfrmAmortDetail::kDateRefused);
    f.btnOKClick(); // refused the same way: the lines keep their date
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(b_.Lines[5].TransDate, D(1, 6, 2024));
    date->SetDateValue(D(10, 6, 2024));
    f.btnOKClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(b_.Lines[5].TransDate, D(10, 6, 2024));
}

TEST_F(AmortPeriodDetails, TheDateIsReadOnlyUnlessTheBasisCountsDays)
{
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, false);
    EXPECT_FALSE(f.Field("oedDate")->isEnabled());
    EXPECT_TRUE(f.oedDateExit());
}

TEST_F(AmortPeriodDetails, APaymentCopyGrowsAPercentAMonthAtTwelvePercentAYear)
{
    TbufAmortCFDetail d;
    d.Load(&b_.Lines, 5);
    ASSERT_TRUE(d.CopyPayments(5, 7, 12, 100));
    // Factor 1 + 12 / 12 / 100 = 1.01: 100, 101, 101 x 1.01 = 102.01.
    EXPECT_EQ(d.WorkLines[5].Pmt, 100);
    EXPECT_EQ(d.WorkLines[6].Pmt, 101);
    EXPECT_NEAR(d.WorkLines[7].Pmt, 102.01, 1e-9);
    for (size_t k : {5u, 6u, 7u})
        EXPECT_FALSE(d.WorkLines[k].CalcPmt) << k;
    EXPECT_NEAR(d.WorkLines[8].Pmt, 304.22, 1e-9);
    EXPECT_TRUE(d.WorkLines[8].CalcPmt);
    // The shown line follows.
    EXPECT_EQ(d.Rec.oedPayment, 100);
    EXPECT_FALSE(d.Rec.cbxCalcPmt);
}

struct RangeCase {
    const char* name;
    int32_t from, to;
};

class AmortPeriodRange : public AmortPeriodDetails, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AmortPeriodRange, CopiesOutsideTheRangeAreRefusedAndChangeNothing)
{
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, false);
    const TFlexAmortRows before = f.Buffer().WorkLines;
    f.ApplyCopy(TfrmAmortDetail::CopyKind::Payment, GetParam().from, GetParam().to, 0, 500);
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_EQ(boxes_.Messages()[0].Text.toStdString(), TfrmAmortDetail::kRangeRefused);
    EXPECT_EQ(f.Buffer().WorkLines, before);
}

INSTANTIATE_TEST_SUITE_P(Amort, AmortPeriodRange,
                         ::testing::Values(RangeCase{"OnePeriod", 6, 6}, RangeCase{"FromTheLastLine", 36, 36},
                                           RangeCase{"FromTheOrigination", 0, 5}, RangeCase{"PastTheEnd", 5, 37},
                                           RangeCase{"Backwards", 9, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortPeriodDetails, ARateCopyLeavesAnAccrualRateOfItsOwnAlone)
{
    b_.Lines[8].AccrualRt = 6.5;
    TbufAmortCFDetail d;
    d.Load(&b_.Lines, 5);
    ASSERT_TRUE(d.CopyRates(7, 9, 7.0));
    EXPECT_EQ(d.WorkLines[7].Rate, 7.0);
    EXPECT_EQ(d.WorkLines[7].AccrualRt, 7.0);
    EXPECT_EQ(d.WorkLines[8].Rate, 7.0);
    EXPECT_EQ(d.WorkLines[8].AccrualRt, 6.5);
    EXPECT_EQ(d.WorkLines[6].Rate, 6.0);
}

TEST_F(AmortPeriodDetails, TheAccrualRateBoxFollowsTheShownLine)
{
    b_.Lines[6].AccrualRt = 6.5;
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, false);
    f.show();
    EXPECT_TRUE(f.cbxAccruedEqualRate->isChecked());
    EXPECT_FALSE(f.Field("oedAccruedRate")->isEnabled());
    f.btnNextClick();
    EXPECT_FALSE(f.cbxAccruedEqualRate->isChecked());
    EXPECT_TRUE(f.Field("oedAccruedRate")->isEnabled());
    f.cbxAccruedEqualRate->click();
    EXPECT_EQ(f.Field("oedAccruedRate")->text(), f.Field("oedRate")->text());
    f.reject();
}

// A value typed but not yet stored is kept when a copy refreshes the form.
TEST_F(AmortPeriodDetails, ACopyKeepsWhatWasTypedInTheOtherFields)
{
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, false);
    f.show();
    f.Field("oedExtraPmt")->SetValue(250);
    f.ApplyCopy(TfrmAmortDetail::CopyKind::Payment, 5, 8, 0, 400);
    EXPECT_EQ(f.Field("oedExtraPmt")->Value(), 250);
    EXPECT_EQ(f.Field("oedPayment")->Value(), 400);
    f.btnOKClick();
    EXPECT_EQ(b_.Lines[5].ExtraPmt, 250);
    EXPECT_EQ(b_.Lines[8].Pmt, 400);
}

TEST_F(AmortPeriodDetails, CancelAfterMovesAndCopiesLeavesTheLines)
{
    const TFlexAmortRows before = b_.Lines;
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, false);
    f.show();
    f.Field("oedExtraPmt")->SetValue(250);
    f.btnNextClick();
    f.ApplyCopy(TfrmAmortDetail::CopyKind::Payment, 6, 10, 0, 400);
    f.reject();
    EXPECT_EQ(b_.Lines, before);
}

// A payment typed for one period, then the whole schedule recalculated
// as the window's ReCalc does: the period keeps the user's payment and
// the balances follow it.
TEST_F(AmortPeriodDetails, AnEditedPaymentSurvivesARecalculation)
{
    TfrmAmortDetail f;
    f.Setup(&b_.Lines, 5, 12, false);
    f.show();
    ASSERT_TRUE(f.cbxCalcPmt->isChecked());
    EXPECT_FALSE(f.Field("oedPayment")->isEnabled());
    f.cbxCalcPmt->click(); // the payment becomes the user's to type
    ASSERT_TRUE(f.Field("oedPayment")->isEnabled());
    f.Field("oedPayment")->SetValue(1000);
    f.btnOKClick();
    ASSERT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(b_.Lines[5].Pmt, 1000);

    b_.Recalculate();
    ASSERT_GE(b_.Lines.size(), 6u);
    EXPECT_EQ(b_.Lines[5].Pmt, 1000);
    EXPECT_FALSE(b_.Lines[5].CalcPmt);
    // Hand: interest = balance after line 4 x 0.5 %, to the cent; the
    // rest of the 1,000.00 repays principal.
    const double before = b_.Lines[4].PrinBal;
    const double interest = std::round(before * 0.005 * 100) / 100;
    EXPECT_NEAR(b_.Lines[5].Interest, interest, 0.005);
    EXPECT_NEAR(b_.Lines[5].PrinBal, before - (1000 - interest), 0.005);
    // The other periods are still solved, and the loan is paid off sooner:
    // the extra 695.78 shortens it.
    EXPECT_TRUE(b_.Lines[6].CalcPmt);
    EXPECT_LT(b_.Lines.back().TransNo, 36);
}

} // namespace
} // namespace kelro::amort_dialogs_test
