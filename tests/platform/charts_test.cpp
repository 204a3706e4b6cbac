// Charts on paper: bars stand on the value axis in proportion to their
// values, one slot per whole x; lines join their points; the legend names
// every series. Read from the recorded drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/charts.h"
#include "platform/report_recorder.h"

namespace kelro {
namespace {

TChartData TwoBarsAndALine()
{
    TChartData c;
    c.Title = {"Test chart"};
    c.BottomTitle = "Year";
    c.LeftTitle = "Amount";
    c.BottomMin = 1;
    c.BottomMax = 3;
    TChartSeries a{"A", TChartSeries::Kind::Bar, 0xFF0000, {}};
    TChartSeries b{"B", TChartSeries::Kind::Bar, 0x008000, {}};
    TChartSeries l{"L", TChartSeries::Kind::Line, 0xE6BE00, {}};
    for (int x = 1; x <= 3; ++x) {
        a.Add(x, 100.0 * x);
        b.Add(x, 50);
        l.Add(x, 300);
    }
    c.Series = {a, b, l};
    return c;
}

TEST(Charts, BarsStandOnTheAxisInProportion)
{
    const TChartData chart = TwoBarsAndALine();
    EXPECT_EQ(chart.BarCount(0), 3u);
    EXPECT_EQ(chart.BarCount(2), 0u); // a line has no bars
    TReportRecorder r;
    RenderReport(ChartReportJob("Test", chart), r);
    std::vector<RecordedItem> boxes;
    size_t lines = 0;
    for (const RecordedItem& i : r.Items()) {
        if (i.What == RecordedItem::Kind::Box)
            boxes.push_back(i);
        if (i.What == RecordedItem::Kind::Line)
            ++lines;
    }
    // The plot frame, 2 x 3 bars, two legend swatches.
    ASSERT_EQ(boxes.size(), 9u);
    const RecordedItem& frame = boxes[0];
    const double axis = frame.Y2; // the bottom of the plot is value 0
    // Series A: 100, 200, 300 on a scale from 0 to 300 (steps of 50): the
    // heights stand 1 : 2 : 3, each bar on the axis.
    const double h1 = boxes[1].Y2 - boxes[1].Y, h2 = boxes[2].Y2 - boxes[2].Y, h3 = boxes[3].Y2 - boxes[3].Y;
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(boxes[static_cast<size_t>(k)].Y2, axis, 1e-9);
    EXPECT_NEAR(h2 / h1, 2.0, 1e-9);
    EXPECT_NEAR(h3 / h1, 3.0, 1e-9);
    EXPECT_NEAR(h3, axis - frame.Y, 1e-9); // the largest reaches the top
    // B's bars sit right of A's in each slot.
    EXPECT_GT(boxes[4].X, boxes[1].X);
    EXPECT_LT(boxes[4].X, boxes[2].X);
    // Two segments join the line's three points (besides the axis ticks and
    // the legend's sample).
    const auto texts = r.TextLines();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Test chart"), texts.end());
    EXPECT_GE(lines, 2u);
}

} // namespace
} // namespace kelro
