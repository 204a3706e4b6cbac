// The lease-versus-buy buffer's clipboard text and its two reports, the
// narrative (the answers in four titled groups, then the narrative) and the
// cash flows (four year columns a page, fewer where a larger printer font
// leaves no room for four).
#include "advisors/lease_buy_buffer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "advisors/advisor_report.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"

namespace kelro {

namespace {

std::string YesNo(bool v) { return v ? "Yes" : "No"; }

// The rows of the table the cash-flow report leaves out (their labels are
// printed with the row above) and those that only underline the row above.
bool SkippedInReport(int r) { return r == 3 || r == 30 || r == 43; }
// Separator rows take no label width. In the report they draw a rule 0.1 below the row above
// rather than a line of their own.
bool IsSeparator(int r) { return r == 9 || r == 21 || r == 38 || r == 55; }

// Printing date and time: the date as the window's date mask writes it.
std::string PrintedAt()
{
    // An empty date mask falls back to month/day/year with a four-digit year.
    const std::string mask = GlobalMasks().GetDateMask(true);
    const std::string text = DateInPicture(Today(), mask.empty() ? "mm/dd/yyyy" : mask);
    // The clock time is read from the system clock in local time, apart from Today(). It prints as
    // hour:minute with AM/PM, e.g. 03:07 PM, which fits the 16-byte buffer with room to spare.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%I:%M %p", &local);
    return text + " " + clock;
}

} // namespace

std::vector<TInputSection> TbufLeaseBuy::Sections() const
{
    const auto row = [](TInputSection& section, const char* format, const std::string& label,
                        const FormatArg& value) {
        const std::string f(format);
        section.Line(f, f + "\r\n", Caption(label), value);
    };
    // The groups come in a fixed order (General, Purchase, Lease, Business Rules), and each
    // heading ends in ": ".
    std::vector<TInputSection> s(4);
    s[0].Heading = "General Information: ";
    TInputSection& g = s[0];
    row(g, "%-45s %16s", Rec.lAsset, Rec.oedAsset);
    row(g, "%-45s %16s", Rec.lBuyerLessee, Rec.oedBuyerLessee);
    row(g, "%-45s %16.4f", Rec.lDiscountRate, Rec.oedDiscountRate);
    // The percentage is cast to int because the format expects %d.
    row(g, "%-45s %16d", Rec.lBusinessUsePercent, static_cast<int>(Rec.oedBusinessUsePercent));
    // One line of the General group: a caption from the label, then a Yes or No word, padded like
    // the other rows in this group.
    row(g, "%-45s %16.3f", Rec.lTaxRate, Rec.oedTaxRate);
    row(g, "%-45s %16.3f", Rec.lTaxRateSale, Rec.oedTaxRateSale);
    row(g, "%-45s %16.3f", Rec.lTaxRateProperty, Rec.oedTaxRateProperty);
    row(g, "%-45s %16s", Rec.lPropTaxOnPurchase, YesNo(Rec.oedPropTaxOnPurchase));
    row(g, "%-45s %16s", Rec.lPropTaxOnLease, YesNo(Rec.oedPropTaxOnLease));

    s[1].Heading = "Purchase Information: ";
    TInputSection& p = s[1];
    row(p, "%-45s %16.2m", Rec.lPrice, Rec.oedPrice);
    row(p, "%-45s %16.4f", Rec.lPurchaseSalesTax, Rec.oedPurchaseSalesTax);
    row(p, "%-45s %16s", Rec.lTaxFinanced, YesNo(Rec.oedTaxFinanced));
    row(p, "%-45s %16.2m", Rec.lPurchaseDeposit, Rec.oedPurchaseDeposit);
    row(p, "%-45s %16.4f", Rec.lPurchaseRate, Rec.oedPurchaseRate);
    row(p, "%-45s %16d", Rec.lPurchaseNumPmts, Rec.oedPurchaseNumPmts);
    // Combo answers print the text of the selected entry.
    row(p, "%-45s %16s", Rec.lPurchasePmtPYR, Rec.cbxPurchasePmtPYR.Selected());
    row(p, "%-45s %16.2m", Rec.lPurchaseEndValue, Rec.oedPurchaseEndValue);
    row(p, "%-45s %16.4f", Rec.lDeductablePercent, Rec.oedDeductablePercent);

    s[2].Heading = "Lease Information: ";
    TInputSection& l = s[2];
    row(l, "%-45s %16.2m", Rec.lLeasePmt, Rec.oedLeasePmt);
    row(l, "%-45s %16d", Rec.lLeaseNumPmts, Rec.oedLeaseNumPmts);
    row(l, "%-45s %16s", Rec.lLeasePmtPYR, Rec.cbxLeasePmtPYR.Selected());
    row(l, "%-45s %16.4f", Rec.lLeaseSalesTax, Rec.oedLeaseSalesTax);
    row(l, "%-45s %16.2m", Rec.lLeaseDeposit, Rec.oedLeaseDeposit);
    row(l, "%-45s %16.2m", Rec.lAcquisitionCosts, Rec.oedAcquisitionCosts);
    row(l, "%-45s %16.2m", Rec.lLeaseMiscExpense, Rec.oedLeaseMiscExpense);
    row(l, "%-45s %16.2m", Rec.lLeaseEndExpense, Rec.oedLeaseEndExpense);
    row(l, "%-45s %16.2m", Rec.lLeaseEndValue, Rec.oedLeaseEndValue);
    row(l, "%-45s %16.2m", Rec.lLeaseEndOptionPrice, Rec.oedLeaseEndOptionPrice);

    s[3].Heading = "Business Rules: ";
    TInputSection& b = s[3];
    row(b, "%-45s %16s", Rec.lDepreciate, YesNo(Rec.oedDepreciate));
    row(b, "%-45s %16.1f", Rec.lLife, Rec.oedLife);
    row(b, "%-45s %16s", Rec.lDepreciationMthd, Rec.oedDepreciationMthd.Selected());
    row(b, "%-45s %16.2m", Rec.lSection179Amt, Rec.oedSection179Amt);
    row(b, "%-45s %16s", Rec.lDeductDepositWhen, Rec.oedDeductDepositWhen.Selected());
    row(b, "%-45s %16s", Rec.lDeductSalesTaxWhen, Rec.oedDeductSalesTaxWhen.Selected());
    row(b, "%-45s %16s", Rec.lListed, YesNo(Rec.oedListed));
    // This line has no label field, so its caption is written out. It uses 58 + 1 + 3 = 62
    // characters, the same width as the labelled rows.
    b.Line("%-58s %3s", "%-58s %3s\r\n", "Qualified or Liberty Zone Asset?:", YesNo(Rec.oedLibertyZoneProperty));
    row(b, "%-45s %16s", Rec.lAuto, YesNo(Rec.oedAuto));
    // The final line of the final group ends in two line ends, so a blank line follows the
    // sections.
    b.Line("%-58s %3s", "%-58s %3s\r\n\r\n", "Is Asset Electric Auto?:", YesNo(Rec.oedElectricAuto));
    return s;
}

// The header comes first, then the four groups in order, then the narrative paragraphs.
std::string TbufLeaseBuy::ClipboardText()
{
    return ClipboardHeader() + ClipboardSections(Sections()) + NarrativeParagraphs(Narrative);
}

// The margins are in the same units as the report's x positions, where the page centre is 4.25 and
// the cash flows end at 7.5.
ReportPageSetup TbufLeaseBuy::PageSetup() const
{
    ReportPageSetup s;
    s.MarginTop = s.MarginBottom = 0.5;
    s.MarginLeft = s.MarginRight = 0.75;
    return s;
}

// OnPrint reads printing_ to choose a report, so it is set before each Print. With both flags set,
// two print jobs run, the narrative first.
void TbufLeaseBuy::PrintReports()
{
    if (PrintNarrative) {
        printing_ = Report::Narrative;
        TCalcBuffer::Print();
    }
    if (PrintCashFlows) {
        printing_ = Report::CashFlows;
        TCalcBuffer::Print();
    }
}

// Any value other than Narrative prints the cash flows.
void TbufLeaseBuy::OnPrint(TReport& report)
{
    if (printing_ == Report::Narrative)
        PrintNarrativeReport(report);
    else
        PrintCashFlowReport(report);
}

// The opening and the sections are centred on 4.25. The narrative starts on a fresh page, below
// its page number right-aligned at 8.0.
void TbufLeaseBuy::PrintNarrativeReport(TReport& report) const
{
    TReportFlow flow(report);
    PrintAdvisorOpening(flow, Title(), 4.25);
    PrintSections(flow, Sections(), 1.7, 4.25, 0.5);
    flow.NewPage();
    flow.NewLine(3);
    flow.Right(Format("Page: %d", {report.CurrentPage()}), 8.0);
    flow.NewLine(2);
    flow.Paragraphs(Narrative, 0.5);
}

namespace {

// A rule of underscores no wider than width.
std::string Rule(const TReportFlow& flow, double width, size_t most)
{
    // The result is the number of underscores that fit, capped at most. For example, width 1.0
    // with an underscore of 0.1 gives 10; the 1e-9 keeps an exact multiple from rounding down. If
    // an underscore measures zero, the count falls back to most.
    const double one = flow.Width("_");
    const size_t fit = one > 0.0 ? static_cast<size_t>(std::max(0.0, std::floor(width / one + 1e-9))) : most;
    return std::string(std::min(fit, most), '_');
}

} // namespace

// Labels are measured in italic, headings in bold italic and figures in plain type, as they are
// printed. The fixed drawing is tried first: labels on the left, with the four columns right-ended
// at 4.5, 5.5, 6.5 and 7.5. A flexible layout is computed only if some line clashes.
TbufLeaseBuy::CashFlowLayout TbufLeaseBuy::LayOutCashFlows(TReportFlow& flow) const
{
    TReport& report = flow.Report();
    CashFlowLayout layout;
    double labelWidth = 0.0;
    report.SetItalic(true);
    for (int r = 1; r <= TableRows; ++r)
        if (!SkippedInReport(r) && !IsSeparator(r))
            labelWidth = std::max(labelWidth, flow.Width(r == 2 || r == 29 ? Row(r).Label + " " + Row(r + 1).Label
                                                                            : Row(r).Label));
    report.SetBold(true);
    for (int c = 0; c <= finalColumn_; ++c)
        layout.CellWidth = std::max(layout.CellWidth, flow.Width(Row(1).Headings[static_cast<size_t>(c + 1)]));
    report.SetBold(false);
    report.SetItalic(false);
    for (int r = 1; r <= TableRows; ++r)
        if (!IsSeparator(r))
            for (int c = 0; c <= finalColumn_; ++c)
                layout.CellWidth = std::max(layout.CellWidth, flow.Width(Row(r).Cells[static_cast<size_t>(c)]));

    const double blank = flow.Blank();
    // As drawn: on every line of every page, the label and each figure a
    // blank clear of the next.
    const auto lineFits = [&](const std::string& label, const std::array<std::string, TCashFlowRow::CellCount>& cells,
                              bool heading) {
        report.SetItalic(true);
        report.SetBold(heading);
        // An empty label ends at -1, so the first figure only needs its left edge at blank - 1 or
        // beyond.
        const double labelEnd = label.empty() ? -1.0 : 0.75 + flow.Width(label);
        report.SetItalic(heading);
        bool fits = true;
        // Figures are checked four at a time, as each page holds four columns, with column k of a
        // group ending at 4.5 + k. An empty cell does not move the end. For example, with a label
        // ending at 3.0 and a blank of 0.05, a figure 1.2 wide ending at 4.5 starts at 3.3 ≥ 3.05
        // and fits.
        for (int first = 0; first <= finalColumn_ && fits; first += 4) {
            double end = labelEnd;
            for (int k = 0; k < 4 && first + k <= finalColumn_; ++k) {
                const std::string& cell = cells[static_cast<size_t>(first + k)];
                if (cell.empty())
                    continue;
                const double right = 4.5 + k;
                fits = fits && right - flow.Width(cell) >= end + blank - 1e-9;
                end = right;
            }
        }
        report.SetItalic(false);
        report.SetBold(false);
        return fits;
    };
    std::array<std::string, TCashFlowRow::CellCount> headings;
    std::copy(Row(1).Headings.begin() + 1, Row(1).Headings.end(), headings.begin());
    // The fixed drawing also needs the printable area to reach 7.5.
    layout.AsDrawn = 7.5 <= flow.Right() + 1e-9 && lineFits(Row(1).Headings[0], headings, true);
    for (int r = 1; r <= TableRows && layout.AsDrawn; ++r)
        if (!SkippedInReport(r) && !IsSeparator(r))
            layout.AsDrawn = lineFits(r == 2 || r == 29 ? Row(r).Label + " " + Row(r + 1).Label : Row(r).Label,
                                      Row(r).Cells, false);
    if (layout.AsDrawn) {
        layout.Ends = {4.5, 5.5, 6.5, 7.5};
        return layout;
    }

    // The most year columns a page that leave the labels their width, the
    // columns two blanks apart ending at the printable area's right end.
    layout.LabelX = 0.5;
    // Example: with Right 8.0, LabelX 0.5, CellWidth 1.0 and a blank of 0.05, the step is 1.1 and
    // room(4) = 8.0 - 4.4 - 0.5 = 3.1. A label width of 3.5 then drops to three columns, since
    // room(3) = 4.2.
    const double gap = 2.0 * blank;
    const double step = layout.CellWidth + gap;
    const auto room = [&](int columns) { return flow.Right() - columns * step - layout.LabelX; };
    layout.Columns = 4;
    while (layout.Columns > 1 && room(layout.Columns) < labelWidth)
        --layout.Columns;
    layout.LabelRoom = room(layout.Columns);
    // The loop ends short of labelWidth only at one column, so stacking happens with a single
    // column. The label then gets the whole line and its figure goes on the next line.
    layout.Stacked = layout.LabelRoom < labelWidth && layout.LabelRoom < (flow.Right() - layout.LabelX) / 3.0;
    if (layout.Stacked)
        layout.LabelRoom = flow.Right() - layout.LabelX;
    for (int c = 0; c < layout.Columns; ++c)
        layout.Ends.push_back(flow.Right() - (layout.Columns - 1 - c) * step);
    return layout;
}

// Starts at 0.5 from the top, in bold. Date, title and page share one line only if each fits and
// each is a blank clear of the next. Otherwise the title comes first, with the date and page
// spread across the line below.
void TbufLeaseBuy::PrintCashFlowHeading(TReportFlow& flow, const CashFlowLayout& layout, int firstCell) const
{
    TReport& report = flow.Report();
    report.SetYPos(0.5);
    report.SetBold(true);
    const std::string printed = PrintedAt();
    const std::string title = Title() + " Cashflows";
    const std::string page = "Page " + std::to_string(report.CurrentPage());
    const double blank = flow.Blank();
    const double titleLeft = 4.25 - flow.Width(title) / 2.0;
    const bool oneLine = flow.FitsLeft(printed, 0.75) && flow.FitsCentred(title, 4.25) && flow.FitsRight(page, 7.5) &&
                         0.75 + flow.Width(printed) + blank <= titleLeft + 1e-9 &&
                         titleLeft + flow.Width(title) + blank <= 7.5 - flow.Width(page) + 1e-9;
    if (oneLine) {
        flow.Left(printed, 0.75);
        flow.Centred(title, 4.25);
        flow.Right(page, 7.5);
    } else {
        // One under another: the title, then the date and the page.
        flow.Centred(title, 4.25);
        flow.NewLine();
        flow.CaptionValue(printed, page, layout.LabelX, flow.Right());
    }
    flow.NewLine(2);
    report.SetItalic(true);
    const std::string& year = Row(1).Headings[0];
    // A stacked layout has one column, so only its heading goes beside the year caption.
    if (layout.Stacked) {
        flow.CaptionValue(year, Row(1).Headings[static_cast<size_t>(firstCell + 1)], layout.LabelX, flow.Right());
    } else {
        flow.Left(year, layout.LabelX);
        for (int k = 0; k < layout.Columns; ++k) {
            const int c = firstCell + k;
            // The last page may hold fewer columns than layout.Columns.
            if (c <= finalColumn_)
                flow.Right(Row(1).Headings[static_cast<size_t>(c + 1)], layout.Ends[static_cast<size_t>(k)]);
        }
    }
    report.SetItalic(false);
    report.SetBold(false);
}

// Each pass prints one page of columns. For example, with finalColumn_ 9 and four columns a page,
// the passes start at 0, 4 and 8, and the last covers columns 8 and 9.
void TbufLeaseBuy::PrintCashFlowReport(TReport& report) const
{
    TReportFlow flow(report);
    const CashFlowLayout layout = LayOutCashFlows(flow);
    // So many year columns a page, through the last column of the analysis.
    for (int first = 0; first <= finalColumn_; first += layout.Columns) {
        if (first > 0)
            report.NewPage();
        PrintCashFlowHeading(flow, layout, first);
        // Headings that leave a page room for only a few lines (a very
        // large font) are not printed again over every page of rows.
        const bool repeatHeadings = flow.RoomBelow() >= 4.0 * flow.Step();
        const int last = std::min(finalColumn_, first + layout.Columns - 1);
        for (int r = 1; r <= TableRows; ++r) {
            if (SkippedInReport(r))
                continue;
            const TCashFlowRow& row = Row(r);
            if (IsSeparator(r)) {
                // The rule underlines the row above, on its page.
                if (flow.RoomBelow() < 0.1)
                    continue;
                report.SetYPos(report.YPos() + 0.1);
                // The fixed drawing prints the separator row's own label and cells at 0.75 and the
                // fixed ends. Otherwise rules are sized to the measured widths, capped at the
                // text's length; a stacked layout draws no label rule.
                if (layout.AsDrawn) {
                    report.SetItalic(true);
                    flow.Left(row.Label, 0.75);
                    report.SetItalic(false);
                    for (int c = first; c <= last; ++c)
                        flow.Right(row.Cells[static_cast<size_t>(c)], layout.Ends[static_cast<size_t>(c - first)]);
                    continue;
                }
                if (!layout.Stacked) {
                    report.SetItalic(true);
                    flow.Left(Rule(flow, layout.LabelRoom, row.Label.size()), layout.LabelX);
                    report.SetItalic(false);
                }
                for (int c = first; c <= last; ++c)
                    flow.Right(Rule(flow, layout.CellWidth, row.Cells[static_cast<size_t>(c)].size()),
                               layout.Ends[static_cast<size_t>(c - first)]);
                continue;
            }
            std::string label = row.Label;
            if (r == 2 || r == 29)
                label += " " + Row(r + 1).Label;
            report.SetItalic(true);
            // Wrapping is only needed off the fixed drawing; there the label was already checked
            // to fit on one line.
            const std::vector<std::string> lines =
                layout.AsDrawn ? std::vector<std::string>{label} : flow.Wrap(label, layout.LabelRoom);
            report.SetItalic(false);
            bool cells = false;
            for (int c = first; c <= last; ++c)
                cells = cells || !row.Cells[static_cast<size_t>(c)].empty();
            // For example, a label wrapped to two lines in a stacked layout, with figures on this
            // page, needs three lines.
            const int needed = static_cast<int>(lines.size()) + (layout.Stacked && cells ? 1 : 0);
            flow.NewLine();
            // A row that would reach below the paper goes to a new page,
            // under the headings again.
            if (flow.RoomBelow() < (needed - 1) * flow.Step() - 1e-9) {
                if (repeatHeadings) {
                    report.NewPage();
                    PrintCashFlowHeading(flow, layout, first);
                    flow.NewLine();
                } else {
                    flow.NewPage();
                }
            }
            report.SetItalic(true);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    flow.NewLine();
                flow.Left(lines[i], layout.LabelX);
            }
            report.SetItalic(false);
            // A row with no figures in these columns prints only its label.
            if (!cells)
                continue;
            if (layout.Stacked)
                flow.NewLine();
            for (int c = first; c <= last; ++c)
                flow.Right(row.Cells[static_cast<size_t>(c)], layout.Ends[static_cast<size_t>(c - first)]);
        }
    }
}

} // namespace kelro
