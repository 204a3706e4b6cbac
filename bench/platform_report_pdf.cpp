// A 30-year monthly amortization schedule (361 lines under a page header,
// with the totals of each year) printed to a PDF file, as the schedule
// report lays it out: each line's number, date and four amounts right
// aligned, in the report's 10-point Courier New. The peer, LibreOffice
// printing the same schedule from a spreadsheet, runs outside this program:
// `soffice --headless --convert-to pdf` of the schedule saved as a .fods,
// less the same conversion of an empty sheet (a whole process spends about
// a second starting up), compared with one report here.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/loop_ratio.h"
#include "engine/amortization/amort_flex_methods.h"
#include "engine/core/text_format.h"
#include "engine/dates/st_date.h"
#include "platform/report.h"
#include "platform/report_qt.h"

using namespace kelro;

namespace {

TFlexAmortRows MonthlySchedule()
{
    TschNormalAmort s;
    s.SetParameters(360, DMYtoStDate(1, 1, 2025), Currency::FromDouble(200000), Currency(), 6.5,
                    DMYtoStDate(1, 2, 2025), 0, Currency(), 0, 0, 6, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false,
                    false, false);
    s.Calculate();
    return s.Rows();
}

std::string DateText(TStDate date)
{
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", m, d, y);
    return text;
}

void PageHeader(TReport& r)
{
    r.NewPage();
    r.NewLine();
    r.NewLine();
    r.PrintLeft("Prepared For: Ann Example", 0.3);
    r.PrintRight("Prepared By: Kelvaro", 7.75);
    r.NewLine();
    r.SetBold(true);
    r.PrintLeft("Prepared On: 01/01/2025", 0.3);
    r.PrintCenter("Amortization Schedule", 4.25);
    r.PrintRight(Format("Page: %d", {r.CurrentPage()}), 7.75);
    r.SetBold(false);
    r.NewLine();
    r.NewLine();
    r.NewLine();
    r.SetBold(true);
    r.SetItalic(true);
    r.PrintRight("#/YR", 0.65);
    r.PrintRight("Date", 2.0);
    r.PrintRight("Payment", 3.5);
    r.PrintRight("Principal", 4.75);
    r.PrintRight("Interest", 6.5);
    r.PrintRight("Balance", 7.75);
    r.SetBold(false);
    r.SetItalic(false);
    r.SetYPos(r.YPos() + 0.07);
    r.Line(0.3, r.YPos(), 8.0, r.YPos());
}

void YearTotals(TReport& r, double payment, double principal, double interest)
{
    r.SetYPos(r.YPos() + 0.07);
    r.Line(2.55, r.YPos(), 6.6, r.YPos());
    r.NewLine();
    r.SetItalic(true);
    r.PrintRight("Annual Totals:", 2.0);
    r.PrintRight(Format("%m", {payment}), 3.5);
    r.PrintRight(Format("%m", {principal}), 4.75);
    r.PrintRight(Format("%m", {interest}), 6.5);
    r.NewLine();
    r.SetItalic(false);
    if (r.LinesLeft() < 7)
        PageHeader(r);
}

TReportJob ScheduleJob(const TFlexAmortRows& rows)
{
    TReportJob job;
    job.Title = "Amortization Schedule";
    job.Setup.MarginTop = 0.5;
    job.Setup.MarginBottom = 0.5;
    job.Body = [&rows](TReport& r) {
        r.SetYPos(1.5);
        r.SetBold(true);
        r.PrintCenter("Amortization Schedule", 4.25);
        r.SetBold(false);
        PageHeader(r);
        double payment = 0, principal = 0, interest = 0;
        for (const TFlexAmortRow& line : rows) {
            r.NewLine();
            r.PrintRight(line.PmtNoYr.str(), 0.75);
            r.PrintRight(DateText(line.TransDate), 2.0);
            r.PrintRight(Format("%m", {line.Pmt}), 3.5);
            r.PrintRight(Format("%m", {line.Principal}), 4.75);
            r.PrintRight(Format("%m", {line.Interest}), 6.5);
            r.PrintRight(Format("%m", {line.PrinBal}), 7.75);
            payment += line.Pmt;
            principal += line.Principal;
            interest += line.Interest;
            if (r.LinesLeft() < 7)
                PageHeader(r);
            if (line.TransNo % 12 == 0 && line.TransNo > 0) {
                YearTotals(r, payment, principal, interest);
                payment = principal = interest = 0;
            }
        }
    };
    return job;
}

void BM_ScheduleReportToPdf(benchmark::State& state)
{
    const TFlexAmortRows rows = MonthlySchedule();
    const TReportJob job = ScheduleJob(rows);
    QTemporaryDir dir;
    const std::string path = dir.filePath("schedule.pdf").toStdString();
    for (auto _ : state)
        PrintReportToPdf(job, path, "en_US.UTF-8");
    state.counters["lines"] = static_cast<double>(rows.size());
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}
BENCHMARK(BM_ScheduleReportToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kelro::bench::RunWithLoopRatios(argc, argv);
}
