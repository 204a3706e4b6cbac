#include "platform/charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QLegend>
#include <QLocale>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "engine/core/text_format.h"

namespace kelro {

namespace {

bool HasBars(const TChartData& c)
{
    return std::any_of(c.Series.begin(), c.Series.end(),
                       [](const TChartSeries& s) { return s.Type == TChartSeries::Kind::Bar; });
}

int CategoryCount(const TChartData& c)
{
    return std::max(0, static_cast<int>(std::floor(c.BottomMax - c.BottomMin + 1e-9)) + 1);
}

// A step of 1, 2 or 5 times a power of ten that splits span into about
// `parts` parts.
double NiceStep(double span, int parts)
{
    if (!(span > 0))
        return 1;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

// The value range the left axis shows: from 0 (or below, for negative
// values) to a whole number of steps above the largest value.
void ValueRange(const TChartData& c, double& low, double& high, double& step)
{
    low = 0;
    high = 0;
    for (const TChartSeries& s : c.Series)
        for (const TChartPoint& p : s.Points) {
            low = std::min(low, p.Y);
            high = std::max(high, p.Y);
        }
    if (high <= low)
        high = low + 1;
    step = NiceStep(high - low, 5);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
}

QColor Color(uint32_t rgb) { return QColor::fromRgb(rgb); }

} // namespace

size_t TChartData::BarCount(size_t index) const
{
    if (index >= Series.size() || Series[index].Type != TChartSeries::Kind::Bar)
        return 0;
    return Series[index].Points.size();
}

// ---------------------------------------------------------------------------
// On the screen

TChartPanel::TChartPanel(const QString& name, QWidget* parent) : QChartView(parent)
{
    setObjectName(name);
    setRenderHint(QPainter::Antialiasing);
    SetChart({});
}

void TChartPanel::SetChart(const TChartData& data)
{
    data_ = data;
    auto* chart = new QChart;
    QStringList title;
    for (const std::string& line : data.Title)
        title << QString::fromStdString(line);
    chart->setTitle(title.join("<br>"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Amounts with thousands separators, as the reports show them.
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setLocalizeNumbers(true);

    const int categories = CategoryCount(data);
    QAbstractAxis* xAxis = nullptr;
    if (HasBars(data)) {
        auto* axis = new QBarCategoryAxis;
        for (int k = 0; k < categories; ++k)
            axis->append(QString::number(data.BottomMin + k));
        // Many years take a smaller face rather than cut their numbers.
        axis->setTruncateLabels(false);
        if (categories > 15) {
            QFont f = axis->labelsFont();
            f.setPointSizeF(f.pointSizeF() * 0.8);
            axis->setLabelsFont(f);
        }
        xAxis = axis;
    } else {
        auto* axis = new QValueAxis;
        axis->setRange(data.BottomMin, std::max(data.BottomMax, data.BottomMin + 1));
        axis->setLabelFormat("%d");
        xAxis = axis;
    }
    xAxis->setTitleText(QString::fromStdString(data.BottomTitle));
    double low, high, step;
    ValueRange(data, low, high, step);
    auto* yAxis = new QValueAxis;
    yAxis->setRange(low, high);
    yAxis->setTickCount(static_cast<int>(std::lround((high - low) / step)) + 1);
    yAxis->setLabelFormat("%.0f");
    yAxis->setTitleText(QString::fromStdString(data.LeftTitle));
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);

    QBarSeries* bars = nullptr;
    for (const TChartSeries& s : data.Series) {
        if (s.Type == TChartSeries::Kind::Bar) {
            if (!bars) {
                bars = new QBarSeries;
                bars->setBarWidth(0.8);
                chart->addSeries(bars);
                bars->attachAxis(xAxis);
                bars->attachAxis(yAxis);
            }
            auto* set = new QBarSet(QString::fromStdString(s.Title));
            QList<qreal> values(categories, 0.0);
            for (const TChartPoint& p : s.Points) {
                const int k = static_cast<int>(std::lround(p.X - data.BottomMin));
                if (k >= 0 && k < categories)
                    values[k] = p.Y;
            }
            set->append(values);
            set->setColor(Color(s.Color));
            bars->append(set);
            continue;
        }
        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(s.Title));
        // On a category axis a line's x is the category's position.
        const double offset = bars || HasBars(data) ? data.BottomMin : 0;
        for (const TChartPoint& p : s.Points)
            line->append(p.X - offset, p.Y);
        QPen pen(Color(s.Color));
        pen.setWidth(3);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
    QChart* old = this->chart();
    setChart(chart);
    delete old;
}

// ---------------------------------------------------------------------------
// On paper

void DrawChart(TReport& r, const TChartData& c, double left, double top, double right, double bottom)
{
    const ReportFont saved = r.Font();
    r.SetFont("Times New Roman", 10);
    r.SetBold(true);
    double y = top;
    for (const std::string& line : c.Title) {
        y += r.LineHeight();
        r.SetYPos(y);
        r.PrintCenter(line, (left + right) / 2);
    }
    r.SetBold(false);
    r.SetFontSize(8);
    const double lineHeight = r.LineHeight();

    // The plot: room on the left for the value labels, below for the
    // category labels, the axis title and the legend.
    const double plotLeft = left + 0.9;
    const double plotRight = right - 0.1;
    const double plotTop = y + 0.4;
    const double plotBottom = bottom - 4 * lineHeight - 0.2;
    r.SetYPos(plotTop - 0.1);
    r.PrintLeft(c.LeftTitle, left);

    double low, high, step;
    ValueRange(c, low, high, step);
    auto yOf = [&](double v) { return plotBottom - (v - low) / (high - low) * (plotBottom - plotTop); };
    r.Box(plotLeft, plotTop, plotRight, plotBottom);
    for (double v = low; v <= high + step / 2; v += step) {
        const double at = yOf(v);
        r.Line(plotLeft - 0.05, at, plotLeft, at);
        r.SetYPos(at + 0.04);
        r.PrintRight(Format("%.0n", {v}), plotLeft - 0.08);
    }

    const int categories = std::max(1, CategoryCount(c));
    const bool bars = HasBars(c);
    const double slot = (plotRight - plotLeft) / (bars ? categories : std::max(1, categories - 1));
    auto xOf = [&](double x) {
        const double k = x - c.BottomMin;
        return bars ? plotLeft + (k + 0.5) * slot : plotLeft + k * slot;
    };
    const int labelEvery = std::max(1, static_cast<int>(std::ceil(categories / 30.0)));
    for (int k = 0; k < categories; k += labelEvery) {
        const double at = xOf(c.BottomMin + k);
        r.Line(at, plotBottom, at, plotBottom + 0.05);
        r.SetYPos(plotBottom + 0.05 + lineHeight);
        r.PrintCenter(Format("%.0f", {c.BottomMin + k}), at);
    }
    r.SetYPos(plotBottom + 0.1 + 2 * lineHeight);
    r.PrintCenter(c.BottomTitle, (plotLeft + plotRight) / 2);

    int barSeries = 0;
    for (const TChartSeries& s : c.Series)
        if (s.Type == TChartSeries::Kind::Bar)
            ++barSeries;
    int barIndex = 0;
    for (const TChartSeries& s : c.Series) {
        if (s.Type == TChartSeries::Kind::Bar) {
            const double width = slot * 0.8 / barSeries;
            for (const TChartPoint& p : s.Points) {
                const double x0 = xOf(p.X) - slot * 0.4 + barIndex * width;
                r.FillBox(x0, std::min(yOf(p.Y), yOf(0)), x0 + width, std::max(yOf(p.Y), yOf(0)), s.Color);
            }
            ++barIndex;
        }
    }
    for (const TChartSeries& s : c.Series)
        if (s.Type == TChartSeries::Kind::Line)
            for (size_t i = 1; i < s.Points.size(); ++i)
                r.ColorLine(xOf(s.Points[i - 1].X), yOf(s.Points[i - 1].Y), xOf(s.Points[i].X), yOf(s.Points[i].Y),
                            s.Color, 2);

    // The legend: a swatch and the series' title, side by side.
    double x = plotLeft;
    const double legendY = plotBottom + 0.2 + 3 * lineHeight;
    for (const TChartSeries& s : c.Series) {
        if (s.Type == TChartSeries::Kind::Bar)
            r.FillBox(x, legendY - 0.09, x + 0.12, legendY + 0.01, s.Color);
        else
            r.ColorLine(x, legendY - 0.04, x + 0.2, legendY - 0.04, s.Color, 2);
        r.SetYPos(legendY);
        r.PrintLeft(s.Title, x + 0.25);
        x += 1.3;
    }
    r.SetFont(saved.Name, saved.Size);
    r.SetBold(saved.Bold);
    r.SetItalic(saved.Italic);
}

TReportJob ChartReportJob(const std::string& title, const TChartData& chart)
{
    TReportJob job;
    job.Title = title;
    job.Delivery = ReportDelivery::Preview;
    job.Setup.Portrait = false;
    job.Body = [chart](TReport& r) { DrawChart(r, chart, 0.75, 0.75, r.PageWidth() - 0.75, r.PageHeight() - 0.75); };
    return job;
}

} // namespace kelro
