// The adjustments dialog: which lines its table lists, copies over a range
// with a yearly increase, the date-order check, and what OK and Cancel
// write into the schedule lines.
#include <QPushButton>
#include <cmath>
#include <map>

#include "amortization/amort_adjust_form.h"
#include "platform/table_grid.h"
#include "tests/amortization/amort_dialogs/amort_dialog_support.h"

namespace kelro::amort_dialogs_test {
namespace {

class AmortAdjust : public AmortDialogs {
protected:
    void SetUp() override
    {
        AmortDialogs::SetUp();
        // 10,000.00 at 6 % over 36 months: the origination line and 36
        // payments of 304.22 (Calc PMT(0.005;36;-10000) = 304.2193745).
        Loan(b_, 10000, 6.0f, 36);
        ASSERT_EQ(b_.Lines.size(), 37u);
        ASSERT_NEAR(b_.Lines[1].Pmt, 304.22, 1e-9);
    }

    std::vector<int32_t> Listed(const TbufAmortAdjust& a) const
    {
        std::vector<int32_t> periods;
        for (const auto& row : a.Cells)
            for (const TAmortCashFlowRecEx& c : row)
                periods.push_back(c.PaymentNumber);
        return periods;
    }

    TbufFlexAmort b_;
};

struct ListingCase {
    const char* name;
    int32_t selected;
    bool byPeriod;
    std::vector<int32_t> cells; // -1: an empty cell
};

class AmortAdjustListing : public AmortAdjust, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(AmortAdjustListing, ListsTheLinesAWholeYearFromTheSelectedOne)
{
    const ListingCase& c = GetParam();
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindPayment, 12, c.selected, c.byPeriod);
    const std::vector<int32_t> listed = Listed(a);
    if (c.byPeriod) {
        ASSERT_EQ(listed.size(), 39u); // 13 rows of three, the last two cells empty
        EXPECT_EQ(listed[36], 36);
        EXPECT_EQ(listed[37], -1);
        return;
    }
    EXPECT_EQ(listed, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Amort, AmortAdjustListing,
    ::testing::Values(
        // Two rows: 0, 12, 24 and 36 with two empty cells.
        ListingCase{"YearlyFromAWholeYear", 24, false, {0, 12, 24, 36, -1, -1}},
        ListingCase{"YearlyFromTheFifthPayment", 17, false, {5, 17, 29}},
        ListingCase{"EveryPeriod", 7, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortAdjust, NoLinesAreScheduleErrors)
{
    TbufAmortAdjust a;
    EXPECT_EQ(CodeOf([&] { a.Setup(nullptr, 0, 12, 0, true); }), 229);
    TFlexAmortRows none;
    EXPECT_EQ(CodeOf([&] { a.Setup(&none, 0, 12, 0, true); }), 225);
}

TEST_F(AmortAdjust, AYearlyPaymentCarriesToTheNextYearlyCell)
{
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindPayment, 12, 12, false);
    a.Cell(0, 1).Value = 350; // the cell of line 12
    a.WriteBack();
    for (size_t k = 1; k < 12; ++k)
        EXPECT_NEAR(b_.Lines[k].Pmt, 304.22, 1e-9) << k;
    for (size_t k = 12; k < 24; ++k) {
        EXPECT_EQ(b_.Lines[k].Pmt, 350) << k;
        EXPECT_FALSE(b_.Lines[k].CalcPmt) << k;
    }
    // The cell of line 24 kept its value: the carry stops there.
    EXPECT_NEAR(b_.Lines[24].Pmt, 304.22, 1e-9);
    EXPECT_TRUE(b_.Lines[24].CalcPmt);
}

TEST_F(AmortAdjust, TheLastYearlyCellReachesThePeriodsAfterIt)
{
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindPayment, 12, 5, false); // cells 5, 17, 29
    a.Cell(0, 2).Value = 400;
    a.WriteBack();
    EXPECT_NEAR(b_.Lines[28].Pmt, 304.22, 1e-9);
    for (size_t k = 29; k <= 36; ++k)
        EXPECT_EQ(b_.Lines[k].Pmt, 400) << k;
    // Nothing is carried backwards.
    EXPECT_NEAR(b_.Lines[4].Pmt, 304.22, 1e-9);
}

TEST_F(AmortAdjust, AYearlyExtraPaymentStaysInItsPeriod)
{
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindExtraPayment, 12, 12, false);
    a.Cell(0, 1).Value = 1000;
    a.WriteBack();
    EXPECT_EQ(b_.Lines[12].ExtraPmt, 1000);
    EXPECT_EQ(b_.Lines[13].ExtraPmt, 0);
    EXPECT_EQ(b_.Lines[23].ExtraPmt, 0);
    EXPECT_NEAR(b_.Lines[12].Pmt, 304.22, 1e-9);
}

TEST_F(AmortAdjust, ARateChangeTakesTheAccrualRateAlong)
{
    b_.Lines[20].AccrualRt = 6.5; // an accrual rate of its own
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindRate, 12, 12, false);
    a.Cell(0, 1).Value = 7.25;
    a.WriteBack();
    EXPECT_EQ(b_.Lines[12].Rate, 7.25);
    EXPECT_EQ(b_.Lines[12].AccrualRt, 7.25);
    EXPECT_EQ(b_.Lines[19].AccrualRt, 7.25);
    EXPECT_EQ(b_.Lines[20].Rate, 7.25);
    EXPECT_EQ(b_.Lines[20].AccrualRt, 6.5);
    EXPECT_EQ(b_.Lines[24].Rate, 6.0);

    // The schedule then charges 7.25 % from line 12 on: the interest of
    // line 13 is its balance at 7.25 / 12 % (hand: balance x 0.0725 / 12,
    // to the cent).
    b_.Recalculate();
    EXPECT_NEAR(b_.Lines[13].Interest, std::round(b_.Lines[12].PrinBal * 0.0725 / 12 * 100) / 100, 0.005);
}

struct CopyCase {
    const char* name;
    bool byPeriod;
    int32_t selected;
    int32_t from, to;
    double increase, amount;
    std::vector<std::pair<int32_t, double>> expected; // period, value (by hand)
};

class AmortAdjustCopy : public AmortAdjust, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(AmortAdjustCopy, CopiesGrowByTheYearlyIncrease)
{
    const CopyCase& c = GetParam();
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindPayment, 12, c.selected, c.byPeriod);
    ASSERT_TRUE(a.CopyAmounts(c.from, c.to, c.increase, c.amount));
    std::map<int32_t, double> values;
    for (const auto& row : a.Cells)
        for (const TAmortCashFlowRecEx& cell : row)
            values[cell.PaymentNumber] = cell.Value;
    for (const auto& [period, value] : c.expected)
        EXPECT_NEAR(values[period], value, 1e-9) << "period " << period;
}

INSTANTIATE_TEST_SUITE_P(
    Amort, AmortAdjustCopy,
    ::testing::Values(
        // 12 % a year is 1 % a month: 100, 100 x 1.01, 101 x 1.01.
        CopyCase{"MonthlyTable", true, 1, 1, 3, 12, 100, {{1, 100}, {2, 101}, {3, 102.01}, {4, 304.22}}},
        // A year from one yearly cell to the next: 1,000, 1,030, 1,060.90.
        CopyCase{"YearlyTable", false, 1, 1, 36, 3, 1000, {{1, 1000}, {13, 1030}, {25, 1060.90}}},
        CopyCase{"NoIncrease", true, 1, 30, 36, 0, 250, {{29, 304.22}, {30, 250}, {36, 250}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AmortAdjust, CopiesOutsideTheScheduleAreRefused)
{
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindRate, 12, 1, true);
    EXPECT_FALSE(a.CopyRates(0, 10, 8));
    EXPECT_FALSE(a.CopyRates(1, 37, 8));
    EXPECT_FALSE(a.CopyAmounts(-1, 5, 0, 8));
    EXPECT_EQ(a.Cell(0, 1).Value, 6.0);
    EXPECT_TRUE(a.CopyRates(36, 36, 8));
    EXPECT_EQ(a.Cell(12, 0).Value, 8.0);
}

TEST_F(AmortAdjust, ADateBeforeThePeriodAboveIsADateSequenceError)
{
    TbufAmortAdjust a;
    a.Setup(&b_.Lines, TbufAmortAdjust::KindPayment, 12, 1, true);
    EXPECT_EQ(a.DateSequenceError(), "");
    a.Cell(1, 2).Date = D(15, 4, 2024); // line 5, after line 4 of 1 May
    EXPECT_EQ(a.DateSequenceError(),
              "Date sequence error.\r\rPeriod " + b_.Lines[5].PmtNoYr.str() + " has an earlier date than period " +
                  b_.Lines[4].PmtNoYr.str());
    // The yearly table and the rate tables have no dates to check.
    TbufAmortAdjust rates;
    rates.Setup(&b_.Lines, TbufAmortAdjust::KindRate, 12, 1, true);
    rates.Cell(1, 2).Date = D(15, 4, 2024);
    EXPECT_EQ(rates.DateSequenceError(), "");
}

TEST_F(AmortAdjust, OkWritesAndCancelLeavesTheLines)
{
    const TFlexAmortRows before = b_.Lines;
    {
        TfrmAdjustments f;
        f.Prepare(&b_.Lines, TbufAmortAdjust::KindExtraPayment, 12, 1, true);
        EXPECT_EQ(f.windowTitle(), "Adjust Extra Payments");
        EXPECT_EQ(f.tblAdjustments->RowLimit(), 14); // heading and 13 rows
        EXPECT_EQ(f.tblAdjustments->Column(2).Heading, "Extra Pmt");
        f.ApplyAmountCopy(3, 5, 0, 200);
        f.reject();
    }
    EXPECT_EQ(b_.Lines, before);

    TfrmAdjustments f;
    f.Prepare(&b_.Lines, TbufAmortAdjust::KindExtraPayment, 12, 1, true);
    f.ApplyAmountCopy(3, 5, 0, 200);
    f.btnCloseClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(b_.Lines[2].ExtraPmt, 0);
    EXPECT_EQ(b_.Lines[3].ExtraPmt, 200);
    EXPECT_EQ(b_.Lines[5].ExtraPmt, 200);
    EXPECT_EQ(b_.Lines[6].ExtraPmt, 0);
}

TEST_F(AmortAdjust, OkWithDatesOutOfOrderStaysOpen)
{
    TfrmAdjustments f;
    f.Prepare(&b_.Lines, TbufAmortAdjust::KindPayment, 12, 1, true);
    // The periodic payment table starts on the first editable date.
    EXPECT_FALSE(f.tblAdjustments->Column(1).ReadOnly);
    EXPECT_EQ(f.tblAdjustments->ActiveColumn(), 1);
    f.Buffer().Cell(1, 2).Date = D(15, 4, 2024);
    f.btnCloseClick();
    ASSERT_EQ(boxes_.Messages().size(), 1u);
    EXPECT_TRUE(boxes_.Messages()[0].Text.startsWith("Date sequence error."));
    EXPECT_EQ(boxes_.Messages()[0].Icon, MsgIcon::Error);
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(b_.Lines[5].TransDate, D(1, 6, 2024));
}

TEST_F(AmortAdjust, TheCursorSkipsReadOnlyColumnsAndWrapsRound)
{
    TfrmAdjustments f;
    f.Prepare(&b_.Lines, TbufAmortAdjust::KindRate, 12, 1, true);
    f.resize(640, 380);
    f.show();
    TTableGrid* t = f.tblAdjustments;
    t->SetActiveCell(1, 2);
    t->Move(GridCommand::Right); // past Period and Date of the next group
    EXPECT_EQ(t->ActiveColumn(), 5);
    t->SetActiveCell(1, 8);
    t->Move(GridCommand::Right); // on into the next row
    EXPECT_EQ(std::make_pair(t->ActiveRow(), t->ActiveColumn()), std::make_pair(2, 2));
    t->Move(GridCommand::Left);
    EXPECT_EQ(std::make_pair(t->ActiveRow(), t->ActiveColumn()), std::make_pair(1, 8));
    t->SetActiveCell(t->LastRow(), 2);
    t->Move(GridCommand::Down);
    EXPECT_EQ(t->ActiveRow(), 1);
    t->Move(GridCommand::Up);
    EXPECT_EQ(t->ActiveRow(), t->LastRow());
    EXPECT_FALSE(t->Click(2, 1)); // a date of the rate table
    f.reject();
}

} // namespace
} // namespace kelro::amort_dialogs_test
