#pragma once
// Charts of the calculator windows. A chart is plain data (chart_data.h);
// TChartPanel shows it with Qt Charts, and the report printer prints it
// with the same drawing (PaintChart), so the paper looks like the screen
// and a chart prints, previews and goes to PDF like every report.
#include <QChartView>
#include <string>

#include "platform/chart_data.h"
#include "platform/report.h"

class QPainter;

namespace kelro {

// A chart on the screen: the title lines centred above the plot (a line
// too wide for the panel takes a smaller face), the legend below it.
class TChartPanel : public QChartView {
    Q_OBJECT
public:
    explicit TChartPanel(const QString& name, QWidget* parent = nullptr);

    // Replaces what the panel shows.
    void SetChart(const TChartData& data);
    const TChartData& Data() const { return data_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TChartData data_;
};

// A new Qt chart of the data, owned by the caller.
QChart* BuildChart(const TChartData& data);

// Paints the chart into target (in the painter's device units), laid out
// as the panel would lay out a chart of that size in inches, so its texts
// keep their point sizes.
void PaintChart(QPainter& painter, const QRectF& target, const TChartData& chart);

// A report of one landscape page filled with the chart: printed on the
// named printer without asking, or shown in the preview when no printer is
// installed (see RunReportOnPrinter).
TReportJob ChartReportJob(const std::string& title, const std::string& printerName, const TChartData& chart);

} // namespace kelro
