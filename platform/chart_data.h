#pragma once
// What a chart shows, as plain data: its title lines, the two axes and the
// bar and line series. A window builds it from its figures; the chart view
// shows it and the report printer prints it, so a test reads a chart, on
// the screen or on paper, without looking at pixels.
#include <cstdint>
#include <string>
#include <vector>

namespace kelro {

struct TChartPoint {
    double X = 0;
    double Y = 0;
};

struct TChartSeries {
    enum class Kind { Bar, Line };
    std::string Title; // in the legend
    Kind Type = Kind::Line;
    uint32_t Color = 0; // 0xRRGGBB
    std::string Name;   // the series' object name
    std::vector<TChartPoint> Points;

    void Add(double x, double y) { Points.push_back({x, y}); }
};

struct TChartAxis {
    std::string Title;
    // printf-style format of the labels ("%.0f", "%.2f"); numbers show
    // thousands separators as the reports do.
    std::string LabelFormat = "%.0f";
    // Without a range of its own, an axis covers the values of its series
    // (see TChartData::LeftRange and BottomRange).
    bool Automatic = true;
    double Min = 0;
    double Max = 0;

    void SetRange(double min, double max)
    {
        Automatic = false;
        Min = min;
        Max = max;
    }
};

struct TChartRange {
    double Min = 0;
    double Max = 0;
    double Step = 1; // between labelled ticks
};

struct TChartData {
    std::vector<std::string> Title; // one line each, centred
    // With bar series the bottom axis holds one category per whole number
    // from its Min to its Max: bars stand on them side by side and lines
    // join their points across them. Without bars it is a value axis.
    TChartAxis Bottom;
    TChartAxis Left;
    std::vector<TChartSeries> Series;

    bool HasBars() const;
    // Bars of series index (0 for a line series).
    size_t BarCount(size_t index) const;
    // The whole numbers the bottom axis holds as categories (bar charts).
    std::vector<int> Categories() const;
    // The ranges the axes show, with a round step of 1, 2 or 5 times a
    // power of ten for the ticks. An automatic left axis runs from 0 (or a
    // whole step below the lowest value) to a whole step above the
    // highest, so bars stand on 0 in proportion to their values; an
    // automatic bottom axis spans the points' x.
    TChartRange LeftRange() const;
    TChartRange BottomRange() const;
};

} // namespace kelro
