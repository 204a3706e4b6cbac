#include "platform/chart_view.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QFileInfo>
#include <QLineSeries>
#include <QPainter>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QValueAxis>
#include <filesystem>
#include <stdexcept>

#include "platform/report_qt.h"

namespace kelro {

namespace {

ChartPrintRunner& Runner()
{
    static ChartPrintRunner runner;
    return runner;
}

void PrintOnPrinter(const TChartPrintJob& job)
{
    if (!job.Chart)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(job.Title));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (SelectPrinter(printer, job.PrinterName)) {
        job.Chart->PaintOn(printer);
        return;
    }
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(job.Title));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job](QPrinter* target) { job.Chart->PaintOn(*target); });
    dialog.exec();
}

template <class Axis>
Axis* AxisAt(const QChart* chart, Qt::Alignment where)
{
    const auto axes = chart->axes(where == Qt::AlignBottom ? Qt::Horizontal : Qt::Vertical);
    for (QAbstractAxis* a : axes)
        if (auto* axis = qobject_cast<Axis*>(a))
            return axis;
    return nullptr;
}

QBarSeries* BarSeriesOf(const QChart* chart)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            return bars;
    return nullptr;
}

} // namespace

TChartView::TChartView(const QString& name, QWidget* parent) : QChartView(new QChart, parent)
{
    setObjectName(name);
    setRenderHint(QPainter::Antialiasing);
    QChart* c = chart();
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundVisible(true);
}

void TChartView::SetTitleLines(const QStringList& lines)
{
    titleLines_ = lines;
    QStringList escaped;
    for (const QString& l : lines)
        escaped << l.toHtmlEscaped();
    chart()->setTitle("<div align=\"center\">" + escaped.join("<br>") + "</div>");
}

void TChartView::SetAxisTitles(const QString& bottom, const QString& left)
{
    bottomTitle_ = bottom;
    leftTitle_ = left;
    for (QAbstractAxis* a : chart()->axes(Qt::Horizontal))
        a->setTitleText(bottom);
    for (QAbstractAxis* a : chart()->axes(Qt::Vertical))
        a->setTitleText(left);
}

void TChartView::SetLabelFormats(const QString& bottom, const QString& left)
{
    bottomFormat_ = bottom;
    leftFormat_ = left;
    if (auto* x = AxisAt<QValueAxis>(chart(), Qt::AlignBottom))
        x->setLabelFormat(bottom);
    if (auto* y = AxisAt<QValueAxis>(chart(), Qt::AlignLeft))
        y->setLabelFormat(left);
}

void TChartView::EnsureValueAxes()
{
    if (!AxisAt<QValueAxis>(chart(), Qt::AlignBottom)) {
        auto* x = new QValueAxis;
        x->setTitleText(bottomTitle_);
        if (!bottomFormat_.isEmpty())
            x->setLabelFormat(bottomFormat_);
        chart()->addAxis(x, Qt::AlignBottom);
    }
    if (!AxisAt<QValueAxis>(chart(), Qt::AlignLeft)) {
        auto* y = new QValueAxis;
        y->setTitleText(leftTitle_);
        if (!leftFormat_.isEmpty())
            y->setLabelFormat(leftFormat_);
        chart()->addAxis(y, Qt::AlignLeft);
    }
}

void TChartView::EnsureBarAxes()
{
    if (!AxisAt<QBarCategoryAxis>(chart(), Qt::AlignBottom)) {
        auto* x = new QBarCategoryAxis;
        x->setTitleText(bottomTitle_);
        chart()->addAxis(x, Qt::AlignBottom);
    }
    if (!AxisAt<QValueAxis>(chart(), Qt::AlignLeft)) {
        auto* y = new QValueAxis;
        y->setTitleText(leftTitle_);
        chart()->addAxis(y, Qt::AlignLeft);
    }
}

int TChartView::AddLineSeries(const QString& title, const QColor& colour, const QString& name)
{
    EnsureValueAxes();
    auto* s = new QLineSeries;
    s->setName(title);
    s->setObjectName(name);
    s->setColor(colour);
    s->setPointsVisible(false);
    chart()->addSeries(s);
    s->attachAxis(AxisAt<QValueAxis>(chart(), Qt::AlignBottom));
    s->attachAxis(AxisAt<QValueAxis>(chart(), Qt::AlignLeft));
    return static_cast<int>(chart()->series().size()) - 1;
}

void TChartView::AddPoint(int series, double x, double y)
{
    if (auto* s = qobject_cast<QLineSeries*>(chart()->series().value(series)))
        s->append(x, y);
}

std::vector<QPointF> TChartView::Points(int series) const
{
    std::vector<QPointF> points;
    if (auto* s = qobject_cast<QLineSeries*>(chart()->series().value(series)))
        for (const QPointF& p : s->points())
            points.push_back(p);
    return points;
}

void TChartView::SetCategories(const QStringList& categories)
{
    EnsureBarAxes();
    auto* x = AxisAt<QBarCategoryAxis>(chart(), Qt::AlignBottom);
    x->clear();
    x->append(categories);
}

int TChartView::AddBarSeries(const QString& title, const QColor& colour)
{
    EnsureBarAxes();
    QBarSeries* bars = BarSeriesOf(chart());
    if (!bars) {
        bars = new QBarSeries;
        chart()->addSeries(bars);
        bars->attachAxis(AxisAt<QBarCategoryAxis>(chart(), Qt::AlignBottom));
        bars->attachAxis(AxisAt<QValueAxis>(chart(), Qt::AlignLeft));
    }
    auto* set = new QBarSet(title);
    set->setColor(colour);
    bars->append(set);
    return static_cast<int>(bars->count()) - 1;
}

void TChartView::AddBar(int series, double value)
{
    if (QBarSeries* bars = BarSeriesOf(chart()))
        if (QBarSet* set = bars->barSets().value(series))
            set->append(value);
}

std::vector<double> TChartView::Bars(int series) const
{
    std::vector<double> values;
    if (QBarSeries* bars = BarSeriesOf(chart()))
        if (QBarSet* set = bars->barSets().value(series))
            for (int i = 0; i < set->count(); ++i)
                values.push_back(set->at(i));
    return values;
}

int TChartView::SeriesCount() const
{
    if (QBarSeries* bars = BarSeriesOf(chart()))
        return static_cast<int>(bars->count());
    return static_cast<int>(chart()->series().size());
}

QString TChartView::SeriesTitle(int series) const
{
    if (QBarSeries* bars = BarSeriesOf(chart()))
        return bars->barSets().value(series) ? bars->barSets().value(series)->label() : QString();
    QAbstractSeries* s = chart()->series().value(series);
    return s ? s->name() : QString();
}

QColor TChartView::SeriesColour(int series) const
{
    if (QBarSeries* bars = BarSeriesOf(chart()))
        return bars->barSets().value(series) ? bars->barSets().value(series)->color() : QColor();
    auto* s = qobject_cast<QLineSeries*>(chart()->series().value(series));
    return s ? s->color() : QColor();
}

void TChartView::SetBottomRange(double min, double max)
{
    if (auto* x = AxisAt<QValueAxis>(chart(), Qt::AlignBottom))
        x->setRange(min, max);
}

void TChartView::SetLeftRange(double min, double max)
{
    if (auto* y = AxisAt<QValueAxis>(chart(), Qt::AlignLeft))
        y->setRange(min, max);
}

std::pair<double, double> TChartView::BottomRange() const
{
    auto* x = AxisAt<QValueAxis>(chart(), Qt::AlignBottom);
    return x ? std::make_pair(x->min(), x->max()) : std::make_pair(0.0, 0.0);
}

std::pair<double, double> TChartView::LeftRange() const
{
    auto* y = AxisAt<QValueAxis>(chart(), Qt::AlignLeft);
    return y ? std::make_pair(y->min(), y->max()) : std::make_pair(0.0, 0.0);
}

void TChartView::PaintOn(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started.");
    // The chart keeps its shape on the page, as large as fits.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QSize size = this->size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    render(&painter, QRect(QPoint(0, 0), size), rect());
    painter.end();
}

void PrintChart(const TChartPrintJob& job)
{
    if (Runner())
        Runner()(job);
    else
        PrintOnPrinter(job);
}

ChartPrintRunner SetChartPrintRunner(ChartPrintRunner runner)
{
    ChartPrintRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

void PrintChartToPdf(TChartView& chart, const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    QTemporaryFile temp(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    if (!temp.open())
        throw std::runtime_error("Cannot write " + path + ".");
    temp.close();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(temp.fileName());
        chart.PaintOn(printer);
    }
    std::error_code error;
    std::filesystem::rename(temp.fileName().toStdString(), path, error);
    if (error)
        throw std::runtime_error("Cannot write " + path + ": " + error.message());
    temp.setAutoRemove(false);
}

} // namespace kelro
