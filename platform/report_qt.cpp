#include "platform/report_qt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "platform/charts.h"
#include "platform/message_box.h"

namespace kelro {

namespace {

class TQtReportCanvas : public TReportCanvas {
public:
    TQtReportCanvas(QPainter& painter, QPrinter& printer) : painter_(painter), printer_(printer)
    {
        const QRectF page = printer_.pageLayout().fullRect(QPageLayout::Inch);
        width_ = page.width();
        height_ = page.height();
        resolution_ = printer_.resolution();
    }

    void BeginPage(int) override
    {
        if (pages_++ > 0)
            printer_.newPage();
    }
    void EndPage() override {}

    void DrawText(double x, double baseline, const std::string& text, const ReportFont& font) override
    {
        painter_.setFont(Font(font));
        painter_.setPen(Qt::black);
        painter_.drawText(QPointF(x * resolution_, baseline * resolution_), QString::fromStdString(text));
    }

    void DrawLine(double x1, double y1, double x2, double y2) override
    {
        painter_.setPen(Pen());
        painter_.drawLine(QPointF(x1 * resolution_, y1 * resolution_), QPointF(x2 * resolution_, y2 * resolution_));
    }

    void DrawBox(double left, double top, double right, double bottom) override
    {
        painter_.setPen(Pen());
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(QPointF(left * resolution_, top * resolution_),
                                 QPointF(right * resolution_, bottom * resolution_)));
    }

    void DrawChart(const TChartData& chart, double left, double top, double right, double bottom) override
    {
        painter_.save();
        PaintChart(painter_,
                   QRectF(QPointF(left * resolution_, top * resolution_),
                          QPointF(right * resolution_, bottom * resolution_)),
                   chart);
        painter_.restore();
    }

    double TextWidth(const std::string& text, const ReportFont& font) override
    {
        QFontMetricsF metrics(Font(font), &printer_);
        return metrics.horizontalAdvance(QString::fromStdString(text)) / resolution_;
    }

    double PageWidth() const override { return width_; }
    double PageHeight() const override { return height_; }

private:
    QFont Font(const ReportFont& font) const
    {
        QFont f = ReportQFont(font);
        return QFont(f, &printer_);
    }
    QPen Pen() const { return QPen(Qt::black, resolution_ / 72.0); }

    QPainter& painter_;
    QPrinter& printer_;
    double width_ = 8.5, height_ = 11.0;
    double resolution_ = 72.0;
    int pages_ = 0;
};

void Configure(QPrinter& printer, const TReportJob& job)
{
    printer.setFullPage(true);
    printer.setPageOrientation(job.Setup.Portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setCopyCount(job.Setup.Copies > 0 ? job.Setup.Copies : 1);
    printer.setDocName(QString::fromStdString(job.Title));
}

} // namespace

QString InstalledFaceOf(const QString& name)
{
    if (name.compare("Courier New", Qt::CaseInsensitive) == 0 || name.compare("Courier", Qt::CaseInsensitive) == 0)
        return "Liberation Mono";
    if (name.compare("Times New Roman", Qt::CaseInsensitive) == 0)
        return "Liberation Serif";
    if (name.compare("Arial", Qt::CaseInsensitive) == 0)
        return "Liberation Sans";
    return name;
}

QFont ReportQFont(const ReportFont& font)
{
    QFont f(InstalledFaceOf(QString::fromStdString(font.Name)), font.Size > 0 ? font.Size : 10);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    return f;
}

QPageSize PaperOfLocale(const QString& localeName)
{
    // Territories whose paper is US Letter (Unicode CLDR, supplemental
    // measurement data, "paperSize").
    static const QStringList letter = {"BZ", "CA", "CL", "CO", "CR", "GT", "MX",
                                       "NI", "PA", "PH", "PR", "SV", "US", "VE"};
    // language[_TERRITORY][.codeset][@modifier]
    QString name = localeName.section('@', 0, 0).section('.', 0, 0);
    const QString territory = name.contains('_') ? name.section('_', 1).toUpper() : QString();
    if (territory.isEmpty() || letter.contains(territory))
        return QPageSize(QPageSize::Letter);
    return QPageSize(QPageSize::A4);
}

QString PaperLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QPageSize ReportPaper(const QPageSize& printerPaper, const QString& localeName)
{
    return printerPaper.isValid() ? printerPaper : PaperOfLocale(localeName);
}

namespace {
// The chosen printer's own paper, or the locale's for a PDF file or when no
// printer is there.
void UseReportPaper(QPrinter& printer)
{
    QPageSize own;
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QPrinterInfo info(printer);
        if (!info.isNull())
            own = info.defaultPageSize();
    }
    printer.setPageSize(ReportPaper(own));
}
} // namespace

std::vector<std::string> PrinterNames()
{
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        names.push_back(n.toStdString());
    return names;
}

bool SelectPrinter(QPrinter& printer, const std::string& name)
{
    QPrinterInfo info;
    if (!name.empty() && name != "Default Printer")
        info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (all.isEmpty())
            return false;
        info = all.first();
    }
    printer.setPrinterName(info.printerName());
    return true;
}

void PaintReport(const TReportJob& job, QPrinter& printer)
{
    Configure(printer, job);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started.");
    TQtReportCanvas canvas(painter, printer);
    try {
        RenderReport(job, canvas);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
}

void PrintReportToPdf(const TReportJob& job, const std::string& path, const QString& localeName)
{
    // Beside the file the path finally names, so the rename replaces that.
    const QFileInfo info(QString::fromStdString(FinalTargetOf(path)));
    QTemporaryFile temp(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    if (!temp.open())
        throw std::runtime_error("Cannot write " + path + ".");
    temp.close();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(ReportPaper(QPageSize(), localeName));
        printer.setOutputFileName(temp.fileName());
        PaintReport(job, printer);
    }
    temp.setAutoRemove(false);
    try {
        ReplaceFileWith(temp.fileName().toStdString(), path);
    } catch (const EFileWrite& e) {
        throw std::runtime_error(e.what());
    }
}

void PreviewReport(const TReportJob& job, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SelectPrinter(printer, job.PrinterName);
    UseReportPaper(printer);
    Configure(printer, job);
    QPrintPreviewDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(job.Title));
    // Qt's preview opens at a size where a page shows at a third of its
    // size; most of the screen lets a page be read whole.
    if (const QScreen* screen = dialog.screen()) {
        const QRect area = screen->availableGeometry();
        dialog.resize(area.width() * 3 / 4, area.height() * 9 / 10);
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job, &dialog](QPrinter* target) {
                         // Nothing may leave a slot: a failing page is
                         // reported and the preview stays open.
                         try {
                             PaintReport(job, *target);
                         } catch (const std::exception& e) {
                             ShowMessage(&dialog, ApplicationCaption(), QString::fromStdString(e.what()),
                                         MsgIcon::Error);
                         }
                     });
    dialog.exec();
}

void RunReportOnPrinter(const TReportJob& job)
{
    if (job.Delivery == ReportDelivery::Direct) {
        QPrinter printer(QPrinter::HighResolution);
        if (SelectPrinter(printer, job.PrinterName)) {
            UseReportPaper(printer);
            PaintReport(job, printer);
            return;
        }
    }
    PreviewReport(job);
}

} // namespace kelro
