// The chart stand-in: line and bar series, titles, axis ranges and printing
// through the replaceable runner.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/chart_view.h"

namespace kelro {
namespace {

TEST(ChartView, LineSeriesWithTitlesAndRanges)
{
    TChartView chart("chtTest");
    chart.SetTitleLines({"First line", "Second <line> & more"});
    chart.SetAxisTitles("Bottom", "Left");
    const int red = chart.AddLineSeries("Red one", Qt::red, "Series1");
    const int green = chart.AddLineSeries("Green one", QColor(0, 128, 0));
    chart.AddPoint(red, 1, 10);
    chart.AddPoint(red, 2, 20);
    chart.AddPoint(green, 1, 5);
    chart.SetBottomRange(0.5, 2.5);
    chart.SetLeftRange(-1, 25);
    EXPECT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.SeriesTitle(red), "Red one");
    EXPECT_EQ(chart.SeriesColour(green), QColor(0, 128, 0));
    EXPECT_EQ(chart.Points(red), (std::vector<QPointF>{{1, 10}, {2, 20}}));
    EXPECT_EQ(chart.Points(green).size(), 1u);
    EXPECT_EQ(chart.BottomRange(), std::make_pair(0.5, 2.5));
    EXPECT_EQ(chart.LeftRange(), std::make_pair(-1.0, 25.0));
    EXPECT_EQ(chart.TitleLines(), (QStringList{"First line", "Second <line> & more"}));
    // The title is shown as markup: the text's own "<" and "&" are escaped.
    EXPECT_EQ(chart.chart()->title(), "<div align=\"center\">First line<br>Second &lt;line&gt; &amp; more</div>");
    for (QAbstractAxis* a : chart.chart()->axes(Qt::Horizontal))
        EXPECT_EQ(a->titleText(), "Bottom");
}

TEST(ChartView, BarSeriesAgainstCategories)
{
    TChartView chart("chtBars");
    chart.SetCategories({"2024", "2025", "2026"});
    const int interest = chart.AddBarSeries("Interest", Qt::red);
    const int principal = chart.AddBarSeries("Principal", Qt::blue);
    for (double v : {3.0, 2.0, 1.0})
        chart.AddBar(interest, v);
    chart.AddBar(principal, 7);
    EXPECT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.SeriesTitle(principal), "Principal");
    EXPECT_EQ(chart.Bars(interest), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(chart.Bars(principal), (std::vector<double>{7}));
}

TEST(ChartView, PrintingGoesThroughTheRunner)
{
    TChartView chart("chtPrint");
    std::vector<TChartPrintJob> jobs;
    const ChartPrintRunner previous = SetChartPrintRunner([&](const TChartPrintJob& j) { jobs.push_back(j); });
    PrintChart({&chart, "A chart", "Office Printer"});
    SetChartPrintRunner(previous);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Chart, &chart);
    EXPECT_EQ(jobs[0].PrinterName, "Office Printer");
}

TEST(ChartView, PdfFileOfOnePage)
{
    QTemporaryDir dir;
    TChartView chart("chtPdf");
    chart.resize(600, 400);
    const int s = chart.AddLineSeries("Line", Qt::red);
    chart.AddPoint(s, 0, 0);
    chart.AddPoint(s, 1, 1);
    const std::string path = (dir.path() + "/chart.pdf").toStdString();
    PrintChartToPdf(chart, path);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

} // namespace
} // namespace kelro
