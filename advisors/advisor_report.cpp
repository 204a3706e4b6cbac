#include "advisors/advisor_report.h"

#include <algorithm>
#include <cmath>

#include "platform/report_paragraph.h"
#include "shell/calc_buffer.h"

namespace kelro {

namespace {

constexpr double kEpsilon = 1e-9;
constexpr double kPointsPerInch = 72.0;
// Of the point size: what the report faces reach above and below the
// baseline (Liberation Mono 0.83 and 0.30, the Serif and Sans a little
// more above and less below), and the line they need with a little air.
constexpr double kAscentShare = 0.95;
constexpr double kDescentShare = 0.32;
constexpr double kLineShare = 1.15;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The ink of a text placed with its left end at x: its blanks at either
// end print nothing.
struct Ink {
    double Left = 0.0;
    double Right = 0.0;
    bool Empty = true;
};

Ink InkOf(const TReportFlow& flow, const std::string& text, double x)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {x, x, true};
    const double left = x + flow.Width(text.substr(0, first));
    const double right = left + flow.Width(text.substr(first, text.find_last_not_of(' ') + 1 - first));
    return {left, right, false};
}

} // namespace

// ---- the flow ----------------------------------------------------------------------

double TReportFlow::Ascent() const { return report_.Font().Size / kPointsPerInch * kAscentShare; }
double TReportFlow::Descent() const { return report_.Font().Size / kPointsPerInch * kDescentShare; }

double TReportFlow::Step() const
{
    return std::max(report_.LineHeight(), report_.Font().Size / kPointsPerInch * kLineShare);
}

double TReportFlow::LastBaseline() const
{
    return std::min(report_.LastLineY(), report_.PageHeight() - PrintableInset - PaperRounding - Descent());
}

void TReportFlow::NewLine(int lines)
{
    report_.SetYPos(report_.YPos() + Step() * lines);
    report_.SetXPos(report_.Setup().MarginLeft);
}

void TReportFlow::NewPage()
{
    report_.NewPage();
    report_.SetYPos(std::max(report_.YPos(), PrintableInset + Ascent()));
}

int TReportFlow::LinesLeft() const
{
    const double free = (LastBaseline() - report_.YPos()) / Step();
    return free <= 0.0 ? 0 : static_cast<int>(std::floor(free + kEpsilon));
}

double TReportFlow::RoomBelow() const { return LastBaseline() - report_.YPos(); }

void TReportFlow::Room()
{
    if (report_.YPos() > LastBaseline() + kEpsilon)
        NewPage();
    else if (report_.YPos() < PrintableInset + Ascent() - kEpsilon)
        report_.SetYPos(PrintableInset + Ascent());
}

bool TReportFlow::FitsLeft(const std::string& text, double x) const
{
    const Ink ink = InkOf(*this, text, x);
    return ink.Empty || (ink.Left >= Left() - kEpsilon && ink.Right <= Right() + kEpsilon);
}

bool TReportFlow::FitsRight(const std::string& text, double x) const { return FitsLeft(text, x - Width(text)); }

bool TReportFlow::FitsCentred(const std::string& text, double x) const
{
    return FitsLeft(text, x - Width(text) / 2.0);
}

void TReportFlow::Left(const std::string& text, double x)
{
    Room();
    report_.PrintLeft(text, x);
}

void TReportFlow::Right(const std::string& text, double x)
{
    Room();
    report_.PrintRight(text, x);
}

std::vector<std::string> TReportFlow::Wrap(const std::string& text, double width) const
{
    return WrapToWidth(report_, text, width);
}

void TReportFlow::Lines(const std::vector<std::string>& lines, double x, bool right)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            NewLine();
        const double w = Width(lines[i]);
        // A line of one word wider than the room: as far left as it needs.
        double left = right ? x - w : x;
        left = std::max(Left(), std::min(left, Right() - w));
        this->Left(lines[i], left);
    }
}

void TReportFlow::Centred(const std::string& text, double x)
{
    if (FitsCentred(text, x)) {
        Room();
        report_.PrintCenter(text, x);
        return;
    }
    const std::vector<std::string> lines = Wrap(Trimmed(text), Right() - Left());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            NewLine();
        const double w = Width(lines[i]);
        const double left = std::max(Left(), std::min(x - w / 2.0, Right() - w));
        this->Left(lines[i], left);
    }
}

void TReportFlow::Wrapped(const std::string& text, double x)
{
    if (FitsLeft(text, x)) {
        Left(text, x);
        return;
    }
    const double from = std::max(x, Left());
    Lines(Wrap(text, Right() - from), from, false);
}

void TReportFlow::CaptionValue(const std::string& caption, const std::string& value, double x, double right,
                               bool boldCaption)
{
    const bool bold = report_.Font().Bold;
    const std::string shownCaption = Trimmed(caption);
    const std::string shownValue = Trimmed(value);
    const double from = std::max(x, Left());
    const double to = std::min(right, Right());
    const double width = to - from;
    const double gap = 2.0 * Blank();
    const double valueWidth = Width(shownValue);
    report_.SetBold(boldCaption || bold);
    const double captionWidth = Width(shownCaption);
    report_.SetBold(bold);

    const auto printValue = [&] {
        if (valueWidth <= width + kEpsilon || HoldsDigit(shownValue))
            Lines({shownValue}, to, true);
        else
            Lines(Wrap(shownValue, width), to, true);
    };
    if (shownCaption.empty()) {
        Wrapped(shownValue, from);
        return;
    }
    if (captionWidth + gap + valueWidth <= width + kEpsilon) {
        report_.SetBold(boldCaption || bold);
        Left(shownCaption, from);
        report_.SetBold(bold);
        if (!shownValue.empty())
            Right(shownValue, to);
        return;
    }
    // The caption wraps beside its value while it keeps half the width,
    // else over the whole width with the value under it.
    const double beside = width - valueWidth - gap;
    const bool valueBeside = beside >= width / 2.0;
    report_.SetBold(boldCaption || bold);
    Lines(Wrap(shownCaption, valueBeside ? beside : width), from, false);
    report_.SetBold(bold);
    if (shownValue.empty())
        return;
    if (!valueBeside)
        NewLine();
    printValue();
}

void TReportFlow::Paragraphs(const std::vector<std::string>& lines, double x)
{
    const bool asTheyAre =
        std::all_of(lines.begin(), lines.end(), [&](const std::string& line) { return FitsLeft(line, x); });
    if (asTheyAre) {
        for (const std::string& line : lines) {
            if (!line.empty())
                Left(line, x);
            NewLine();
        }
        return;
    }
    const double from = std::max(x, Left());
    std::string paragraph;
    const auto flush = [&] {
        if (paragraph.empty())
            return;
        Lines(Wrap(paragraph, Right() - from), from, false);
        NewLine();
        paragraph.clear();
    };
    for (const std::string& line : lines) {
        if (line.empty()) {
            flush();
            NewLine();
            continue;
        }
        paragraph += paragraph.empty() ? line : " " + Trimmed(line);
    }
    flush();
}

// ---- openings and tables ----------------------------------------------------------------

void PrintAdvisorOpening(TReportFlow& flow, const std::string& title, double centre)
{
    TReport& report = flow.Report();
    SetOpeningTabs(report, centre);
    report.SetYPos(1.5);
    report.SetBold(true);
    flow.Centred(title, centre);
    report.SetBold(false);
    flow.NewLine(2);
}

namespace {

// Does the table fit as drawn: each caption clear of the first value, each
// value clear of the next, all inside the printable area?
bool TableFitsAsDrawn(const TReportFlow& flow, const std::vector<std::string>& headings,
                      const std::vector<TTableLine>& lines, double x, const std::vector<double>& rights)
{
    const double blank = flow.Blank();
    const auto rowFits = [&](const std::string& caption, const std::vector<std::string>& values) {
        double end = caption.empty() ? -1e9 : InkOf(flow, caption, x).Right;
        if (!caption.empty() && !flow.FitsLeft(caption, x))
            return false;
        for (size_t c = 0; c < values.size() && c < rights.size(); ++c) {
            const Ink ink = InkOf(flow, values[c], rights[c] - flow.Width(values[c]));
            if (ink.Empty)
                continue;
            if (ink.Left < end + blank - kEpsilon || !flow.FitsRight(values[c], rights[c]))
                return false;
            end = ink.Right;
        }
        return true;
    };
    if (!rowFits("", headings))
        return false;
    return std::all_of(lines.begin(), lines.end(),
                       [&](const TTableLine& line) { return rowFits(line.Caption, line.Values); });
}

} // namespace

void PrintTable(TReportFlow& flow, const std::vector<std::string>& headings, const std::vector<TTableLine>& lines,
                double x, const std::vector<double>& rights)
{
    if (TableFitsAsDrawn(flow, headings, lines, x, rights)) {
        for (size_t c = 0; c < headings.size() && c < rights.size(); ++c)
            flow.Right(headings[c], rights[c]);
        flow.NewLine(2);
        for (const TTableLine& line : lines) {
            flow.Left(line.Caption, x);
            for (size_t c = 0; c < line.Values.size() && c < rights.size(); ++c)
                flow.Right(line.Values[c], rights[c]);
            flow.NewLine();
        }
        return;
    }

    // Each column as wide as its widest text, two blanks apart, the last
    // ending at the printable area's right end.
    const size_t columns = headings.size();
    std::vector<double> widths(columns, 0.0);
    for (size_t c = 0; c < columns; ++c) {
        widths[c] = flow.Width(Trimmed(headings[c]));
        for (const TTableLine& line : lines)
            if (c < line.Values.size())
                widths[c] = std::max(widths[c], flow.Width(Trimmed(line.Values[c])));
    }
    const double gap = 2.0 * flow.Blank();
    const double from = std::max(x, flow.Left());
    std::vector<double> ends(columns, flow.Right());
    for (size_t c = columns - 1; c > 0; --c)
        ends[c - 1] = ends[c] - widths[c] - gap;
    const double captionRoom = columns == 0 ? flow.Right() - from : ends[0] - widths[0] - gap - from;

    if (captionRoom >= (flow.Right() - from) / 3.0) {
        for (size_t c = 0; c < columns; ++c)
            flow.Right(Trimmed(headings[c]), ends[c]);
        flow.NewLine(2);
        for (const TTableLine& line : lines) {
            const std::vector<std::string> caption = flow.Wrap(Trimmed(line.Caption), captionRoom);
            for (size_t i = 0; i < caption.size(); ++i) {
                if (i > 0)
                    flow.NewLine();
                flow.Left(caption[i], from);
            }
            for (size_t c = 0; c < line.Values.size() && c < columns; ++c)
                flow.Right(Trimmed(line.Values[c]), ends[c]);
            flow.NewLine();
        }
        return;
    }

    // Too narrow for columns: each caption over its values, one a line,
    // each after its column's heading.
    const double indent = 2.0 * flow.Blank();
    for (const TTableLine& line : lines) {
        if (line.Values.size() <= 1) {
            flow.CaptionValue(line.Caption, line.Values.empty() ? std::string() : line.Values[0], from,
                              flow.Right());
            flow.NewLine();
            continue;
        }
        flow.Wrapped(Trimmed(line.Caption), from);
        flow.NewLine();
        for (size_t c = 0; c < line.Values.size() && c < columns; ++c) {
            flow.CaptionValue(headings[c], line.Values[c], from + indent, flow.Right());
            flow.NewLine();
        }
    }
}

} // namespace kelro
