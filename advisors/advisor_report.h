#pragma once
// How the advisors' reports fit the paper at any printer font. Their
// layouts are positions in inches drawn for a 10-point font; each report
// keeps its layout wherever that fits the printable area at the font
// chosen, and otherwise moves its lines apart: captions wrap, a value goes
// to the right edge or under its caption, columns go one under another,
// narratives wrap to the paper. Every character stays a quarter inch inside
// the paper, lines never print over one another, and a figure is never
// cut: it prints whole, or as the report layer's run of '#' only where no
// line of the paper can hold it.
#include <string>
#include <vector>

#include "platform/report.h"

namespace kelro {

// The printable area: the report layer's, a quarter inch inside each edge
// of the paper.
constexpr double PrintableInset = TReport::Unprintable;
// The paper's size as a canvas gives it may be rounded to a hundredth of an
// inch (A4 is 8.27 inches wide, its page 595 points): the right and bottom
// ends keep that much more room.
constexpr double PaperRounding = 0.01;

class TReportFlow {
public:
    explicit TReportFlow(TReport& report) : report_(report) {}

    TReport& Report() { return report_; }
    const TReport& Report() const { return report_; }

    // The printable area's left and right ends, inches from the left edge.
    double Left() const { return report_.PrintableLeft(); }
    double Right() const { return report_.PrintableRight() - PaperRounding; }
    double Width(const std::string& text) const { return report_.TextWidth(text); }
    double Blank() const { return report_.TextWidth(" "); }

    // From one line's baseline to the next: the layout's six lines an inch,
    // or more where the font is taller than that, so no line prints over
    // the one above.
    double Step() const;
    void NewLine(int lines = 1);
    // A new page, its first line a quarter inch below the paper's top.
    void NewPage();
    // Whole lines still free below the current one above the printable
    // area's bottom.
    int LinesLeft() const;
    // From the current baseline down to the lowest the printable area
    // holds, inches.
    double RoomBelow() const;
    // Before a line is printed: a new page when the current line would
    // reach below the printable area.
    void Room();

    // Does text fit the printable area with its left end at x, its right
    // end at x, or its centre at x?
    bool FitsLeft(const std::string& text, double x) const;
    bool FitsRight(const std::string& text, double x) const;
    bool FitsCentred(const std::string& text, double x) const;

    // Text on the current line (no new line).
    void Left(const std::string& text, double x);
    void Right(const std::string& text, double x);
    // Text centred at x; wider than the printable area, it wraps into
    // lines, each centred. Ends on its last line.
    void Centred(const std::string& text, double x);
    // Text from x, wrapped between x and the printable area's right end.
    // Ends on its last line.
    void Wrapped(const std::string& text, double x);

    // A caption from x and its value ending at right, on one line where
    // they fit with room between them; else the caption wraps in the room
    // the value leaves, or over the whole width with the value on the line
    // under it. A value without a digit (a name) wraps as text; a figure is
    // never cut. Ends on the value's line.
    void CaptionValue(const std::string& caption, const std::string& value, double x, double right,
                      bool boldCaption = false);

    // A narrative: paragraphs of lines with an empty line between them.
    // Printed as they are from x where every line fits, else each
    // paragraph joined and wrapped to the printable area. Ends after its
    // last line (a new line follows every line).
    void Paragraphs(const std::vector<std::string>& lines, double x);

    // The lines text wraps into in the given width at the current font.
    std::vector<std::string> Wrap(const std::string& text, double width) const;

private:
    double Ascent() const;
    double Descent() const;
    // The lowest baseline the printable area holds at the current font.
    double LastBaseline() const;
    // Prints the lines of a text, each aligned at x (left) or ending at x.
    void Lines(const std::vector<std::string>& lines, double x, bool right);

    TReport& report_;
};

// The title of a single-page advisor report: the tab stops of the report
// (tab 1 left-justified at centre - w, tab 2 right-justified after it, w
// from the font size, margins 2), the title in bold centred at 1.5 inches,
// two new lines.
void PrintAdvisorOpening(TReportFlow& flow, const std::string& title, double centre);

// One line of a table: its caption and a value for each column (a line
// with fewer values leaves the last columns empty).
struct TTableLine {
    std::string Caption;
    std::vector<std::string> Values;
};

// A table of captions and value columns: the column headings, then each
// line. Laid out as drawn (captions from x, each column's values ending at
// its right end in rights) where that fits; else the columns move to the
// right end of the printable area and the captions wrap in the room left;
// with too little room for the captions, each line's caption prints over
// its values, which go one under another, each after its column heading.
// A blank line follows the headings. Ends after the last line.
void PrintTable(TReportFlow& flow, const std::vector<std::string>& headings, const std::vector<TTableLine>& lines,
                double x, const std::vector<double>& rights);

} // namespace kelro
