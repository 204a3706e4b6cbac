#include "platform/report.h"

#include <algorithm>
#include <cmath>

namespace kelro {

// Defined by the printer backend (report_qt.cpp).
void RunReportOnPrinter(const TReportJob& job);

namespace {
// The part of a line box above the baseline; the rest lies below it.
constexpr double kAscentShare = 0.8;
constexpr double kEpsilon = 1e-9;

ReportRunner& Runner()
{
    static ReportRunner runner;
    return runner;
}
} // namespace

TReport::TReport(TReportCanvas& canvas, const ReportPageSetup& setup, const ReportFont& font,
                 double paperWidth)
    : canvas_(canvas), setup_(setup), font_(font), paperWidth_(paperWidth)
{
    if (setup_.LinesPerInch <= 0.0)
        setup_.LinesPerInch = 6.0;
    x_ = setup_.MarginLeft;
    y_ = FirstLineY();
    EnsurePage();
}

TReport::~TReport() = default;

void TReport::SetFont(const std::string& name, int size)
{
    font_.Name = name;
    SetFontSize(size);
}

void TReport::SetFontSize(int size) { font_.Size = size > 0 ? size : 10; }

void TReport::ClearTabs()
{
    tabs_.clear();
    tabIndex_ = 0;
}

void TReport::SetTab(double position, TabJustify justify, double width, double margin)
{
    tabs_.push_back(TabStop{position, justify, width, margin});
}

double TReport::LineHeight() const { return 1.0 / setup_.LinesPerInch; }

double TReport::FirstLineY() const { return setup_.MarginTop + LineHeight() * kAscentShare; }

double TReport::LastLineY() const
{
    const double bottom = PageHeight() - setup_.MarginBottom - LineHeight() * (1.0 - kAscentShare);
    const double first = FirstLineY();
    if (bottom <= first)
        return first;
    return first + std::floor((bottom - first) / LineHeight() + kEpsilon) * LineHeight();
}

int TReport::LinesLeft() const
{
    const double bottom = PageHeight() - setup_.MarginBottom - LineHeight() * (1.0 - kAscentShare);
    const double free = (bottom - y_) / LineHeight();
    return free <= 0.0 ? 0 : static_cast<int>(std::floor(free + kEpsilon));
}

double TReport::PageWidth() const { return canvas_.PageWidth(); }
double TReport::PageHeight() const { return canvas_.PageHeight(); }

bool TReport::PageShown() const { return page_ >= setup_.FirstPage && page_ <= setup_.LastPage; }

void TReport::EnsurePage()
{
    if (!pageOpen_ && PageShown()) {
        canvas_.BeginPage(page_);
        pageOpen_ = true;
    }
}

void TReport::Emit(double x, const std::string& text)
{
    if (text.empty())
        return;
    // Text below the last line would be cut off the paper: continue on a
    // new page instead of losing it.
    if (y_ > LastLineY() + kEpsilon && y_ > FirstLineY() + kEpsilon)
        NewPage();
    EnsurePage();
    if (PageShown())
        canvas_.DrawText(x, y_, text, font_);
}

void TReport::PrintSegment(const std::string& segment, bool inTab)
{
    if (!inTab) {
        Emit(x_, segment);
        x_ += canvas_.TextWidth(segment, font_);
        return;
    }
    if (tabIndex_ >= tabs_.size()) {
        // More tabs than stops: the text carries on where the line is.
        Emit(x_, segment);
        x_ += canvas_.TextWidth(segment, font_);
        return;
    }
    const TabStop& tab = tabs_[tabIndex_++];
    const double margin = tab.Margin / 100.0;
    const double width = canvas_.TextWidth(segment, font_);
    double x = tab.Position + margin;
    switch (tab.Justify) {
    case TabJustify::Left: break;
    case TabJustify::Right: x = tab.Position + tab.Width - margin - width; break;
    case TabJustify::Center: x = tab.Position + (tab.Width - width) / 2.0; break;
    }
    Emit(x, segment);
    x_ = std::max(tab.Position + tab.Width, x + width);
}

void TReport::Print(const std::string& text)
{
    size_t start = 0;
    bool inTab = false;
    for (;;) {
        const size_t tab = text.find('\t', start);
        const std::string segment = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (inTab || !segment.empty())
            PrintSegment(segment, inTab);
        if (tab == std::string::npos)
            break;
        start = tab + 1;
        inTab = true;
    }
}

void TReport::PrintLn(const std::string& text)
{
    Print(text);
    NewLine();
}

void TReport::PrintLeft(const std::string& text, double x) { Emit(x, text); }

void TReport::PrintCenter(const std::string& text, double x)
{
    Emit(x - canvas_.TextWidth(text, font_) / 2.0, text);
}

void TReport::PrintRight(const std::string& text, double x) { Emit(x - canvas_.TextWidth(text, font_), text); }

void TReport::NewLine()
{
    y_ += LineHeight();
    x_ = setup_.MarginLeft;
    tabIndex_ = 0;
}

void TReport::NewPage()
{
    if (pageOpen_) {
        canvas_.EndPage();
        pageOpen_ = false;
    }
    ++page_;
    x_ = setup_.MarginLeft;
    y_ = FirstLineY();
    tabIndex_ = 0;
    EnsurePage();
}

void TReport::Line(double x1, double y1, double x2, double y2)
{
    EnsurePage();
    if (PageShown())
        canvas_.DrawLine(x1, y1, x2, y2);
}

void TReport::Box(double left, double top, double right, double bottom)
{
    EnsurePage();
    if (PageShown())
        canvas_.DrawBox(left, top, right, bottom);
}

void TReport::Chart(const TChartData& chart, double left, double top, double right, double bottom)
{
    EnsurePage();
    if (PageShown())
        canvas_.DrawChart(chart, left, top, right, bottom);
}

void TReport::Finish()
{
    if (pageOpen_) {
        canvas_.EndPage();
        pageOpen_ = false;
    }
}

void RenderReport(const TReportJob& job, TReportCanvas& canvas)
{
    TReport report(canvas, job.Setup, job.Font, job.PaperWidth);
    if (job.Body)
        job.Body(report);
    report.Finish();
}

void RunReport(const TReportJob& job)
{
    if (auto& r = Runner()) {
        r(job);
        return;
    }
    RunReportOnPrinter(job);
}

ReportRunner SetReportRunner(ReportRunner runner)
{
    ReportRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

} // namespace kelro
