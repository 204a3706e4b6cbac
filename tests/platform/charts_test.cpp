// Charts: the plain chart data with the ranges its axes show, the panel
// that shows it with Qt Charts (titles, axes, line and bar series), and the
// printing of a chart through the report printer, on the recorder, on a
// PDF file and painted into a rectangle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QValueAxis>
#include <algorithm>
#include <vector>

#include "platform/charts.h"
#include "platform/report_qt.h"
#include "platform/report_recorder.h"

namespace kelro {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x008000, kYellow = 0xE6BE00;

// Two bar series and a line over the years 1 to 3: A = 100, 200, 300,
// B = 50 each year, L = 300 each year.
TChartData TwoBarsAndALine()
{
    TChartData c;
    c.Title = {"Test chart"};
    c.Bottom.Title = "Year";
    c.Bottom.SetRange(1, 3);
    c.Left.Title = "Amount";
    TChartSeries a{"A", TChartSeries::Kind::Bar, kRed, "Series1", {}};
    TChartSeries b{"B", TChartSeries::Kind::Bar, kGreen, "Series2", {}};
    TChartSeries l{"L", TChartSeries::Kind::Line, kYellow, "Series3", {}};
    for (int x = 1; x <= 3; ++x) {
        a.Add(x, 100.0 * x);
        b.Add(x, 50);
        l.Add(x, 300);
    }
    c.Series = {a, b, l};
    return c;
}

// Two line series against a value axis with ranges of their own.
TChartData TwoLines()
{
    TChartData c;
    c.Title = {"First line", "Second <line> & more"};
    c.Bottom.Title = "Bottom";
    c.Bottom.LabelFormat = "%.2f";
    c.Bottom.SetRange(0.5, 2.5);
    c.Left.Title = "Left";
    c.Left.SetRange(-1, 25);
    TChartSeries red{"Red one", TChartSeries::Kind::Line, kRed, "Series1", {{1, 10}, {2, 20}}};
    TChartSeries green{"Green one", TChartSeries::Kind::Line, kGreen, "Series2", {{1, 5}}};
    c.Series = {red, green};
    return c;
}

// ---------------------------------------------------------------- the data

TEST(ChartData, BarsCountPerSeriesAndCategoriesPerWholeNumber)
{
    const TChartData c = TwoBarsAndALine();
    EXPECT_TRUE(c.HasBars());
    EXPECT_EQ(c.BarCount(0), 3u);
    EXPECT_EQ(c.BarCount(2), 0u); // a line has no bars
    EXPECT_EQ(c.BarCount(7), 0u);
    EXPECT_EQ(c.Categories(), (std::vector<int>{1, 2, 3}));
    // A loan shorter than a year: the axis runs from 1 to 0 and holds none.
    TChartData empty = c;
    empty.Bottom.SetRange(1, 0);
    for (TChartSeries& s : empty.Series)
        s.Points.clear();
    EXPECT_TRUE(empty.Categories().empty());
    EXPECT_FALSE(TwoLines().HasBars());
}

struct RangeCase {
    const char* name;
    std::vector<double> values; // y of one series
    double min, max, step;
};

class ChartLeftRange : public ::testing::TestWithParam<RangeCase> {};

// Automatic left axes, worked by hand: the step is the first of 1, 2, 5 x
// 10^k not below a fifth of the span, and the ends are whole steps.
TEST_P(ChartLeftRange, WholeStepsAroundTheValues)
{
    const RangeCase& c = GetParam();
    TChartData d;
    TChartSeries s;
    for (size_t i = 0; i < c.values.size(); ++i)
        s.Add(static_cast<double>(i), c.values[i]);
    d.Series = {s};
    const TChartRange r = d.LeftRange();
    EXPECT_DOUBLE_EQ(r.Min, c.min);
    EXPECT_DOUBLE_EQ(r.Max, c.max);
    EXPECT_DOUBLE_EQ(r.Step, c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, ChartLeftRange,
    ::testing::Values(
        // 300 / 5 = 60: steps of 100, 0 to 300.
        RangeCase{"ToThreeHundred", {100, 200, 300, 50}, 0, 300, 100},
        // A 200,000 loan's payment of 1,264.14 at 6.5 %: 252.8 -> 500.
        RangeCase{"MonthlyPayment", {1064.14, 1264.14, 200}, 0, 1500, 500},
        // Percentages: 100 / 5 = 20.
        RangeCase{"Percent", {85, 15, 100}, 0, 100, 20},
        // From -30 to 70: span 100, steps of 20, ends at -40 and 80.
        RangeCase{"BelowZero", {-30, 70}, -40, 80, 20},
        // Nothing to show: 0 to 1 in fifths.
        RangeCase{"Nothing", {}, 0, 1, 0.2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartData, RangesOfTheirOwnStand)
{
    TChartData c = TwoLines();
    c.Bottom.SetRange(3.6, 12.3);
    // 8.7 / 5 = 1.74: steps of 2 between the given ends.
    const TChartRange bottom = c.BottomRange();
    EXPECT_DOUBLE_EQ(bottom.Min, 3.6);
    EXPECT_DOUBLE_EQ(bottom.Max, 12.3);
    EXPECT_DOUBLE_EQ(bottom.Step, 2);
    EXPECT_DOUBLE_EQ(c.LeftRange().Min, -1);
    EXPECT_DOUBLE_EQ(c.LeftRange().Max, 25);
    // A chart of no points from a base of 0 has an axis from 0 to 0: it
    // still gets a width, never a range of nothing.
    c.Bottom.SetRange(0, 0);
    EXPECT_DOUBLE_EQ(c.BottomRange().Max, 1);
    // An automatic bottom axis spans the points' x.
    c.Bottom.Automatic = true;
    EXPECT_DOUBLE_EQ(c.BottomRange().Min, 1);
    EXPECT_DOUBLE_EQ(c.BottomRange().Max, 2);
}

// ---------------------------------------------------------------- on the screen

template <class Axis>
Axis* AxisOf(const QChart* chart, Qt::Orientation orientation)
{
    const auto axes = chart->axes(orientation);
    return axes.size() == 1 ? qobject_cast<Axis*>(axes.front()) : nullptr;
}

TEST(ChartPanel, LineSeriesWithTitlesAndRanges)
{
    TChartPanel panel("chtTest");
    EXPECT_EQ(panel.objectName(), "chtTest");
    panel.SetChart(TwoLines());
    const QChart* chart = panel.chart();
    // The title is shown as markup: the text's own "<" and "&" are escaped.
    EXPECT_EQ(chart->title(), "<div align=\"center\">First line<br>Second &lt;line&gt; &amp; more</div>");
    auto* bottom = AxisOf<QValueAxis>(chart, Qt::Horizontal);
    auto* left = AxisOf<QValueAxis>(chart, Qt::Vertical);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(bottom->titleText(), "Bottom");
    EXPECT_EQ(left->titleText(), "Left");
    EXPECT_EQ(bottom->labelFormat(), "%.2f");
    EXPECT_EQ(left->labelFormat(), "%.0f");
    EXPECT_EQ(std::make_pair(bottom->min(), bottom->max()), std::make_pair(0.5, 2.5));
    EXPECT_EQ(std::make_pair(left->min(), left->max()), std::make_pair(-1.0, 25.0));
    ASSERT_EQ(chart->series().size(), 2);
    auto* red = qobject_cast<QLineSeries*>(chart->series()[0]);
    auto* green = qobject_cast<QLineSeries*>(chart->series()[1]);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(red->name(), "Red one");
    EXPECT_EQ(red->objectName(), "Series1");
    EXPECT_EQ(green->color(), QColor(0, 128, 0));
    EXPECT_FALSE(red->pointsVisible());
    EXPECT_EQ(red->points(), (QList<QPointF>{{1, 10}, {2, 20}}));
    EXPECT_EQ(green->points().size(), 1);
    EXPECT_EQ(panel.Data().Series[0].Points.size(), 2u);
}

TEST(ChartPanel, BarsStandOnTheirCategories)
{
    TChartPanel panel("chtBars");
    TChartData data = TwoBarsAndALine();
    data.Bottom.SetRange(1, 4); // year 4 has no figures
    data.Series[1].Points.pop_back();
    panel.SetChart(data);
    const QChart* chart = panel.chart();
    auto* categories = AxisOf<QBarCategoryAxis>(chart, Qt::Horizontal);
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->categories(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(categories->titleText(), "Year");
    QBarSeries* bars = nullptr;
    QLineSeries* line = nullptr;
    for (QAbstractSeries* s : chart->series()) {
        if (auto* b = qobject_cast<QBarSeries*>(s))
            bars = b;
        if (auto* l = qobject_cast<QLineSeries*>(s))
            line = l;
    }
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    QBarSet* a = bars->barSets()[0];
    QBarSet* b = bars->barSets()[1];
    EXPECT_EQ(a->label(), "A");
    EXPECT_EQ(a->color(), QColor(255, 0, 0));
    // One value per category; a year without a figure stands at 0.
    EXPECT_EQ(a->count(), 4);
    EXPECT_EQ(a->at(2), 300);
    EXPECT_EQ(a->at(3), 0);
    EXPECT_EQ(b->at(2), 0);
    // The line runs over the categories' positions 0, 1, 2.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->points(), (QList<QPointF>{{0, 300}, {1, 300}, {2, 300}}));
    // The value axis starts at 0, so bars stand in proportion.
    auto* left = AxisOf<QValueAxis>(chart, Qt::Vertical);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->min(), 0);
    EXPECT_EQ(left->max(), 300);
}

// The bars as drawn: in a laid-out panel, each stands on the value axis
// with a height in proportion to its value, the largest reaching the top,
// and B's bars sit right of A's in each year.
TEST(ChartPanel, BarsAreDrawnInProportion)
{
    TChartPanel panel("chtDrawn");
    panel.resize(600, 400);
    panel.SetChart(TwoBarsAndALine());
    panel.show();
    QApplication::processEvents();
    const QRectF plot = panel.chart()->plotArea();
    std::vector<QRectF> red, green;
    for (QGraphicsItem* item : panel.scene()->items()) {
        auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
        if (!rect || !rect->isVisible() || rect->rect().height() <= 0)
            continue;
        // Bars only: the legend's swatches stand below the plot.
        const QRectF r = rect->mapRectToScene(rect->rect());
        if (!plot.contains(r.center()))
            continue;
        if (rect->brush().color() == QColor(255, 0, 0))
            red.push_back(r);
        if (rect->brush().color() == QColor(0, 128, 0))
            green.push_back(r);
    }
    auto byX = [](const QRectF& p, const QRectF& q) { return p.x() < q.x(); };
    std::sort(red.begin(), red.end(), byX);
    std::sort(green.begin(), green.end(), byX);
    ASSERT_EQ(red.size(), 3u);
    ASSERT_EQ(green.size(), 3u);
    for (const QRectF& r : red)
        EXPECT_NEAR(r.bottom(), plot.bottom(), 0.5);
    EXPECT_NEAR(red[1].height() / red[0].height(), 2.0, 0.02);
    EXPECT_NEAR(red[2].height() / red[0].height(), 3.0, 0.02);
    EXPECT_NEAR(red[2].top(), plot.top(), 0.5);
    EXPECT_NEAR(green[0].height() / red[0].height(), 0.5, 0.02);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_GT(green[k].left(), red[k].left());
        if (k + 1 < 3) {
            EXPECT_LT(green[k].right(), red[k + 1].left());
        }
    }
}

TEST(ChartPanel, TitleLinesKeepTheirHeightAndFitTheWidth)
{
    TChartPanel panel("chtTitle");
    panel.resize(632, 440);
    panel.show(); // so that a resize reaches the panel at once
    TChartData data = TwoLines();
    data.Title = {"Short", ""};
    panel.SetChart(data);
    // A blank line is kept as a line of its own.
    EXPECT_EQ(panel.chart()->title(), "<div align=\"center\">Short<br>&nbsp;</div>");
    const qreal normal = panel.chart()->titleFont().pointSizeF();
    data.Title = {"Break Even Point as Lease Payment Varies",
                  "Negotiate for a periodic lease payment amount (bottom axis) so that leasing equals financing, "
                  "and then some."};
    panel.SetChart(data);
    const qreal shrunk = panel.chart()->titleFont().pointSizeF();
    EXPECT_LT(shrunk, normal);
    // Wider, the same title needs less shrinking.
    panel.resize(1200, 440);
    EXPECT_GT(panel.chart()->titleFont().pointSizeF(), shrunk);
}

// ---------------------------------------------------------------- on paper

TEST(ChartPrint, OneLandscapePageWithTheChartOnTheChosenPrinter)
{
    ScopedReportRecorder reports;
    RunReport(ChartReportJob("A chart", "Office Printer", TwoBarsAndALine()));
    ASSERT_EQ(reports.Runs().size(), 1u);
    const TReportJob& job = reports.Runs()[0].Job;
    EXPECT_EQ(job.Title, "A chart");
    EXPECT_EQ(job.PrinterName, "Office Printer");
    EXPECT_EQ(job.Delivery, ReportDelivery::Direct);
    EXPECT_FALSE(job.Setup.Portrait);
    const TReportRecorder& paper = reports.Last();
    EXPECT_EQ(paper.Pages(), std::vector<int>{1});
    ASSERT_EQ(paper.Items().size(), 1u);
    const RecordedItem& chart = paper.Items()[0];
    EXPECT_EQ(chart.What, RecordedItem::Kind::Chart);
    // The page within half-inch margins.
    EXPECT_DOUBLE_EQ(chart.X, 0.5);
    EXPECT_DOUBLE_EQ(chart.Y, 0.5);
    EXPECT_DOUBLE_EQ(chart.X2, paper.PageWidth() - 0.5);
    EXPECT_DOUBLE_EQ(chart.Y2, paper.PageHeight() - 0.5);
    ASSERT_NE(chart.Chart, nullptr);
    EXPECT_EQ(chart.Chart->Title, std::vector<std::string>{"Test chart"});
    EXPECT_EQ(chart.Chart->BarCount(0), 3u);
    EXPECT_EQ(chart.Chart->BarCount(1), 3u);
    EXPECT_EQ(chart.Chart->Series[2].Points.size(), 3u);
}

TEST(ChartPrint, PdfFileOfOneLandscapePage)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/chart.pdf").toStdString();
    PrintReportToPdf(ChartReportJob("Lines", "", TwoLines()), path);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    const QString text = QString::fromLatin1(pdf);
    EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page\\b(?!s)")), 1);
    // Letter paper turned: 11 x 8.5 in, 792 x 612 points.
    const QRegularExpressionMatch box =
        QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]").match(text);
    ASSERT_TRUE(box.hasMatch());
    EXPECT_DOUBLE_EQ(box.captured(1).toDouble(), 792);
    EXPECT_DOUBLE_EQ(box.captured(2).toDouble(), 612);
}

// Painted into a rectangle of an image at printer-like resolution, the
// chart fills that rectangle (its legend reaches the lower part, its plot
// the right part) and draws nothing outside it; bars and lines keep their
// colours.
TEST(ChartPrint, PaintsTheChartIntoItsRectangle)
{
    for (const int dpi : {96, 300}) {
        QImage page(11 * dpi / 2, 17 * dpi / 4, QImage::Format_RGB32); // 5.5 x 4.25 in
        page.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
        page.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
        page.fill(QColor(200, 200, 255));
        const QRect target(dpi / 2, dpi / 2, 9 * dpi / 2, 13 * dpi / 4);
        {
            QPainter painter(&page);
            PaintChart(painter, target, TwoBarsAndALine());
        }
        int red = 0, outside = 0;
        int right = 0, bottom = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (!target.contains(x, y)) {
                    outside += c != QColor(200, 200, 255);
                    continue;
                }
                if (c == QColor(255, 0, 0))
                    ++red;
                if (c.red() < 128 && c.green() < 128 && c.blue() < 128) {
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_EQ(outside, 0) << dpi;
        EXPECT_GT(red, 0) << dpi;
        EXPECT_GT(right, target.left() + target.width() * 8 / 10) << dpi;
        EXPECT_GT(bottom, target.top() + target.height() * 8 / 10) << dpi;
    }
}

} // namespace
} // namespace kelro
