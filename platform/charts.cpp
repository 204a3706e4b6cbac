#include "platform/charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace kelro {

namespace {

// The chart's own title face, before any shrinking to fit.
constexpr const char* kTitleFont = "kelroTitleFont";
// Room the chart keeps on either side of its title.
constexpr qreal kTitleMargin = 40;
// On paper: the page's margin, and the screen's pixels per inch the chart
// is laid out in.
constexpr double kPageMargin = 0.5;
constexpr qreal kLayoutDpi = 96;

QString TitleMarkup(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return {};
    QStringList out;
    for (const std::string& line : lines) {
        const QString text = QString::fromStdString(line).toHtmlEscaped();
        // A blank line keeps its height, as a title line of its own.
        out << (text.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : text);
    }
    return "<div align=\"center\">" + out.join("<br>") + "</div>";
}

// The title face that lets the widest line fit width.
void FitTitle(QChart* chart, const std::vector<std::string>& lines, qreal width)
{
    QFont font = chart->property(kTitleFont).value<QFont>();
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(line)));
    const qreal room = width - 2 * kTitleMargin;
    if (room > 0 && widest > room)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * room / widest));
    chart->setTitleFont(font);
}

QColor Color(uint32_t rgb) { return QColor::fromRgb(rgb); }

QValueAxis* ValueAxis(const TChartAxis& axis, const TChartRange& range)
{
    auto* a = new QValueAxis;
    a->setTitleText(QString::fromStdString(axis.Title));
    a->setLabelFormat(QString::fromStdString(axis.LabelFormat));
    a->setRange(range.Min, range.Max);
    // Ticks at round values, wherever the range ends.
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(0);
    a->setTickInterval(range.Step);
    return a;
}

QBarCategoryAxis* CategoryAxis(const TChartData& data)
{
    auto* a = new QBarCategoryAxis;
    a->setTitleText(QString::fromStdString(data.Bottom.Title));
    const std::vector<int> categories = data.Categories();
    for (int c : categories)
        a->append(QString::number(c));
    // Many years take a smaller face rather than cut their numbers.
    a->setTruncateLabels(false);
    if (categories.size() > 15) {
        QFont f = a->labelsFont();
        f.setPointSizeF(f.pointSizeF() * 0.8);
        a->setLabelsFont(f);
    }
    return a;
}

} // namespace

QChart* BuildChart(const TChartData& data)
{
    auto* chart = new QChart;
    chart->setProperty(kTitleFont, chart->titleFont());
    chart->setTitle(TitleMarkup(data.Title));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    // Numbers with thousands separators, as the reports show them.
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setLocalizeNumbers(true);

    const bool bars = data.HasBars();
    QAbstractAxis* xAxis = bars ? static_cast<QAbstractAxis*>(CategoryAxis(data))
                                : ValueAxis(data.Bottom, data.BottomRange());
    QValueAxis* yAxis = ValueAxis(data.Left, data.LeftRange());
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    const std::vector<int> categories = bars ? data.Categories() : std::vector<int>{};
    const double first = categories.empty() ? 0 : categories.front();
    QBarSeries* barSeries = nullptr;
    for (const TChartSeries& s : data.Series) {
        if (s.Type == TChartSeries::Kind::Bar) {
            if (!barSeries) {
                barSeries = new QBarSeries;
                barSeries->setBarWidth(0.8);
                chart->addSeries(barSeries);
                barSeries->attachAxis(xAxis);
                barSeries->attachAxis(yAxis);
            }
            auto* set = new QBarSet(QString::fromStdString(s.Title));
            set->setObjectName(QString::fromStdString(s.Name));
            QList<qreal> values(static_cast<qsizetype>(categories.size()), 0.0);
            for (const TChartPoint& p : s.Points) {
                const long k = std::lround(p.X - first);
                if (k >= 0 && k < values.size())
                    values[k] = p.Y;
            }
            set->append(values);
            set->setColor(Color(s.Color));
            barSeries->append(set);
            continue;
        }
        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(s.Title));
        line->setObjectName(QString::fromStdString(s.Name));
        line->setPointsVisible(false);
        // Against categories a line's x is the category's position.
        for (const TChartPoint& p : s.Points)
            line->append(p.X - first, p.Y);
        QPen pen(Color(s.Color));
        pen.setWidth(2);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
    return chart;
}

TChartPanel::TChartPanel(const QString& name, QWidget* parent) : QChartView(parent)
{
    setObjectName(name);
    setRenderHint(QPainter::Antialiasing);
    SetChart({});
}

void TChartPanel::SetChart(const TChartData& data)
{
    data_ = data;
    QChart* old = chart();
    setChart(BuildChart(data_));
    delete old;
    FitTitle(chart(), data_.Title, width());
}

void TChartPanel::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    FitTitle(chart(), data_.Title, width());
}

void PaintChart(QPainter& painter, const QRectF& target, const TChartData& data)
{
    const qreal dpi = painter.device() ? painter.device()->logicalDpiX() : kLayoutDpi;
    const QRectF layout(0, 0, target.width() / dpi * kLayoutDpi, target.height() / dpi * kLayoutDpi);
    QGraphicsScene scene;
    QChart* chart = BuildChart(data);
    scene.addItem(chart); // the scene owns it now
    chart->setGeometry(layout);
    FitTitle(chart, data.Title, layout.width());
    if (chart->layout())
        chart->layout()->activate();
    scene.setSceneRect(layout);
    scene.render(&painter, target, layout, Qt::IgnoreAspectRatio);
}

TReportJob ChartReportJob(const std::string& title, const std::string& printerName, const TChartData& chart)
{
    TReportJob job;
    job.Title = title;
    job.PrinterName = printerName;
    job.Delivery = ReportDelivery::Direct;
    job.Setup.Portrait = false;
    job.Body = [chart](TReport& r) {
        r.Chart(chart, kPageMargin, kPageMargin, r.PageWidth() - kPageMargin, r.PageHeight() - kPageMargin);
    };
    return job;
}

} // namespace kelro
