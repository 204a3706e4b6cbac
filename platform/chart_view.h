#pragma once
// A chart of the calculator windows: a title of one or more lines, a value
// axis on the left, either a value axis (line series) or a category axis
// (bar series) at the bottom, and the legend below the plot. Built on Qt
// Charts; the windows only hand it their points, titles and axis ranges.
// Printing goes through one replaceable runner, so tests print to PDF files
// and offscreen runs never open a printer dialog.
#include <QChartView>
#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QPrinter;

namespace kelro {

class TChartView : public QChartView {
    Q_OBJECT
public:
    explicit TChartView(const QString& name, QWidget* parent = nullptr);

    // Title lines, top to bottom, each centred.
    void SetTitleLines(const QStringList& lines);
    QStringList TitleLines() const { return titleLines_; }
    void SetAxisTitles(const QString& bottom, const QString& left);
    // printf-style formats of the value axes' labels ("%.0f", "%.2f").
    void SetLabelFormats(const QString& bottom, const QString& left);

    // A line series without point markers; returns its index. Line series
    // plot against a value axis at the bottom.
    int AddLineSeries(const QString& title, const QColor& colour, const QString& name = {});
    void AddPoint(int series, double x, double y);
    std::vector<QPointF> Points(int series) const;

    // Bars: one value per category and series, against a category axis at
    // the bottom (a chart holds lines or bars, not both).
    void SetCategories(const QStringList& categories);
    int AddBarSeries(const QString& title, const QColor& colour);
    void AddBar(int series, double value);
    std::vector<double> Bars(int series) const;

    int SeriesCount() const;
    QString SeriesTitle(int series) const;
    QColor SeriesColour(int series) const;

    void SetBottomRange(double min, double max);
    void SetLeftRange(double min, double max);
    std::pair<double, double> BottomRange() const;
    std::pair<double, double> LeftRange() const;

    // Paints the chart to fill the printer's page (landscape or portrait as
    // the printer is set).
    void PaintOn(QPrinter& printer);

private:
    void EnsureValueAxes();
    void EnsureBarAxes();

    QStringList titleLines_;
    QString bottomTitle_, leftTitle_;
    QString bottomFormat_, leftFormat_;
};

struct TChartPrintJob {
    TChartView* Chart = nullptr;
    std::string Title;       // document name
    std::string PrinterName; // "Default Printer" or a printer's name
};

using ChartPrintRunner = std::function<void(const TChartPrintJob&)>;
// Prints through the installed runner: by default on the named printer
// (the system's default when it is not installed), or, without any printer,
// in the print preview window.
void PrintChart(const TChartPrintJob& job);
// Replaces the runner (tests); an empty function restores the printer.
// Returns the previous runner.
ChartPrintRunner SetChartPrintRunner(ChartPrintRunner runner);
// The chart on one Letter page of a PDF file, written beside the target and
// renamed into place. Throws std::runtime_error on failure.
void PrintChartToPdf(TChartView& chart, const std::string& path);

} // namespace kelro
