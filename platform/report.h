#pragma once
// The report printer: what every calculator report writes to. Plain C++ (no
// Qt here) so buffers stay free of the GUI. A TReport keeps the print
// position, the tab stops and the font, and turns each call into drawing
// on a TReportCanvas; a canvas is either a printer/PDF page (report_qt.h) or
// a recording that tests read back (report_recorder.h).
//
// Units are inches from the paper's top-left corner. The vertical position
// (YPos) is the baseline of the current line. Texts are UTF-8.
//
// Reports are laid out in fixed positions for the usual 10-point printer
// font; the user may choose any other. So the texts of a line are held until
// the line ends and only then drawn: where they stand as placed (every
// character a quarter inch inside the paper, which is as near its edges as
// printers print, and each text at least a blank from the next, so that no
// figure is read as part of another), they are drawn so. Otherwise the line
// is laid out again with the font's own widths: its texts move apart, left
// to right in the order of where they were put; those that do not fit move
// to lines of their own under it (a caption's figure under its caption, a
// row's last totals under their columns), and the lines that follow move
// down. Only a figure wider than the whole printable line prints as a run of
// '#', in parentheses or after a minus sign when negative, as an entry field
// shows it; other text that wide wraps at its blanks. (The engine lets
// through results of any size; the clipboard keeps the whole figure.) A
// line is never closer to the next than the printer font needs.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/chart_data.h"

namespace kelro {

enum class TabJustify { Left, Center, Right };

// One column of a report line. Text printed in the column is justified
// within [Position + margin, Position + Width - margin]; Margin is given in
// hundredths of an inch.
struct TabStop {
    double Position = 0.0;
    TabJustify Justify = TabJustify::Left;
    double Width = 0.0;
    double Margin = 0.0;
};

struct ReportFont {
    std::string Name = "Courier New";
    int Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct ReportPageSetup {
    int Copies = 1;
    int FirstPage = 1;
    int LastPage = 9999;
    double LinesPerInch = 6.0;
    double MarginLeft = 0.0;
    double MarginRight = 0.0;
    double MarginTop = 0.0;
    double MarginBottom = 0.0;
    bool Portrait = true;
};

// Drawing surface of one report. Coordinates in inches on the page.
class TReportCanvas {
public:
    virtual ~TReportCanvas() = default;
    virtual void BeginPage(int pageNumber) = 0;
    virtual void EndPage() = 0;
    // Draws text with its left end at x and its baseline at y.
    virtual void DrawText(double x, double baseline, const std::string& text, const ReportFont& font) = 0;
    virtual void DrawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void DrawBox(double left, double top, double right, double bottom) = 0;
    // A whole chart filling the rectangle: on paper it looks as the chart
    // does on the screen.
    virtual void DrawChart(const TChartData& chart, double left, double top, double right, double bottom) = 0;
    virtual double TextWidth(const std::string& text, const ReportFont& font) = 0;
    virtual double PageWidth() const = 0;
    virtual double PageHeight() const = 0;
};

class TReport {
public:
    // paperWidth: the "Paper Width" setting the finance reports centre on.
    TReport(TReportCanvas& canvas, const ReportPageSetup& setup, const ReportFont& font,
            double paperWidth = 8.5);
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // Font. The printer font is set before the body runs.
    const ReportFont& Font() const { return font_; }
    // A new face and size: the report's body font from here on.
    void SetFont(const std::string& name, int size);
    // The size alone: a title set larger leaves the lines as the body font
    // spaces them; a note or a body set smaller spaces them as it needs.
    void SetFontSize(int size);
    void SetBold(bool on) { font_.Bold = on; }
    void SetItalic(bool on) { font_.Italic = on; }
    void SetUnderline(bool on) { font_.Underline = on; }
    // Width of text in the current font, inches.
    double TextWidth(const std::string& text) const { return canvas_.TextWidth(text, font_); }
    // How far the current font's characters reach below their baseline,
    // inches: a rule under a line drawn nearer crosses its letters.
    double TextBelow() const;

    // Tab stops, used in the order they were set.
    void ClearTabs();
    void SetTab(double position, TabJustify justify, double width, double margin);
    const std::vector<TabStop>& Tabs() const { return tabs_; }

    // Print position. Asking for it ends the layout of the current line,
    // whose texts may have moved to lines below.
    double YPos();
    void SetYPos(double y);
    double XPos() const { return x_; }
    void SetXPos(double x) { x_ = x; }
    // 1 / lines per inch, or more where the font (the body font, or a
    // smaller one the report has set) is too large for that: its lines
    // would run into each other.
    double LineHeight() const;
    // Baseline of the first and of the last line that fit between the
    // top and bottom margins.
    double FirstLineY() const;
    double LastLineY() const;
    void GotoFirstLine();
    void GotoLastLine();

    // Prints text at the current position without ending the line. Each
    // tab in the text moves to the next tab stop, and the text up to the
    // next tab is justified in that stop's column.
    void Print(const std::string& text);
    // Print, then NewLine.
    void PrintLn(const std::string& text);
    // Text aligned at x on the current line; the position does not move.
    void PrintLeft(const std::string& text, double x);
    void PrintCenter(const std::string& text, double x);
    void PrintRight(const std::string& text, double x);
    void NewLine();
    void NewPage();
    // Whole lines still free below the current one before the bottom margin.
    int LinesLeft();

    void Line(double x1, double y1, double x2, double y2);
    void Box(double left, double top, double right, double bottom);
    void Chart(const TChartData& chart, double left, double top, double right, double bottom);

    int CurrentPage() const { return page_; }
    double PageWidth() const;
    double PageHeight() const;
    double PaperWidth() const { return paperWidth_; }
    // What printers print on: a quarter inch in from each edge of the
    // paper. Every character of a report lies inside.
    static constexpr double Unprintable = 0.25;
    double PrintableLeft() const { return Unprintable; }
    double PrintableRight() const { return PageWidth() - Unprintable; }
    const ReportPageSetup& Setup() const { return setup_; }

    // Ends the last page. Called by the runner after the body.
    void Finish();

private:
    // Where a text goes: justified at Anchor (its left end, right end or
    // centre).
    struct Placement {
        TabJustify Justify = TabJustify::Left;
        double Anchor = 0.0;
    };
    // A text of the current line waiting to be laid out.
    struct Pending {
        std::string Text;
        Placement Where;
        ReportFont Font;
    };
    // The inked part of a text on a line: blanks at either end print
    // nothing.
    struct Ink {
        double Left = 0.0;
        double Right = 0.0;
        double Blank = 0.0; // a blank of the text's font
        // A rule drawn in characters ("______"): rules of a line may run
        // into each other as one.
        bool Rule = false;
    };

    void EnsurePage();
    bool PageShown() const;
    // Holds text for the current line; returns where it goes as placed: its
    // left end and its width.
    std::pair<double, double> Emit(const std::string& text, const Placement& where);
    double LeftOf(const std::string& text, const Placement& where, const ReportFont& font) const;
    Ink InkOf(const std::string& text, double x, const ReportFont& font) const;
    void PrintSegment(const std::string& segment, bool inTab);
    // Lays out and draws the texts of the current line.
    void Flush();
    // Whether the texts stand as placed: on the printable part of the paper,
    // a blank apart from each other and from what the line already shows
    // (rules drawn in characters may meet).
    bool StandAsPlaced(const std::vector<Pending>& texts) const;
    void LayOutAgain(const std::vector<Pending>& texts);
    // The line below the current one, on a new page past the last line.
    void NextLineOfLayout();
    // Moves the current line to where a printer prints the characters of a
    // font of size: below the paper's top quarter inch, or on the next page
    // past its bottom one.
    void KeepLineOnPaper(int size);
    void Draw(const std::string& text, double x, const ReportFont& font);
    void EndPageAndBeginNext();

    TReportCanvas& canvas_;
    ReportPageSetup setup_;
    ReportFont font_;
    // The size of the body font, which sets the line height.
    int bodySize_ = 10;
    double paperWidth_;
    std::vector<TabStop> tabs_;
    size_t tabIndex_ = 0;
    double x_ = 0.0;
    double y_ = 0.0;
    int page_ = 1;
    bool pageOpen_ = false;
    std::vector<Pending> pending_;
    // What each baseline of the current page already shows, keyed by the
    // baseline in thousandths of an inch, so a text is never printed over
    // it.
    std::map<long, std::vector<Ink>> ink_;
};

// One report to deliver: single-page reports go straight to the printer,
// schedules to the preview window, from which the user prints.
enum class ReportDelivery { Direct, Preview };

using ReportBody = std::function<void(TReport&)>;

struct TReportJob {
    std::string Title;       // document name, the window caption
    std::string PrinterName; // "Default Printer" or a printer's name
    ReportPageSetup Setup;
    ReportFont Font;
    double PaperWidth = 8.5;
    ReportDelivery Delivery = ReportDelivery::Direct;
    ReportBody Body;
};

// Runs the body over canvas: begins page 1, sets the font, calls the body
// and finishes the last page. Exceptions of the body pass through.
void RenderReport(const TReportJob& job, TReportCanvas& canvas);

using ReportRunner = std::function<void(const TReportJob&)>;
// Delivers a job through the installed runner (the printer by default).
void RunReport(const TReportJob& job);
// Replaces the runner (tests); an empty function restores the printer.
// Returns the previous runner.
ReportRunner SetReportRunner(ReportRunner runner);

} // namespace kelro
