#include "platform/report.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

namespace kelro {

// Defined by the printer backend (report_qt.cpp).
void RunReportOnPrinter(const TReportJob& job);

namespace {
// The part of a line box above the baseline; the rest lies below it.
constexpr double kAscentShare = 0.8;
constexpr double kEpsilon = 1e-9;
// The height a line of the body font needs, in points per point of its
// size: the printer faces' ascent and descent and a little room between.
constexpr double kLineSpacing = 1.15;
// How far a text's face reaches above and below its baseline, in points
// per point of its size.
constexpr double kFaceAbove = 0.85;
constexpr double kFaceBelow = 0.3;
// What two texts a blank apart may lack of it: the printer's face measures
// its characters to a fraction of a point, not to 0.6 of the size.
constexpr double kBlankSlack = 0.02;

ReportRunner& Runner()
{
    static ReportRunner runner;
    return runner;
}

constexpr const char* kBlanks = " \t";

enum class FigureSign { None, Minus, Parentheses };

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

// A word (or a text of a line) that is a figure.
bool IsFigure(const std::string& text)
{
    return !text.empty() && text.find_first_of(kBlanks) == std::string::npos && SignOfFigure(text).has_value();
}

// A text of a line as the layout moves it: a run of characters that stays
// together (a caption, a figure), with where it was put.
struct Atom {
    std::string Text;
    ReportFont Font;
    double Natural = 0.0; // left end as placed
    double Width = 0.0;
    double Blank = 0.0;   // a blank of its font
    // The order of the line: where its text was anchored, then the order
    // of the calls.
    double Key = 0.0;
    size_t Order = 0;
    bool Fixed = false; // drawn already: it stays where it is
    bool Opens = false; // begins a caption and what follows it
};

bool Before(const Atom* a, const Atom* b) { return a->Key < b->Key || (a->Key == b->Key && a->Order < b->Order); }

double Gap(const Atom& a, const Atom& b) { return std::max(a.Blank, b.Blank); }

// Where the atoms of one line go, in their order: each where it was put
// unless the one before it or the paper's printable part [left, right]
// pushes it along, a blank from the next; none when they do not fit.
std::optional<std::vector<double>> Fit(const std::vector<const Atom*>& line, double left, double right)
{
    const size_t n = line.size();
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        const Atom& a = *line[i];
        const double after = i > 0 ? x[i - 1] + line[i - 1]->Width + Gap(*line[i - 1], a) : left;
        if (a.Fixed) {
            x[i] = a.Natural;
            if (i > 0 && x[i] < after - kEpsilon)
                return std::nullopt;
        } else {
            x[i] = std::max({a.Natural, left, after});
        }
    }
    double limit = right;
    for (size_t i = n; i-- > 0;) {
        const Atom& a = *line[i];
        if (a.Fixed) {
            if (x[i] + a.Width > limit + kEpsilon && limit < right)
                return std::nullopt;
        } else {
            x[i] = std::min(x[i], limit - a.Width);
        }
        if (i > 0)
            limit = x[i] - Gap(*line[i - 1], a);
    }
    for (size_t i = 0; i < n; ++i) {
        if (!line[i]->Fixed && x[i] < left - kEpsilon)
            return std::nullopt;
        if (i > 0 && x[i] < x[i - 1] + line[i - 1]->Width + Gap(*line[i - 1], *line[i]) - kEpsilon)
            return std::nullopt;
    }
    return x;
}

std::vector<const Atom*> With(const std::vector<const Atom*>& line, const Atom* a)
{
    std::vector<const Atom*> more = line;
    more.insert(std::upper_bound(more.begin(), more.end(), a, Before), a);
    return more;
}

// The length of the longest start of text, cut between UTF-8 characters,
// no wider than room (at least one character).
size_t CharactersWithin(const std::string& text, double room, const std::function<double(const std::string&)>& width)
{
    size_t end = 0;
    for (size_t next = 1; next <= text.size(); ++next) {
        if (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            continue;
        if (end > 0 && width(text.substr(0, next)) > room + kEpsilon)
            break;
        end = next;
    }
    return end;
}
} // namespace

TReport::TReport(TReportCanvas& canvas, const ReportPageSetup& setup, const ReportFont& font,
                 double paperWidth)
    : canvas_(canvas), setup_(setup), font_(font), bodySize_(font.Size > 0 ? font.Size : 10), paperWidth_(paperWidth)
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
    bodySize_ = font_.Size;
}

void TReport::SetFontSize(int size) { font_.Size = size > 0 ? size : 10; }

double TReport::TextBelow() const { return kFaceBelow * font_.Size / 72.0; }

void TReport::ClearTabs()
{
    tabs_.clear();
    tabIndex_ = 0;
}

void TReport::SetTab(double position, TabJustify justify, double width, double margin)
{
    tabs_.push_back(TabStop{position, justify, width, margin});
}

double TReport::YPos()
{
    Flush();
    return y_;
}

void TReport::SetYPos(double y)
{
    if (std::fabs(y - y_) > kEpsilon)
        Flush();
    y_ = y;
}

double TReport::LineHeight() const
{
    // A title or note set larger than the body does not space the lines
    // out, nor does a body the report sets smaller than the printer font.
    const double set = 1.0 / setup_.LinesPerInch;
    const double needed = kLineSpacing * std::min(font_.Size, bodySize_) / 72.0;
    return needed > set ? needed : set;
}

double TReport::FirstLineY() const { return setup_.MarginTop + LineHeight() * kAscentShare; }

double TReport::LastLineY() const
{
    const double bottom = PageHeight() - setup_.MarginBottom - LineHeight() * (1.0 - kAscentShare);
    const double first = FirstLineY();
    if (bottom <= first)
        return first;
    return first + std::floor((bottom - first) / LineHeight() + kEpsilon) * LineHeight();
}

void TReport::GotoFirstLine()
{
    Flush();
    y_ = FirstLineY();
    x_ = setup_.MarginLeft;
    tabIndex_ = 0;
}

void TReport::GotoLastLine()
{
    Flush();
    y_ = LastLineY();
    x_ = setup_.MarginLeft;
    tabIndex_ = 0;
}

int TReport::LinesLeft()
{
    Flush();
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

double TReport::LeftOf(const std::string& text, const Placement& where, const ReportFont& font) const
{
    switch (where.Justify) {
    case TabJustify::Left: break;
    case TabJustify::Right: return where.Anchor - canvas_.TextWidth(text, font);
    case TabJustify::Center: return where.Anchor - canvas_.TextWidth(text, font) / 2.0;
    }
    return where.Anchor;
}

TReport::Ink TReport::InkOf(const std::string& text, double x, const ReportFont& font) const
{
    const double blank = canvas_.TextWidth(" ", font);
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {x, x, blank};
    const size_t last = text.find_last_not_of(kBlanks);
    const double left = x + (first > 0 ? canvas_.TextWidth(text.substr(0, first), font) : 0.0);
    const std::string inked = text.substr(first, last + 1 - first);
    return {left, left + canvas_.TextWidth(inked, font), blank, inked.find_first_not_of("_-=") == std::string::npos};
}

std::pair<double, double> TReport::Emit(const std::string& text, const Placement& where)
{
    const double x = LeftOf(text, where, font_);
    if (text.empty())
        return {x, 0.0};
    // A line below the last one would be cut off the paper: it starts a
    // new page instead of being lost.
    if (pending_.empty() && y_ > LastLineY() + kEpsilon && y_ > FirstLineY() + kEpsilon)
        NewPage();
    EnsurePage();
    pending_.push_back({text, where, font_});
    return {x, canvas_.TextWidth(text, font_)};
}

void TReport::Draw(const std::string& text, double x, const ReportFont& font)
{
    const Ink ink = InkOf(text, x, font);
    if (ink.Right > ink.Left)
        ink_[std::lround(y_ * 1000.0)].push_back(ink);
    if (PageShown())
        canvas_.DrawText(x, y_, text, font);
}

bool TReport::StandAsPlaced(const std::vector<Pending>& texts) const
{
    std::vector<Ink> inks;
    if (const auto shown = ink_.find(std::lround(y_ * 1000.0)); shown != ink_.end())
        inks = shown->second;
    for (const Pending& t : texts) {
        const Ink ink = InkOf(t.Text, LeftOf(t.Text, t.Where, t.Font), t.Font);
        if (ink.Right <= ink.Left)
            continue;
        if (ink.Left < PrintableLeft() - kEpsilon || ink.Right > PrintableRight() + kEpsilon)
            return false;
        inks.push_back(ink);
    }
    std::sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) { return a.Left < b.Left; });
    // Each against the furthest reach of those before it, so that a text
    // lying within a longer one is found too.
    const Ink* reach = nullptr;
    for (const Ink& ink : inks) {
        // A blank's width as the printer's face rounds it is a blank.
        if (reach && !(reach->Rule && ink.Rule) &&
            ink.Left < reach->Right + std::max(reach->Blank, ink.Blank) * (1.0 - kBlankSlack))
            return false;
        if (!reach || ink.Right > reach->Right)
            reach = &ink;
    }
    return true;
}

void TReport::KeepLineOnPaper(int size)
{
    // Below the last line a printer reaches the line starts the next page;
    // above the first it moves down to it.
    if (y_ + kFaceBelow * size / 72.0 > PageHeight() - Unprintable + kEpsilon && y_ > FirstLineY() + kEpsilon)
        EndPageAndBeginNext();
    y_ = std::max(y_, Unprintable + kFaceAbove * size / 72.0);
}

void TReport::Flush()
{
    if (pending_.empty())
        return;
    std::vector<Pending> texts;
    texts.swap(pending_);
    int size = 0;
    for (const Pending& t : texts)
        size = std::max(size, t.Font.Size);
    KeepLineOnPaper(size);
    if (StandAsPlaced(texts)) {
        for (const Pending& t : texts)
            Draw(t.Text, LeftOf(t.Text, t.Where, t.Font), t.Font);
        return;
    }
    LayOutAgain(texts);
}

void TReport::LayOutAgain(const std::vector<Pending>& texts)
{
    const double left = PrintableLeft();
    const double right = PrintableRight();
    std::deque<Atom> atoms;
    size_t order = 0;

    // What a line shows already stays where it is: the current one's and
    // those of the lines below it on the page, where the layout may carry
    // texts.
    const auto shownOn = [&](size_t k) {
        std::vector<const Atom*> shown;
        const double y = y_ + static_cast<double>(k) * LineHeight();
        if (k > 0 && y > LastLineY() + kEpsilon)
            return shown; // on the next page
        if (const auto drawn = ink_.find(std::lround(y * 1000.0)); drawn != ink_.end())
            for (const Ink& ink : drawn->second) {
                Atom& a = atoms.emplace_back();
                a.Natural = ink.Left;
                a.Width = ink.Right - ink.Left;
                a.Blank = ink.Blank;
                a.Key = ink.Left;
                a.Order = order++;
                a.Fixed = true;
                shown.push_back(&a);
            }
        std::sort(shown.begin(), shown.end(), Before);
        return shown;
    };

    // Each text cut where it has two blanks or more in a row: a line of
    // caption and figure made as one text comes apart as two.
    std::vector<const Atom*> moving;
    for (const Pending& t : texts) {
        const double x = LeftOf(t.Text, t.Where, t.Font);
        const double blank = canvas_.TextWidth(" ", t.Font);
        bool first = true;
        for (size_t start = t.Text.find_first_not_of(kBlanks); start != std::string::npos;) {
            size_t end = start;
            for (;;) {
                end = t.Text.find_first_of(kBlanks, end);
                if (end == std::string::npos || end + 1 >= t.Text.size() || t.Text[end] == '\t' ||
                    t.Text.find_first_not_of(kBlanks, end) != end + 1)
                    break;
                ++end;
            }
            end = std::min(end, t.Text.size());
            Atom& a = atoms.emplace_back();
            a.Text = t.Text.substr(start, end - start);
            a.Font = t.Font;
            a.Natural = x + canvas_.TextWidth(t.Text.substr(0, start), t.Font);
            a.Width = canvas_.TextWidth(a.Text, t.Font);
            a.Blank = blank;
            a.Key = t.Where.Anchor;
            a.Order = order++;
            a.Opens = first && t.Where.Justify != TabJustify::Right;
            first = false;
            moving.push_back(&a);
            start = t.Text.find_first_not_of(kBlanks, end);
        }
    }
    std::stable_sort(moving.begin(), moving.end(), Before);

    const auto width = [this](const ReportFont& font) {
        return [this, &font](const std::string& text) { return canvas_.TextWidth(text, font); };
    };
    // A text too wide for a line of its own: a figure as its run of '#'
    // with its sign, other text in lines cut at its blanks (a word longer
    // than a line at a character).
    const auto pieces = [&](const Atom& a) {
        std::vector<const Atom*> out;
        const auto piece = [&](std::string text, double natural) {
            Atom& p = atoms.emplace_back(a);
            p.Text = std::move(text);
            p.Natural = natural;
            p.Width = canvas_.TextWidth(p.Text, a.Font);
            p.Order = order++;
            out.push_back(&p);
        };
        const auto hashed = [&](const std::string& figure, double room) {
            const FigureSign sign = *SignOfFigure(figure);
            const std::string open = sign == FigureSign::Parentheses ? "(" : sign == FigureSign::Minus ? "-" : "";
            const std::string close = sign == FigureSign::Parentheses ? ")" : "";
            const double hash = canvas_.TextWidth("#", a.Font);
            const double runs =
                hash > 0.0 ? std::floor((room - canvas_.TextWidth(open + close, a.Font)) / hash + kEpsilon) : 1.0;
            return open + std::string(runs < 1.0 ? 1 : static_cast<size_t>(runs), '#') + close;
        };
        if (IsFigure(a.Text)) {
            piece(hashed(a.Text, right - left), left);
            return out;
        }
        // The wrapped lines keep the text's left edge where a fair part of
        // the line is left beside it.
        const double from = a.Natural > left && right - a.Natural >= (right - left) / 3.0 ? a.Natural : left;
        const double room = right - from;
        const auto fits = width(a.Font);
        std::string line;
        for (size_t start = a.Text.find_first_not_of(' '); start != std::string::npos;) {
            const size_t end = std::min(a.Text.find(' ', start), a.Text.size());
            std::string word = a.Text.substr(start, end - start);
            start = a.Text.find_first_not_of(' ', end);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (fits(joined) <= room + kEpsilon) {
                line = joined;
                continue;
            }
            if (!line.empty())
                piece(line, from);
            line.clear();
            while (fits(word) > room + kEpsilon) {
                if (IsFigure(word)) {
                    word = hashed(word, room);
                    break;
                }
                const size_t cut = CharactersWithin(word, room, fits);
                piece(word.substr(0, cut), from);
                word.erase(0, cut);
            }
            line = word;
        }
        if (!line.empty())
            piece(line, from);
        return out;
    };

    // Line by line below the current one: a caption and what follows it go
    // on the first line from where the one before began that takes them,
    // its figures each on the first line from the one before it that takes
    // it.
    std::vector<std::vector<const Atom*>> lines{shownOn(0)};
    size_t groupStart = 0, previous = 0;
    const auto place = [&](const Atom* a, size_t from) {
        for (size_t k = from;; ++k) {
            if (k == lines.size()) {
                if (!Fit({a}, left, right))
                    break;
                lines.push_back(shownOn(k));
            }
            if (auto more = With(lines[k], a); Fit(more, left, right)) {
                lines[k] = std::move(more);
                return k;
            }
        }
        // Too wide for any line: in pieces, each on the first line from
        // the one before that takes it.
        for (const Atom* p : pieces(*a)) {
            for (;; ++from) {
                if (from == lines.size())
                    lines.push_back(shownOn(from));
                if (auto more = With(lines[from], p); Fit(more, left, right)) {
                    lines[from] = std::move(more);
                    break;
                }
                // A character wider than the line (a font of inches) goes
                // on a line with nothing else on it all the same.
                if (lines[from].empty()) {
                    lines[from].push_back(p);
                    break;
                }
            }
        }
        return from;
    };
    // A caption and its figures that fit on a line together go there
    // together: on the first line from where the one before began.
    const auto placeTogether = [&](const std::vector<const Atom*>& group, size_t from) -> std::optional<size_t> {
        for (size_t k = from;; ++k) {
            std::vector<const Atom*> more = k < lines.size() ? lines[k] : shownOn(k);
            for (const Atom* a : group)
                more = With(more, a);
            if (Fit(more, left, right)) {
                if (k == lines.size())
                    lines.emplace_back();
                lines[k] = std::move(more);
                return k;
            }
            if (k >= lines.size())
                return std::nullopt;
        }
    };
    for (size_t i = 0; i < moving.size();) {
        size_t end = i + 1;
        while (end < moving.size() && !moving[end]->Opens)
            ++end;
        const std::vector<const Atom*> group(moving.begin() + static_cast<std::ptrdiff_t>(i),
                                             moving.begin() + static_cast<std::ptrdiff_t>(end));
        if (moving[i]->Opens && end - i > 1) {
            if (const auto k = placeTogether(group, groupStart)) {
                groupStart = previous = *k;
                i = end;
                continue;
            }
        }
        for (; i < end; ++i) {
            if (moving[i]->Opens) {
                groupStart = place(moving[i], groupStart);
                previous = groupStart;
            } else {
                previous = place(moving[i], previous);
            }
        }
    }

    int size = 0;
    for (const Pending& t : texts)
        size = std::max(size, t.Font.Size);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) {
            NextLineOfLayout();
            KeepLineOnPaper(size);
        }
        const auto x = Fit(lines[k], left, right);
        for (size_t i = 0; i < lines[k].size(); ++i) {
            const Atom& a = *lines[k][i];
            if (!a.Fixed)
                Draw(a.Text, x ? (*x)[i] : left, a.Font);
        }
    }
}

void TReport::NextLineOfLayout()
{
    y_ += LineHeight();
    if (y_ > LastLineY() + kEpsilon && y_ > FirstLineY() + kEpsilon)
        EndPageAndBeginNext();
}

void TReport::EndPageAndBeginNext()
{
    if (pageOpen_) {
        canvas_.EndPage();
        pageOpen_ = false;
    }
    ++page_;
    ink_.clear();
    y_ = FirstLineY();
    EnsurePage();
}

void TReport::PrintSegment(const std::string& segment, bool inTab)
{
    if (!inTab || tabIndex_ >= tabs_.size()) {
        // Text before the first tab, or more tabs than stops: the text
        // carries on where the line is.
        x_ += Emit(segment, {TabJustify::Left, x_}).second;
        return;
    }
    const TabStop& tab = tabs_[tabIndex_++];
    const double margin = tab.Margin / 100.0;
    Placement where{tab.Justify, tab.Position + margin};
    switch (tab.Justify) {
    case TabJustify::Left: break;
    case TabJustify::Right: where.Anchor = tab.Position + tab.Width - margin; break;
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

void TReport::PrintLeft(const std::string& text, double x) { Emit(text, {TabJustify::Left, x}); }

void TReport::PrintCenter(const std::string& text, double x) { Emit(text, {TabJustify::Center, x}); }

void TReport::PrintRight(const std::string& text, double x) { Emit(text, {TabJustify::Right, x}); }

void TReport::NewLine()
{
    Flush();
    y_ += LineHeight();
    x_ = setup_.MarginLeft;
    tabIndex_ = 0;
}

void TReport::NewPage()
{
    Flush();
    EndPageAndBeginNext();
    x_ = setup_.MarginLeft;
    tabIndex_ = 0;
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
    Flush();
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
