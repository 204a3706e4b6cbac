// The amortization schedule buffer's printed report and clipboard text, with
// the page set-up, the marked line labels, and the dates, names and phone
// numbers as they show.
#include "amortization/amort_buffer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/global_types.h"
#include "engine/core/globals.h"
#include "engine/core/masks.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

std::string WithoutFirst(std::string text, char c)
{
    // Removes only the first occurrence. For example, "&&A" becomes "&A".
    const size_t at = text.find(c);
    if (at != std::string::npos)
        text.erase(at, 1);
    return text;
}

// A caption as the report shows it: no accelerator, no question mark.
std::string ReportCaption(const std::string& label) { return WithoutFirst(WithoutFirst(label, '&'), '?'); }

std::string Trimmed(const std::string& text)
{
    // Trims spaces only, not tabs. Text made only of spaces becomes empty.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string NameAt(NameList names, int index)
{
    // An index outside the list gives an empty string, so a code with no name prints blank rather
    // than failing.
    return index >= 0 && static_cast<size_t>(index) < names.size() ? std::string(names[static_cast<size_t>(index)])
                                                                   : std::string();
}

// Characters of UTF-8 text (the daggers of the labels take three bytes).
size_t CharCount(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, a
    // one-character label followed by "‡" is 4 bytes but 2 characters.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string PadRight(const std::string& text, size_t width)
{
    const size_t n = CharCount(text);
    // The width is in characters, and longer text is not cut. For example, a 3-character label
    // padded to 5 gets two spaces.
    return n >= width ? text : text + std::string(width - n, ' ');
}

// The fiscal year a date falls in, by the calendar year it starts in.
int FiscalYear(TStDate date, int firstMonth)
{
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    // With firstMonth 7, a March date of one year belongs to the previous year's fiscal year, and
    // a July date to its own year. With firstMonth 1, the fiscal year is the calendar year.
    return firstMonth == 1 || m >= firstMonth ? y : y - 1;
}

// Read from the settings store on every call, so the title page and each page header use the
// current value.
std::string Preparer() { return SettingsStore().Preparer().toStdString(); }

// The report: a title page (the inputs, the loan settings, the balloon,
// fees and interest-only periods, and with the details the collateral and
// the "Prepared For" block), then every line under a page header, with the
// totals of each fiscal year (extra payments counted as payments).
class TAmortScheduleReport {
public:
    // Holds only a reference, so the buffer must outlive the report object. OnPrint uses it as a
    // temporary.
    explicit TAmortScheduleReport(const TbufFlexAmort& buffer) : b_(buffer) {}

    void Print(TReport& report);

private:
    struct Sums {
        double Payment = 0, Principal = 0, Interest = 0;
    };
    void PrintTitlePage(TReport& r);
    void PrintPageHeader(TReport& r);
    void PrintLine(TReport& r, size_t index);
    void PrintYearTotals(TReport& r);

    // annual_ sums the current fiscal year, and running_ sums every line printed so far. Print
    // resets both.
    const TbufFlexAmort& b_;
    Sums annual_, running_;
};

} // namespace

std::string AmortDateText(TStDate date, bool century)
{
    // When the global mask is empty, a month/day/year mask is used instead.
    std::string mask = GlobalMasks().GetDateMask(century);
    if (mask.empty())
        mask = century ? "mm/dd/yyyy" : "mm/dd/yy";
    return DateInPicture(date, mask);
}

bool HasPhoneDigits(const std::string& text)
{
    // Up to two dashes are removed before checking for non-space text. A phone of only dashes and
    // spaces therefore counts as having no digits.
    std::string t = text;
    for (int k = 0; k < 2; ++k)
        t = WithoutFirst(t, '-');
    return !Trimmed(t).empty();
}

std::string ContactName(const std::string& first, const std::string& initial, const std::string& last)
{
    // Parts are joined with the initial followed by a period. For example, "Ann", "B", "Lee" gives
    // "Ann B. Lee", and only a last name gives "Lee".
    std::string name;
    if (!first.empty())
        name += first + " ";
    if (!initial.empty())
        name += initial + ". ";
    if (!last.empty())
        name += last;
    return name;
}

// ---------------------------------------------------------------------------
// The report

void TbufFlexAmort::OnPrint(TReport& report) { TAmortScheduleReport(*this).Print(report); }

void TAmortScheduleReport::Print(TReport& r)
{
    // Both sums are reset, so each call to Print starts from zero.
    annual_ = running_ = Sums{};
    const int firstMonth = b_.FirstFiscalMonth();
    const double w = TabWidthForFontSize(r.Font().Size);
    r.ClearTabs();
    // Two tabs meet at 4.25 inches: a left-justified one ending there and a right-justified one
    // starting there, each as wide as the font size gives.
    r.SetTab(4.25 - w, TabJustify::Left, w, 2);
    r.SetTab(4.25, TabJustify::Right, w, 2);

    PrintTitlePage(r);
    // The title page comes first. PrintPageHeader then starts the first schedule page.
    PrintPageHeader(r);
    const TFlexAmortRows& lines = b_.Lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TFlexAmortRow& line = lines[i];
        // An extra payment counts as payment in both the annual and the running totals.
        const Sums own{line.Pmt + line.ExtraPmt, line.Principal, line.Interest};
        // When a line starts a new fiscal year, the finished year's totals are printed first, and
        // annual_ restarts with this line alone. For example, with firstMonth 1, a December line
        // followed by a January line prints December's year before the January row. The first line
        // always accumulates into the zeroed sums.
        if (i > 0 && FiscalYear(line.TransDate, firstMonth) != FiscalYear(lines[i - 1].TransDate, firstMonth)) {
            PrintYearTotals(r);
            annual_ = own;
        } else {
            annual_.Payment += own.Payment;
            annual_.Principal += own.Principal;
            annual_.Interest += own.Interest;
        }
        // running_ is updated after the line, but before any totals that follow, so running totals
        // always include the current year.
        PrintLine(r, i);
        running_.Payment += own.Payment;
        running_.Principal += own.Principal;
        running_.Interest += own.Interest;
    }
    // Closes the last fiscal year. With no lines at all, this prints zero totals.
    PrintYearTotals(r);
}

void TAmortScheduleReport::PrintTitlePage(TReport& r)
{
    const TbufFlexAmort::TAmortInputRec& rec = b_.Rec;
    r.SetYPos(1.5);
    r.SetBold(true);
    // Centred on 4.25 inches. The rows below centre on half the page width instead.
    r.PrintCenter(b_.ReportTitle(), 4.25);
    r.NewLine();
    r.NewLine();
    r.NewLine();
    r.SetBold(false);

    const double centre = r.PageWidth() / 2;
    auto row = [&](const std::string& format, std::initializer_list<FormatArg> values) {
        r.PrintCenter(Format(format, values), centre);
        r.NewLine();
    };
    row("%-42s %16.2m", {ReportCaption(rec.lPV), rec.Amount});
    row("%-42s %16d", {ReportCaption(rec.lNumPmts), static_cast<int>(rec.Periods)});
    row("%-42s %16.4f", {ReportCaption(rec.lRate), WidenSingle(rec.Rate)});
    row("%-42s %16.2m", {ReportCaption(rec.lPmt), rec.Payment});
    row("%-42s %16s", {ReportCaption(rec.lOrigDate), AmortDateText(rec.OriginationDate)});
    row("%-42s %16s", {ReportCaption(rec.lFirstPmtDate), AmortDateText(rec.FirstPaymentDate)});
    row("%-42s %16s", {ReportCaption(rec.lPYR), rec.PaymentPeriod.Selected()});
    row("%-42s %16s", {ReportCaption(rec.lCmpPYR), rec.Compounding.Selected()});
    row("%-42s %16.2n", {ReportCaption(rec.lPoints), WidenSingle(rec.Points)});
    row("%-42s %16s", {ReportCaption(rec.lAmortMthd), rec.Method.Selected()});
    row("%-42s %16s", {ReportCaption("Rate Basis?:"), NameAt(RateBasisNames, b_.RateBasis)});
    row("%-42s %16s", {ReportCaption("Loan Acceleration Method?:"), NameAt(LoanAccelerationNames, b_.Acceleration)});
    row("%-42s %16s", {ReportCaption("Weekend Adjustment Method?:"), NameAt(WeekendAdjustNames, b_.WeekendAdjust)});
    row("%-42s %16s",
        {ReportCaption("Last Period Adjusting Method?:"), NameAt(LastPeriodAdjustNames, b_.LastPeriodAdjust)});
    row("%-42s %16s", {ReportCaption("Apply US Rule?:"), NameAt(NoYesNames, b_.USRule ? 1 : 0)});
    row("%-42s %16s",
        {ReportCaption("Last Day of Month Adjustment?:"), NameAt(LastDayOfMonthNames, b_.LastDayOfMonth)});
    r.NewLine();

    // The balloon, fees and interest-only rows appear only when they are non-zero.
    if (b_.BalloonPeriod != 0)
        row("%-42s %16d", {"Balloon Period Number :", b_.BalloonPeriod});
    if (b_.OneTimeFees.Raw() != 0)
        row("%-42s %16.2m", {"Total One Time Fees:", b_.OneTimeFees.ToDouble()});
    if (b_.InterestOnlyPeriods != 0)
        row("%-42s %16d", {"Number of Initial Interest Only Periods:", b_.InterestOnlyPeriods});

    // Collateral and property rows need both the details option and an existing loan record. Each
    // row is skipped when its value is blank after trimming.
    if (b_.PrintDetails && b_.HasLoanRecord()) {
        const TAmortLoanRec& loan = *b_.ExistingLoanRecord();
        auto detail = [&](const char* label, const std::string& value) {
            if (!Trimmed(value).empty())
                row("%-42s %16s", {label, Trimmed(value)});
        };
        detail("Collateral:", loan.Collateral);
        detail("Additional Collateral:", loan.OtherCollateral);
        detail("Block No:", loan.BlockNumber);
        detail("Lot No:", loan.LotNumber);
        if (!Trimmed(loan.PropertyAddress).empty())
            row("%-20s %38s", {"Property Address:", Trimmed(loan.PropertyAddress)});
        const std::string state = Trimmed(loan.PropertyState);
        const std::string zip = Trimmed(loan.PropertyZip);
        // City and state join as "Town, ST". With no city this gives " ST", trimmed to "ST". The
        // ZIP follows after a space. When neither city nor state is present, the ZIP stands alone
        // under a "ZIP:" label.
        std::string place = Trimmed(loan.PropertyCity);
        if (!state.empty()) {
            if (!place.empty())
                place += ",";
            place += " " + state;
        }
        place = Trimmed(place);
        if (place.empty())
            detail("ZIP:", zip);
        else
            row("%-20s %38s", {"", zip.empty() ? place : place + " " + zip});
        detail("Country:", loan.PropertyCountry);
    }

    // The "Prepared For" block starts at a fixed 8.5 inches, whatever the rows above reached.
    r.SetYPos(8.5);
    if (b_.PrintDetails) {
        const TAmortAccountRec& a = b_.AccountRecord();
        auto block = [&](const std::string& format, std::initializer_list<FormatArg> values) {
            r.Print(Format(format, values));
            r.NewLine();
        };
        const std::string name = ContactName(a.FirstName, a.MiddleInitial, a.LastName);
        if (!name.empty())
            block("\t%-18s %30s", {"Prepared For:", name});
        if (!a.Business.empty())
            block("\t%-18s %30s", {"Business:", a.Business});
        if (!a.Address1.empty())
            block("\t%-18s %30s", {"Address:", a.Address1});
        if (!a.Address2.empty())
            block("\t%-9s%40s", {"", a.Address2});
        // The same joining as the property place: an empty City gives " " plus State, which the
        // trim below removes.
        std::string city = a.City;
        if (!a.State.empty())
            city += (a.City.empty() ? " " : ", ") + a.State;
        city = Trimmed(city);
        if (!city.empty()) {
            // The two widths always sum to 49, so the city ends in the same column as the ZIP. For
            // example, a 20-character city gives "%-29s%20s".
            const int m = static_cast<int>(std::min<size_t>(city.size(), 49));
            block("\t%-" + std::to_string(49 - m) + "s%" + std::to_string(m) + "s", {"", city});
        }
        if (!a.Zip.empty())
            block("\t%-39s%10s", {"", a.Zip});
        if (!a.Country.empty())
            block("\t%-9s%40s", {"", a.Country});
        if (HasPhoneDigits(a.Phone1))
            block("\t%-18s %30s", {"Phone 1:", a.Phone1});
        if (HasPhoneDigits(a.Phone2))
            block("\t%-18s %30s", {"Phone 2:", a.Phone2});
        if (!a.Extension.empty())
            block("\t%-18s %30s", {"Ext:", a.Extension});
        r.NewLine();
        r.NewLine();
        block("\t%-18s %30s", {"Prepared By:", Preparer()});
    }
}

void TAmortScheduleReport::PrintPageHeader(TReport& r)
{
    // Each call starts a new page, so calling it is the page break.
    r.NewPage();
    r.NewLine();
    r.NewLine();
    const TAmortAccountRec& a = b_.AccountRecord();
    // The page header prints the "Prepared For" name whether or not details are printed.
    r.PrintLeft("Prepared For: " + ContactName(a.FirstName, a.MiddleInitial, a.LastName), 0.3);
    r.PrintRight("Prepared By: " + Preparer(), 7.75);
    r.NewLine();
    r.SetBold(true);
    r.PrintLeft("Prepared On: " + AmortDateText(Today(), false), 0.3);
    r.PrintCenter(b_.ReportTitle(), 4.25);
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
    // The rule is drawn 0.07 inch below the column headings, from 0.3 to 8.0 inches.
    r.SetYPos(r.YPos() + 0.07);
    r.Line(0.3, r.YPos(), 8.0, r.YPos());
}

void TAmortScheduleReport::PrintLine(TReport& r, size_t index)
{
    const TFlexAmortRow& line = b_.Lines[index];
    const std::string label = line.PmtNoYr.str();
    r.NewLine();
    // The printed label is the plain PmtNoYr, without the markers that ClipboardText adds.
    r.PrintRight(label, 0.75);
    r.PrintRight(AmortDateText(line.TransDate), 2.0);
    r.PrintRight(Format("%m", {line.Pmt}), 3.5);
    r.PrintRight(Format("%m", {line.Principal}), 4.75);
    r.PrintRight(Format("%m", {line.Interest}), 6.5);
    r.PrintRight(Format("%m", {line.PrinBal}), 7.75);
    // An extra payment gets its own row under the same label, printed only when exactly non-zero.
    if (line.ExtraPmt != 0) {
        r.NewLine();
        r.PrintRight(label, 0.75);
        r.PrintRight("Extra:", 2.0);
        r.PrintRight(Format("%m", {line.ExtraPmt}), 3.5);
    }
    // With fewer than 7 lines left, a new page and header are printed before the next line or
    // totals.
    if (r.LinesLeft() < 7)
        PrintPageHeader(r);
}

void TAmortScheduleReport::PrintYearTotals(TReport& r)
{
    // A short rule over the payment, principal and interest columns sets off the totals.
    r.SetYPos(r.YPos() + 0.07);
    r.Line(2.55, r.YPos(), 6.6, r.YPos());
    r.NewLine();
    r.SetItalic(true);
    r.PrintRight("Annual Totals:", 2.0);
    r.PrintRight(Format("%m", {annual_.Payment}), 3.5);
    r.PrintRight(Format("%m", {annual_.Principal}), 4.75);
    r.PrintRight(Format("%m", {annual_.Interest}), 6.5);
    r.NewLine();
    r.PrintRight("Running Totals:", 2.0);
    r.PrintRight(Format("%m", {running_.Payment}), 3.5);
    r.PrintRight(Format("%m", {running_.Principal}), 4.75);
    r.PrintRight(Format("%m", {running_.Interest}), 6.5);
    r.NewLine();
    r.SetItalic(false);
    if (r.LinesLeft() < 7)
        PrintPageHeader(r);
}

// ---------------------------------------------------------------------------
// Clipboard

std::string TbufFlexAmort::ClipboardText()
{
    const TbufFlexAmort& b = *this;
    const TbufFlexAmort::TAmortInputRec& rec = b.Rec;
    // caption drops only '&' and keeps '?', while literal drops only '?'.
    auto caption = [](const std::string& label) { return WithoutFirst(label, '&'); };
    auto literal = [](const char* label) { return WithoutFirst(label, '?'); };
    // Lines end in CRLF, and two label/value pairs share each line, separated by tabs.
    std::string t = b.ReportTitle() + "\r\n" + "\r\n";
    t += Format("%-28s %16.2m\t\t", {caption(rec.lPV), rec.Amount});
    t += Format("%-28s %16d\r\n", {caption(rec.lNumPmts), static_cast<int>(rec.Periods)});
    t += Format("%-28s %16.4n\t\t", {caption(rec.lRate), WidenSingle(rec.Rate)});
    t += Format("%-28s %16.2m\r\n", {caption(rec.lPmt), rec.Payment});
    t += Format("%-28s %16s \t\t", {caption(rec.lOrigDate), AmortDateText(rec.OriginationDate)});
    t += Format("%-28s %16s \r\n", {caption(rec.lFirstPmtDate), AmortDateText(rec.FirstPaymentDate)});
    t += Format("%-28s %16s\t\t", {caption(rec.lPYR), rec.PaymentPeriod.Selected()});
    t += Format("%-28s %16s\r\n", {caption(rec.lCmpPYR), rec.Compounding.Selected()});
    t += Format("%-28s %16.2n\t\t", {caption(rec.lPoints), WidenSingle(rec.Points)});
    t += Format("%-28s %16s\r\n\r\n", {caption(rec.lAmortMthd), rec.Method.Selected()});

    t += Format("%-5s\t", {"#/Yr"}) + Format("%10s\t", {"Date"}) + Format("%20s\t", {" E) Payment "}) +
         Format("%20s\t", {"Principal"}) + Format("%20s\t", {"Interest"}) + Format("%20s\r\n\r\n", {"Balance"});
    for (const TFlexAmortRow& line : b.Lines) {
        // Uses the marked label. PadRight counts the three-byte daggers as one character each.
        t += PadRight(TbufFlexAmort::MarkedLabel(line), 5) + "\t";
        t += Format("%10s\t%20.2m\t%20.2m\t%20.2m\t%20.2m\r\n",
                    {AmortDateText(line.TransDate), line.Pmt, line.Principal, line.Interest, line.PrinBal});
    }

    t += Format("\r\n\r\n%-28s %16s\t", {literal("Rate Basis?:"), NameAt(RateBasisNames, b.RateBasis)});
    t += Format("%-31s %16s\r\n",
                {literal("Loan Acceleration Method?:"), NameAt(LoanAccelerationNames, b.Acceleration)});
    // The names are indexed from code 1. NameAt turns the -1 of code 0 into an empty string.
    t += Format("%-28s %16s\t", {literal("Points Are?:"), NameAt(PointsPaidHowNames, b.PointsPaidHow - 1)});
    // literal removes the '?', and the outer WithoutFirst removes the '&'.
    t += Format("%-31s %16s\r\n",
                {WithoutFirst(literal("&Twice monthly payment days?:"), '&'),
                 NameAt(TwiceMonthlyDayNames, b.TwiceMonthlyRule)});
    t += Format("%-28s %16s\t", {literal("Weekend Adjustment Method?:"), NameAt(WeekendAdjustNames, b.WeekendAdjust)});
    t += Format("%-31s %16s\r\n",
                {literal("Last Period Adjusting Method?:"), NameAt(LastPeriodAdjustNames, b.LastPeriodAdjust)});
    t += Format("%-28s %16s\t", {literal("Apply US Rule?:"), NameAt(FalseTrueNames, b.USRule ? 1 : 0)});
    t += Format("%-31s %16s\r\n",
                {literal("Last Day of Month Adjustment?:"), NameAt(LastDayOfMonthNames, b.LastDayOfMonth)});
    t += Format("%-28s %16s\t",
                {literal("Odd Days Interest Paid When?:"), NameAt(OddDaysPaidWhenNames, b.OddDaysPaidWhen)});
    t += Format("%-31s %16s\r\n", {literal("Odd Days Interest Calculation?:"), NameAt(OddDaysCalcNames, b.OddDaysCalc)});
    t += Format("%-31s %13s\t",
                {literal("Short Period Interest Paid How?:"), NameAt(ShortPeriodPaidHowNames, b.ShortPeriodPaidHow)});
    // Shifted by one as for the points: a ShortPeriodCalc of 0 shows blank.
    t += Format("%-34s %13s\r\n",
                {literal("Short Period Interest Calculation?:"), NameAt(ShortPeriodCalcNames, b.ShortPeriodCalc - 1)});

    t += Format("%-28s %16d\t", {"Balloon at Payment Number:", b.BalloonPeriod});
    t += Format("%-31s %16.2m\r\n", {"Balloon Payment Amount:", b.BalloonAmount.ToDouble()});
    t += Format("%-24s %20.2m\t", {"Total One Time Fees:", b.OneTimeFees.ToDouble()});
    t += Format("%-43s %4s\r\n", {"Force Payment Calculation:", NameAt(NoYesNames, b.ForcePayment ? 1 : 0)});
    t += Format("%-40s %4s\t", {"Recalc Pmt After 0 Pmt:", NameAt(NoYesNames, b.RecalcAfterZeroPmt ? 1 : 0)});
    t += Format("%-43s %4s\r\n", {"Optimize Payments:", NameAt(NoYesNames, b.OptimizePayments ? 1 : 0)});
    t += Format("%-40s %4d\t", {"Number of Initial Interest Only Periods:", b.InterestOnlyPeriods});
    t += Format("%-31s %16.2m\r\n\r\n", {"Amount Due to Points:", b.PointsAmount.ToDouble()});

    // Unlike the printed report, the clipboard lists every contact field, empty or not, without
    // trimming.
    const TAmortAccountRec& a = b.AccountRecord();
    t += Format("%-12s %32s\t", {"First Name:", a.FirstName});
    t += Format("%-15s %32s\r\n", {"Last Name:", a.LastName});
    t += Format("%-10s %34s\r\n", {"Business:", a.Business});
    t += Format("%-12s %32s\t", {"Address:", a.Address1});
    t += Format("%-15s %32s\r\n", {"Address:", a.Address2});
    t += Format("%-12s %32s\t", {"City:", a.City});
    t += Format("%-15s %32s\r\n", {"State:", a.State});
    t += Format("%-12s %32s\t", {"ZIP:", a.Zip});
    t += Format("%-15s %32s\r\n", {"Country:", a.Country});
    t += Format("%-10s %34s\t", {"Phone:", a.Phone1});
    t += Format("%-13s %34s\r\n\r\n", {"Phone:", a.Phone2});

    // Loan details are included only when a loan record exists, and are copied untrimmed.
    if (b.HasLoanRecord()) {
        const TAmortLoanRec& l = *b.ExistingLoanRecord();
        t += Format("%-14s %30s\t", {"Collateral:", l.Collateral});
        t += Format("%-27s %20s\r\n", {"Additional Collateral:", l.OtherCollateral});
        t += Format("%-24s %20s\t", {"Block No:", l.BlockNumber});
        t += Format("%-27s %20s\r\n", {"Lot No:", l.LotNumber});
        t += Format("%-18s %26s\r\n", {"Property Address:", l.PropertyAddress});
        t += Format("%-10s %34s\t", {"City:", l.PropertyCity});
        t += Format("%-13s %34s\r\n", {"State", l.PropertyState});
        t += Format("%-10s %34s\t", {"ZIP:", l.PropertyZip});
        t += Format("%-13s %34s\r\n", {"Country:", l.PropertyCountry});
    }
    return t;
}

// ---------------------------------------------------------------------------
// Report and clipboard

ReportPageSetup TbufFlexAmort::PageSetup() const
{
    ReportPageSetup s;
    s.Copies = 1;
    s.FirstPage = 1;
    // 9999 as the last page leaves the page range unbounded in practice.
    s.LastPage = 9999;
    s.LinesPerInch = 6;
    s.MarginTop = 0.5;
    s.MarginBottom = 0.5;
    s.MarginLeft = 0.75;
    s.MarginRight = 0.75;
    return s;
}

std::string TbufFlexAmort::MarkedLabel(const TFlexAmortRow& line)
{
    std::string label = line.PmtNoYr.str();
    if (line.RateChng)
        label += "\u2021";
    if (std::fabs(line.ExtraPmt) > 0.001)
        label += "\u2020";
    return label;
}

} // namespace kelro
