#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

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

constexpr const char* kBlanks = " \t";

enum class FigureSign { None, Minus, Parentheses };

// A word of a text that is a figure: where it starts, how long it is and
// its sign.
struct FigureInText {
    size_t Start = 0;
    size_t Length = 0;
    FigureSign Sign = FigureSign::None;
};

// The sign of a word that is a figure as the report formats print figures:
// digits with thousands separators and a point, a "$" before or a "%" after
// them, and a minus sign or parentheses when negative. Dates, names, "1/2"
// and the like are not figures.
std::optional<FigureSign> SignOfFigure(std::string_view word)
{
    FigureSign sign = FigureSign::None;
    if (word.front() == '(') {
        if (word.size() < 2 || word.back() != ')')
            return std::nullopt;
        word = word.substr(1, word.size() - 2);
        sign = FigureSign::Parentheses;
    } else if (word.front() == '-') {
        word.remove_prefix(1);
        sign = FigureSign::Minus;
    }
    if (!word.empty() && word.front() == '$')
        word.remove_prefix(1);
    if (!word.empty() && word.back() == '%')
        word.remove_suffix(1);
    if (word.empty() || word.front() == ',')
        return std::nullopt;
    bool digit = false, point = false;
    for (const char c : word) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == ',' && !point)
            continue;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    return sign;
}

// The widest figure among the words of a text (the last of equals): on a
// line of several figures the one that pushed the line too wide.
std::optional<FigureInText> WidestFigure(const std::string& text)
{
    std::optional<FigureInText> widest;
    for (size_t start = text.find_first_not_of(kBlanks); start != std::string::npos;) {
        const size_t end = std::min(text.find_first_of(kBlanks, start), text.size());
        const std::string_view word(text.data() + start, end - start);
        if (const auto sign = SignOfFigure(word); sign && (!widest || word.size() >= widest->Length))
            widest = FigureInText{start, word.size(), *sign};
        start = text.find_first_not_of(kBlanks, end);
    }
    return widest;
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

double TReport::LeftOf(const std::string& text, const Placement& where) const
{
    switch (where.Justify) {
    case TabJustify::Left: break;
    case TabJustify::Right: return where.Anchor - canvas_.TextWidth(text, font_);
    case TabJustify::Center: return where.Anchor - canvas_.TextWidth(text, font_) / 2.0;
    }
    return where.Anchor;
}

TReport::Ink TReport::InkOf(const std::string& text, double x) const
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {x, x};
    const size_t last = text.find_last_not_of(kBlanks);
    const double left = x + (first > 0 ? canvas_.TextWidth(text.substr(0, first), font_) : 0.0);
    return {left, left + canvas_.TextWidth(text.substr(first, last + 1 - first), font_)};
}

std::vector<TReport::Ink>& TReport::LineInk()
{
    return ink_[std::lround(y_ * 1000.0)];
}

std::pair<std::string, TReport::Placement> TReport::HashedWhereTooWide(const std::string& text,
                                                                      const Placement& where)
{
    const auto figure = WidestFigure(text);
    if (!figure)
        return {text, where};
    const double page = PageWidth();
    const Ink ink = InkOf(text, LeftOf(text, where));
    const std::vector<Ink>& line = LineInk();
    const double blank = canvas_.TextWidth(" ", font_);
    // A figure standing alone keeps at least a blank from what the line
    // shows, so that it is never read as part of the text beside it (a
    // column's figure ending where the next column's begins reads as one
    // number); a line of captions and figures (a centred cover line) only
    // has to stay on the paper.
    const bool alone = text.find_first_not_of(kBlanks) == figure->Start &&
                       text.find_last_not_of(kBlanks) + 1 == figure->Start + figure->Length;
    const auto crowds = [&](const Ink& other) {
        return other.Left < ink.Right + blank - kEpsilon && other.Right > ink.Left - blank + kEpsilon;
    };
    const bool onPaper = ink.Left >= -kEpsilon && ink.Right <= page + kEpsilon;
    if (onPaper && !(alone && std::any_of(line.begin(), line.end(), crowds)))
        return {text, where};

    // The room: its own column on the paper, a blank clear of the texts
    // beside it, from the end it is justified at.
    double left = std::max(where.Left, 0.0);
    double right = std::min(where.Right, page);
    Placement placed = where;
    switch (where.Justify) {
    case TabJustify::Left:
        left = std::max(left, where.Anchor);
        for (const Ink& other : line)
            if (other.Left >= left - kEpsilon)
                right = std::min(right, other.Left - blank);
        placed.Anchor = left;
        break;
    case TabJustify::Right:
        right = std::min(right, where.Anchor);
        for (const Ink& other : line)
            if (other.Right <= right + kEpsilon)
                left = std::max(left, other.Right + blank);
        placed.Anchor = right;
        break;
    case TabJustify::Center: {
        for (const Ink& other : line) {
            if (other.Right <= where.Anchor + kEpsilon)
                left = std::max(left, other.Right + blank);
            else if (other.Left >= where.Anchor - kEpsilon)
                right = std::min(right, other.Left - blank);
        }
        const double half = std::min(where.Anchor - left, right - where.Anchor);
        left = where.Anchor - half;
        right = where.Anchor + half;
        break;
    }
    }

    // Only the figure gives way: the rest of a line stays as it is.
    const std::string before = alone ? std::string() : text.substr(0, figure->Start);
    const std::string after = alone ? std::string() : text.substr(figure->Start + figure->Length);
    const std::string open = figure->Sign == FigureSign::Parentheses ? "(" : figure->Sign == FigureSign::Minus ? "-" : "";
    const std::string close = figure->Sign == FigureSign::Parentheses ? ")" : "";
    const double fixed = canvas_.TextWidth(before + open + close + after, font_);
    const double hash = canvas_.TextWidth("#", font_);
    const double runs = hash > 0.0 ? std::floor((right - left - fixed) / hash + kEpsilon) : 1.0;
    const size_t count = runs < 1.0 ? 1 : static_cast<size_t>(runs);
    return {before + open + std::string(count, '#') + close + after, placed};
}

std::pair<double, double> TReport::Emit(const std::string& text, const Placement& where)
{
    if (text.empty())
        return {LeftOf(text, where), 0.0};
    // Text below the last line would be cut off the paper: continue on a
    // new page instead of losing it.
    if (y_ > LastLineY() + kEpsilon && y_ > FirstLineY() + kEpsilon)
        NewPage();
    EnsurePage();
    const auto [shown, placed] = HashedWhereTooWide(text, where);
    const double x = LeftOf(shown, placed);
    const Ink ink = InkOf(shown, x);
    if (ink.Right > ink.Left)
        LineInk().push_back(ink);
    if (PageShown())
        canvas_.DrawText(x, y_, shown, font_);
    return {x, canvas_.TextWidth(shown, font_)};
}

void TReport::PrintSegment(const std::string& segment, bool inTab)
{
    const double paper = PageWidth();
    if (!inTab || tabIndex_ >= tabs_.size()) {
        // Text before the first tab, or more tabs than stops: the text
        // carries on where the line is.
        x_ += Emit(segment, {TabJustify::Left, x_, x_, paper}).second;
        return;
    }
    const TabStop& tab = tabs_[tabIndex_++];
    const double margin = tab.Margin / 100.0;
    Placement where{tab.Justify, tab.Position + margin, tab.Position + margin, tab.Position + tab.Width - margin};
    switch (tab.Justify) {
    case TabJustify::Left: break;
    case TabJustify::Right: where.Anchor = where.Right; break;
    case TabJustify::Center: where.Anchor = tab.Position + tab.Width / 2.0; break;
    }
    const auto [x, width] = Emit(segment, where);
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

void TReport::PrintLeft(const std::string& text, double x) { Emit(text, {TabJustify::Left, x, x, PageWidth()}); }

void TReport::PrintCenter(const std::string& text, double x)
{
    Emit(text, {TabJustify::Center, x, 0.0, PageWidth()});
}

void TReport::PrintRight(const std::string& text, double x) { Emit(text, {TabJustify::Right, x, 0.0, x}); }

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
    ink_.clear();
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
