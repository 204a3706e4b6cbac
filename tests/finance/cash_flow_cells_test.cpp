// The cells behind the cash-flow grid: two periods a row, numbered and dated
// from the initial date, amounts kept or zeroed as the count, the date or
// the frequency change.
#include <gtest/gtest.h>

#include "finance/cash_flow_cells.h"

namespace kelro {
namespace {

// One period is ten days.
TStDate TenDays(TStDate d) { return d + 10; }

void Type(TCashFlowCells& cells, int periods, double first)
{
    for (int k = 1; k <= periods; ++k)
        cells.Period(k)->Amount = first + k - 1;
}

TEST(CashFlowCells, FivePeriodsFillTwoRowsAndALeftHalf)
{
    EXPECT_EQ(TCashFlowCells::RowLimitFor(5), 4);
    EXPECT_EQ(TCashFlowCells::RowLimitFor(6), 4);
    EXPECT_EQ(TCashFlowCells::RowLimitFor(0), 1);
    TCashFlowCells cells;
    cells.Build(3, 5, 1000, TenDays);
    EXPECT_EQ(cells.At(3, 0)->PeriodNumber, 5);
    EXPECT_EQ(cells.At(3, 0)->Date, 1050);
    EXPECT_EQ(cells.At(1, 1)->PeriodNumber, 2);
    EXPECT_EQ(cells.At(3, 1)->PeriodNumber, 0); // the half row after an odd count
    EXPECT_EQ(cells.At(4, 0), nullptr);
    EXPECT_EQ(cells.Flows(5).size(), 5u);
}

TEST(CashFlowCells, GrowingKeepsTypedAmountsAndZeroesTheNewPeriods)
{
    TCashFlowCells cells;
    cells.Build(5, 10, 1000, TenDays);
    Type(cells, 10, 100);
    cells.Resize(6, 12, 10, 1000, TenDays);
    auto flows = cells.Flows(12);
    ASSERT_EQ(flows.size(), 12u);
    EXPECT_EQ(flows[9].Amount, 109);
    EXPECT_EQ(flows[10].Amount, 0);
    EXPECT_EQ(flows[11].Amount, 0);
    EXPECT_EQ(flows[11].Date, 1120);
    // Back to 10: periods 11 and 12 go; to 12 again: they come back empty.
    cells.Period(11)->Amount = 55;
    cells.Resize(5, 10, 12, 1000, TenDays);
    EXPECT_EQ(cells.Flows(12).size(), 10u);
    cells.Resize(6, 12, 10, 1000, TenDays);
    flows = cells.Flows(12);
    EXPECT_EQ(flows[10].Amount, 0);
    EXPECT_EQ(flows[9].Amount, 109);
}

TEST(CashFlowCells, AnOddCountGrowingByOneZeroesTheHiddenHalf)
{
    // 6 periods typed, down to 5 (the sixth cell stays in the last row),
    // up to 6 again: the sixth period starts from 0.
    TCashFlowCells cells;
    cells.Build(3, 6, 1000, TenDays);
    Type(cells, 6, 1);
    cells.Resize(3, 5, 6, 1000, TenDays);
    cells.Resize(3, 6, 5, 1000, TenDays);
    EXPECT_EQ(cells.Period(6)->Amount, 0);
    EXPECT_EQ(cells.Period(5)->Amount, 5);
}

TEST(CashFlowCells, ANewInitialDateRedatesEveryPeriodAndKeepsTheAmounts)
{
    TCashFlowCells cells;
    cells.Build(2, 4, 1000, TenDays);
    Type(cells, 4, 7);
    cells.Resize(2, 4, 4, 1031, TenDays);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(cells.Period(k)->Date, 1031 + 10 * k);
        EXPECT_EQ(cells.Period(k)->Amount, 6 + k);
    }
}

TEST(CashFlowCells, ShrinkingKeepsDatesTypedByHand)
{
    TCashFlowCells cells;
    cells.Build(3, 6, 1000, TenDays);
    cells.Period(2)->Date = 1234;
    cells.Resize(2, 4, 6, 1000, TenDays);
    EXPECT_EQ(cells.Period(2)->Date, 1234);
}

TEST(CashFlowCells, ClearZeroesAmountsOnly)
{
    TCashFlowCells cells;
    cells.Build(2, 3, 1000, TenDays);
    Type(cells, 3, 5);
    cells.ClearAmounts();
    EXPECT_EQ(cells.Period(3)->Amount, 0);
    EXPECT_EQ(cells.Period(3)->PeriodNumber, 3);
    EXPECT_EQ(cells.Period(3)->Date, 1030);
}

} // namespace
} // namespace kelro
