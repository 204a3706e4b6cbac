#pragma once
// The look of one kind of cash-flow schedule, as data its buffer gives once
// (Layout()): the page set-ups of its two reports, the columns of its grid
// and of its clipboard table, and the headings, row line and year totals of
// its schedule report. The shared schedule buffer and window draw every
// schedule from it; what a calculator prints above the rows (its summary and
// cover lines) it writes itself, through the helpers of TScheduleBuffer.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/report.h"

namespace kelro {

// One column of the grid and of the Schedule page's clipboard table: the
// row's label, its date or one of its numbers, and how the clipboard writes
// it ("%15s" for the heading cells, "%15.2m" for the values).
template <class Row>
struct TScheduleColumn {
    enum class Kind { Label, Date, Number };
    Kind What = Kind::Number;
    double Row::*Field = nullptr; // a number's field
    std::string HeadingFormat;
    std::string ValueFormat;
    // The clipboard's heading cells, one per heading line, top first.
    std::vector<std::string> Headings;

    static TScheduleColumn Label(std::string format, std::vector<std::string> headings)
    {
        return {Kind::Label, nullptr, format, format, std::move(headings)};
    }
    static TScheduleColumn Date(std::string format, std::vector<std::string> headings)
    {
        return {Kind::Date, nullptr, format, format, std::move(headings)};
    }
    static TScheduleColumn Number(double Row::*field, std::string headingFormat, std::string valueFormat,
                                  std::vector<std::string> headings)
    {
        return {Kind::Number, field, std::move(headingFormat), std::move(valueFormat), std::move(headings)};
    }
};

// A text of the schedule report's column headings, right-aligned at At.
struct TReportHeading {
    std::string Text;
    double At = 0;
};

// One text of a row's line in the schedule report, right-aligned at At.
template <class Row>
struct TReportColumn {
    double At = 0;
    std::function<std::string(const Row&)> Text;
};

// The totals under the last row of each calendar year: a short rule from
// RuleFrom to RuleTo just under the row, then "Annual Totals:" in italic
// right-aligned at CaptionAt and, at each sum's right edge, what the year's
// rows add up to in money; with Running, a line "Running Totals:" of the
// same sums over every row printed so far.
template <class Row>
struct TYearTotals {
    struct Sum {
        double At = 0;
        std::function<double(const Row&)> Of;
    };
    double RuleFrom = 0, RuleTo = 0;
    double CaptionAt = 0;
    std::vector<Sum> Sums;
    bool Running = false;
};

template <class Row>
struct TScheduleLayout {
    ReportPageSetup SummaryPage;
    ReportPageSetup SchedulePage;
    std::vector<TScheduleColumn<Row>> Columns;
    // The schedule report's heading lines, top first, in bold italic.
    std::vector<std::vector<TReportHeading>> Headings;
    std::vector<TReportColumn<Row>> RowLine;
    std::optional<TYearTotals<Row>> YearTotals;
};

// A line of a centred block (cover page, summary): text, or a blank line.
struct TCentredLine {
    std::string Text;
    bool Blank = false;
};

// A line of a two-column summary: two captions and their values, or a blank
// line.
struct TPairLine {
    std::string Caption1, Value1, Caption2, Value2;
    bool Blank = false;
};

inline TCentredLine BlankLine() { return {{}, true}; }
inline TPairLine BlankPair() { return {{}, {}, {}, {}, true}; }

// Where a two-column summary puts its captions (left edges) and values
// (right edges).
struct TPairColumns {
    double Caption1 = 0, Value1 = 0, Caption2 = 0, Value2 = 0;
};

} // namespace kelro
