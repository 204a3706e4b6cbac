#pragma once
// Charts of the calculator windows: bar and line series over a numbered
// x axis. The chart is plain data (TChartData); TChartPanel shows it with
// Qt Charts, DrawChart draws it on a report page, so a chart prints,
// previews and goes to PDF through the report printer like every report.
#include <QChartView>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/report.h"

namespace kelro {

struct TChartPoint {
    double X = 0;
    double Y = 0;
};

struct TChartSeries {
    enum class Kind { Bar, Line };
    std::string Title;
    Kind Type = Kind::Line;
    uint32_t Color = 0; // 0xRRGGBB
    std::vector<TChartPoint> Points;

    void Add(double x, double y) { Points.push_back({x, y}); }
};

struct TChartData {
    std::vector<std::string> Title; // one line each
    std::string BottomTitle;
    std::string LeftTitle;
    // The x axis runs over the whole numbers BottomMin .. BottomMax; bars
    // stand on them, lines join their points.
    double BottomMin = 0;
    double BottomMax = 0;
    std::vector<TChartSeries> Series;

    // Bars of series index (0 for a line series).
    size_t BarCount(size_t index) const;
};

// A chart on the screen; the legend sits below the plot.
class TChartPanel : public QChartView {
    Q_OBJECT
public:
    explicit TChartPanel(const QString& name, QWidget* parent = nullptr);

    // Replaces what the panel shows.
    void SetChart(const TChartData& data);
    const TChartData& Data() const { return data_; }

private:
    TChartData data_;
};

// Draws the chart inside the rectangle (inches) of the current page: the
// title lines, the axes with their ticks and titles, the bars as filled
// boxes, the lines, and the legend under the plot.
void DrawChart(TReport& report, const TChartData& chart, double left, double top, double right, double bottom);

// A one-page report of the chart, titled title, delivered to the preview.
TReportJob ChartReportJob(const std::string& title, const TChartData& chart);

} // namespace kelro
