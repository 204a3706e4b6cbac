// The label grid of the depreciation windows: one column while the rows fit,
// two sharing the rows beyond, filled across before down, with equal gaps.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/depreciation/label_grid.h"

namespace kelro {
namespace {

// The windows' box: 555 x 185 pixels, rows 15 high, labels 25 and 100
// wide in a triple of 225: (185 - 3) / (15 + 3) = 10 rows a column.
constexpr int kWidth = 555, kHeight = 185, kRow = 15, kYear = 25, kAmount = 100, kTotal = 225;

struct SplitCase {
    int count;
    int columns;
    int rows;
};

class LabelGridSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LabelGridSplit, OneColumnWhileTheRowsFitTwoBeyond)
{
    const SplitCase& c = GetParam();
    const TLabelGrid g = LayoutLabelGrid(kWidth, kHeight, c.count, kRow, kYear, kAmount, kTotal);
    EXPECT_EQ(g.Columns, c.columns);
    EXPECT_EQ(g.RowsPerColumn, c.rows);
    EXPECT_EQ(static_cast<int>(g.Triples.size()), c.count);
}

INSTANTIATE_TEST_SUITE_P(Counts, LabelGridSplit,
                         ::testing::Values(SplitCase{0, 1, 0}, SplitCase{1, 1, 1}, SplitCase{10, 1, 10},
                                           SplitCase{11, 2, 6}, SplitCase{12, 2, 6}, SplitCase{29, 2, 15}));

TEST(LabelGrid, OneColumnIsCentredWithItsLabelsSideBySide)
{
    const TLabelGrid g = LayoutLabelGrid(kWidth, kHeight, 10, kRow, kYear, kAmount, kTotal);
    // Gap (555 - 225) / 2 = 165; labels at 165, 165 + 25 + 5, 165 + 25 + 100 + 10.
    const TLabelTriple& first = g.Triples[0];
    EXPECT_EQ(first[0].Left, 165);
    EXPECT_EQ(first[1].Left, 195);
    EXPECT_EQ(first[2].Left, 300);
    EXPECT_EQ(first[0].Width, 25);
    EXPECT_EQ(first[1].Width, 100);
    EXPECT_EQ(first[2].Width, 90);
    EXPECT_EQ(first[0].Top, 3);
    EXPECT_EQ(g.Triples[9][0].Top, 3 + 9 * 18);
    EXPECT_EQ(g.Triples[9][2].Height, 15);
}

TEST(LabelGrid, ElevenRowsFillTwoColumnsAcrossBeforeDown)
{
    const TLabelGrid g = LayoutLabelGrid(kWidth, kHeight, 11, kRow, kYear, kAmount, kTotal);
    // Gap (555 - 450) / 3 = 35: columns at 35 and 35 + 225 + 35 = 295.
    for (size_t i = 0; i < g.Triples.size(); ++i) {
        EXPECT_EQ(g.Triples[i][0].Left, i % 2 == 0 ? 35 : 295) << i;
        EXPECT_EQ(g.Triples[i][0].Top, 3 + static_cast<int>(i / 2) * 18) << i;
    }
    // The last row holds one triple, in the first column: 6 and 5.
    EXPECT_EQ(g.Triples.back()[0].Left, 35);
}

TEST(LabelGrid, TenRowsInABoxOfSixGiveTwoColumnsOfFive)
{
    // (111 - 3) / 18 = 6 rows fit.
    const TLabelGrid g = LayoutLabelGrid(kWidth, 111, 10, kRow, kYear, kAmount, kTotal);
    EXPECT_EQ(g.Columns, 2);
    EXPECT_EQ(g.RowsPerColumn, 5);
}

TEST(LabelGrid, ATripleAsWideAsHalfTheBoxIsRefused)
{
    try {
        LayoutLabelGrid(450, kHeight, 3, kRow, kYear, kAmount, kTotal);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "The TotalWidth is too large. -\r\nThe TotalWidth must be less than 225");
    }
    EXPECT_THROW(LayoutLabelGrid(kWidth, kHeight, 3, kRow, 100, 100, 205), std::invalid_argument);
}

} // namespace
} // namespace kelro
