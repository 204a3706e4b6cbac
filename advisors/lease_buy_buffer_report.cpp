// The lease-versus-buy buffer's clipboard text and its two reports, the
// narrative (the answers in four titled groups, then the narrative) and the
// cash flows (four year columns a page).
#include "advisors/lease_buy_buffer.h"

#include <ctime>

#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"

namespace kelro {

namespace {

std::string YesNo(bool v) { return v ? "Yes" : "No"; }

// The rows of the table the cash-flow report leaves out (their labels are
// printed with the row above) and those that only underline the row above.
bool SkippedInReport(int r) { return r == 3 || r == 30 || r == 43; }
bool IsSeparator(int r) { return r == 9 || r == 21 || r == 38 || r == 55; }

// Printing date and time: the date as the window's date mask writes it.
std::string PrintedAt()
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    const std::string text = DateInPicture(Today(), mask.empty() ? "mm/dd/yyyy" : mask);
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
    const auto row = [](TResultRows& rows, const char* format, const std::string& label, const FormatArg& value) {
        const std::string f(format);
        rows.Line(f, f + "\r\n", {Caption(label), value});
    };
    std::vector<TInputSection> s(4);
    s[0].Heading = "General Information: ";
    TResultRows& g = s[0].Rows;
    row(g, "%-45s %16s", Rec.lAsset, Rec.oedAsset);
    row(g, "%-45s %16s", Rec.lBuyerLessee, Rec.oedBuyerLessee);
    row(g, "%-45s %16.4f", Rec.lDiscountRate, Rec.oedDiscountRate);
    row(g, "%-45s %16d", Rec.lBusinessUsePercent, static_cast<int>(Rec.oedBusinessUsePercent));
    row(g, "%-45s %16.3f", Rec.lTaxRate, Rec.oedTaxRate);
    row(g, "%-45s %16.3f", Rec.lTaxRateSale, Rec.oedTaxRateSale);
    row(g, "%-45s %16.3f", Rec.lTaxRateProperty, Rec.oedTaxRateProperty);
    row(g, "%-45s %16s", Rec.lPropTaxOnPurchase, YesNo(Rec.oedPropTaxOnPurchase));
    row(g, "%-45s %16s", Rec.lPropTaxOnLease, YesNo(Rec.oedPropTaxOnLease));

    s[1].Heading = "Purchase Information: ";
    TResultRows& p = s[1].Rows;
    row(p, "%-45s %16.2m", Rec.lPrice, Rec.oedPrice);
    row(p, "%-45s %16.4f", Rec.lPurchaseSalesTax, Rec.oedPurchaseSalesTax);
    row(p, "%-45s %16s", Rec.lTaxFinanced, YesNo(Rec.oedTaxFinanced));
    row(p, "%-45s %16.2m", Rec.lPurchaseDeposit, Rec.oedPurchaseDeposit);
    row(p, "%-45s %16.4f", Rec.lPurchaseRate, Rec.oedPurchaseRate);
    row(p, "%-45s %16d", Rec.lPurchaseNumPmts, Rec.oedPurchaseNumPmts);
    row(p, "%-45s %16s", Rec.lPurchasePmtPYR, Rec.cbxPurchasePmtPYR.Selected());
    row(p, "%-45s %16.2m", Rec.lPurchaseEndValue, Rec.oedPurchaseEndValue);
    row(p, "%-45s %16.4f", Rec.lDeductablePercent, Rec.oedDeductablePercent);

    s[2].Heading = "Lease Information: ";
    TResultRows& l = s[2].Rows;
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
    TResultRows& b = s[3].Rows;
    row(b, "%-45s %16s", Rec.lDepreciate, YesNo(Rec.oedDepreciate));
    row(b, "%-45s %16.1f", Rec.lLife, Rec.oedLife);
    row(b, "%-45s %16s", Rec.lDepreciationMthd, Rec.oedDepreciationMthd.Selected());
    row(b, "%-45s %16.2m", Rec.lSection179Amt, Rec.oedSection179Amt);
    row(b, "%-45s %16s", Rec.lDeductDepositWhen, Rec.oedDeductDepositWhen.Selected());
    row(b, "%-45s %16s", Rec.lDeductSalesTaxWhen, Rec.oedDeductSalesTaxWhen.Selected());
    row(b, "%-45s %16s", Rec.lListed, YesNo(Rec.oedListed));
    b.Line("%-58s %3s", "%-58s %3s\r\n", {"Qualified or Liberty Zone Asset?:", YesNo(Rec.oedLibertyZoneProperty)});
    row(b, "%-45s %16s", Rec.lAuto, YesNo(Rec.oedAuto));
    b.Line("%-58s %3s", "%-58s %3s\r\n\r\n", {"Is Asset Electric Auto?:", YesNo(Rec.oedElectricAuto)});
    return s;
}

std::string TbufLeaseBuy::ClipboardText()
{
    return ClipboardHeader() + ClipboardSections(Sections()) + NarrativeParagraphs(Narrative);
}

ReportPageSetup TbufLeaseBuy::PageSetup() const
{
    ReportPageSetup s;
    s.MarginTop = s.MarginBottom = 0.5;
    s.MarginLeft = s.MarginRight = 0.75;
    return s;
}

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

void TbufLeaseBuy::OnPrint(TReport& report)
{
    if (printing_ == Report::Narrative)
        PrintNarrativeReport(report);
    else
        PrintCashFlowReport(report);
}

void TbufLeaseBuy::PrintNarrativeReport(TReport& report) const
{
    PrintOpening(report, 4.25);
    PrintSections(report, Sections(), 1.7, 4.25);
    report.NewPage();
    for (int i = 0; i < 3; ++i)
        report.NewLine();
    report.PrintRight(Format("Page: %d", {report.CurrentPage()}), 8.0);
    report.NewLine();
    report.NewLine();
    for (const std::string& line : Narrative) {
        report.PrintLeft(line, 0.5);
        report.NewLine();
    }
}

void TbufLeaseBuy::PrintCashFlowHeading(TReport& report, int firstCell) const
{
    report.SetYPos(0.5);
    report.SetBold(true);
    report.PrintLeft(PrintedAt(), 0.75);
    report.PrintCenter(Title() + " Cashflows", 4.25);
    report.PrintRight("Page " + std::to_string(report.CurrentPage()), 7.5);
    report.NewLine();
    report.NewLine();
    report.SetItalic(true);
    report.PrintLeft(Row(1).Headings[0], 0.75);
    for (int k = 0; k < 4; ++k) {
        const int c = firstCell + k;
        if (c <= finalColumn_)
            report.PrintRight(Row(1).Headings[static_cast<size_t>(c + 1)], 4.5 + k);
    }
    report.SetItalic(false);
    report.SetBold(false);
}

void TbufLeaseBuy::PrintCashFlowReport(TReport& report) const
{
    // Four year columns a page, through the last column of the analysis.
    for (int first = 0; first <= finalColumn_; first += 4) {
        if (first > 0)
            report.NewPage();
        PrintCashFlowHeading(report, first);
        for (int r = 1; r <= TableRows; ++r) {
            if (SkippedInReport(r))
                continue;
            if (IsSeparator(r))
                report.SetYPos(report.YPos() + 0.1);
            else
                report.NewLine();
            std::string label = Row(r).Label;
            if (r == 2 || r == 29)
                label += " " + Row(r + 1).Label;
            report.SetItalic(true);
            report.PrintLeft(label, 0.75);
            report.SetItalic(false);
            for (int k = 0; k < 4 && first + k <= finalColumn_; ++k)
                report.PrintRight(Row(r).Cells[static_cast<size_t>(first + k)], 4.5 + k);
        }
    }
}

} // namespace kelro
