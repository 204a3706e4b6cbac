#include "finance/schedule_buffer.h"

#include <algorithm>

#include "engine/core/finance_errors.h"
#include "engine/core/globals.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool PhoneShown(const std::string& phone, TPhoneRule rule)
{
    if (rule == TPhoneRule::FifthCharacter)
        return phone.size() >= 5 && phone[4] != ' ';
    // The phone mask leaves its two dashes in an otherwise empty number.
    std::string digits = DeleteFirstChar('-', phone);
    digits = DeleteFirstChar('-', digits);
    return !Blank(digits);
}

} // namespace

std::string PreparedForName(const TAmortAccountRec& account)
{
    std::string name = account.FirstName + " ";
    if (!Blank(account.MiddleInitial))
        name += account.MiddleInitial + ". ";
    if (!Blank(account.LastName))
        name += account.LastName;
    return name;
}

std::vector<std::pair<std::string, std::string>> PreparedForLines(const TAmortAccountRec& a, TPhoneRule phones)
{
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("Prepared For:", PreparedForName(a));
    if (!Blank(a.Business))
        lines.emplace_back("Business:", a.Business);
    if (!Blank(a.Address1))
        lines.emplace_back("Address:", a.Address1);
    if (!Blank(a.Address2))
        lines.emplace_back("", a.Address2);
    lines.emplace_back("", Blank(a.State) ? a.City : a.City + ", " + a.State);
    if (!Blank(a.Zip))
        lines.emplace_back("", a.Zip);
    if (!Blank(a.Country))
        lines.emplace_back("", a.Country);
    if (PhoneShown(a.Phone1, phones))
        lines.emplace_back("Phone1:", a.Phone1);
    if (PhoneShown(a.Phone2, phones))
        lines.emplace_back("Phone2:", a.Phone2);
    if (!Blank(a.Extension))
        lines.emplace_back("Ext:", a.Extension);
    return lines;
}


void FillFrequencyItems(TComboSlot& combo, int chosen)
{
    FillStringsFromArray(PaymentFrequencyNames, kLastFrequency - 1, combo.Items);
    combo.Select(chosen);
}

void FillCompoundingItems(TComboSlot& combo, int chosen)
{
    FillStringsFromArray(CompoundingListNames, kLastCompounding, combo.Items);
    combo.Select(chosen);
}

void FillRateBasisItems(TComboSlot& combo, int chosen)
{
    FillStringsFromArray(RateBasisNames, static_cast<int>(RateBasisNames.size()) - 1, combo.Items);
    combo.Select(chosen);
}

void FillTimingItems(TComboSlot& combo, int chosen)
{
    FillStringsFromArray(PaymentTimingNames, static_cast<int>(PaymentTimingNames.size()) - 1, combo.Items);
    combo.Select(chosen);
}

bool IsItemOf(int index, const TComboSlot& combo)
{
    return index >= 0 && index < static_cast<int>(combo.Items.size());
}

// ---------------------------------------------------------------------------

void TScheduleBuffer::RefuseFile(const std::string&) { RaiseFinanceError(412); }

void TScheduleBuffer::PrintSummary()
{
    schedule_ = false;
    Print();
}

void TScheduleBuffer::PrintSchedule(bool accepted)
{
    AccountAccepted = accepted;
    schedule_ = true;
    // The next Print from the frame is the summary again, whatever happens.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{schedule_};
    Print();
}

void TScheduleBuffer::OnPrint(TReport& report)
{
    if (schedule_)
        OnPrintSchedule(report);
    else
        OnPrintSummary(report);
}

ReportPageSetup TScheduleBuffer::PageSetup() const { return schedule_ ? SchedulePageSetup() : SummaryPageSetup(); }

ReportDelivery TScheduleBuffer::Delivery() const
{
    return schedule_ ? ReportDelivery::Preview : ReportDelivery::Direct;
}

std::string TScheduleBuffer::Preparer() { return SettingsStore().Preparer().toStdString(); }

void TScheduleBuffer::PrintPreparedForCover(TReport& report, const std::string& format, double centre)
{
    const auto lines = PreparedForLines(DefaultAccount(), TPhoneRule::HasDigits);
    // From 8.5 inches down, or higher when the block would pass the bottom
    // margin (a full address under a wide bottom margin), but never over the
    // lines above it (a large printer font takes them further down).
    const double lastStart = report.LastLineY() - static_cast<double>(lines.size() + 2) * report.LineHeight();
    report.SetYPos(std::max(std::min(8.5, lastStart), report.YPos()));
    for (const auto& [caption, value] : lines) {
        report.PrintCenter(Format(format, {caption, value}), centre);
        report.NewLine();
    }
    report.NewLine();
    report.NewLine();
    report.PrintCenter(Format(format, {"Prepared By:", Preparer()}), centre);
    report.NewLine();
}

std::string TScheduleBuffer::PreparedForText(const std::string& format, TPhoneRule phones, bool trimName)
{
    std::string text;
    for (auto [caption, value] : PreparedForLines(DefaultAccount(), phones)) {
        if (trimName && caption == "Prepared For:")
            value = Trimmed(value);
        text += Format(format, {caption, value}) + "\r\n";
    }
    return text;
}

void TScheduleBuffer::ApplyGlobalChoices(const TGlobalChoices& choices)
{
    const TStRegIniEx& s = SettingsStore();
    const std::pair<TComboSlot*, int> taken[] = {{choices.Method, s.PaymentMethod()},
                                                 {choices.Compounding, s.CompoundingPeriod()},
                                                 {choices.Frequency, s.PaymentPeriod()},
                                                 {choices.RateBasis, s.RateBasis()}};
    for (const auto& [combo, index] : taken)
        if (combo && IsItemOf(index, *combo))
            combo->Select(index);
}

void TScheduleBuffer::RequireChoices(std::initializer_list<const TComboSlot*> choices)
{
    for (const TComboSlot* c : choices)
        if (!IsItemOf(c->ItemIndex, *c))
            RaiseCashFlowError(512);
}

int CalendarYear(TStDate date)
{
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    return y;
}

void TScheduleBuffer::PrintHeadings(TReport& report, const std::vector<std::vector<TReportHeading>>& lines)
{
    report.SetBold(true);
    report.SetItalic(true);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            report.NewLine();
        for (const TReportHeading& h : lines[i])
            report.PrintRight(h.Text, h.At);
    }
    report.SetBold(false);
    report.SetItalic(false);
    // Under the headings' letters, however large the printer font.
    const double below = std::max(0.06, report.TextBelow() + 0.01);
    const double y = report.YPos();
    report.Line(0.2, y + below, 8.0, y + below);
    report.SetYPos(y + below + 0.01);
}

void TScheduleBuffer::PrintSummaryTitle(TReport& report) const
{
    report.SetYPos(1.5);
    report.SetBold(true);
    report.PrintCenter(Title(), report.PaperWidth() / 2);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
}

void TScheduleBuffer::PrintCentred(TReport& report, const std::vector<TCentredLine>& lines)
{
    const double centre = report.PaperWidth() / 2;
    for (const TCentredLine& line : lines) {
        if (!line.Blank)
            report.PrintCenter(line.Text, centre);
        report.NewLine();
    }
}

void TScheduleBuffer::PrintPairs(TReport& report, const TPairColumns& at, const std::vector<TPairLine>& lines)
{
    for (const TPairLine& line : lines) {
        if (!line.Blank) {
            report.PrintLeft(line.Caption1, at.Caption1);
            report.PrintRight(line.Value1, at.Value1);
            report.PrintLeft(line.Caption2, at.Caption2);
            report.PrintRight(line.Value2, at.Value2);
        }
        report.NewLine();
    }
}

void TScheduleBuffer::PrintCover(TReport& report, const std::string& title, const std::vector<TCentredLine>& lines,
                                 const std::string& preparedForFormat) const
{
    const double centre = report.PaperWidth() / 2;
    report.NewLine();
    report.NewLine();
    report.NewLine();
    report.SetBold(true);
    report.PrintCenter(title, centre);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    report.NewLine();
    PrintCentred(report, lines);
    if (AccountAccepted)
        PrintPreparedForCover(report, preparedForFormat, centre);
}

TCentredLine TScheduleBuffer::CoverLine(const std::string& format, const std::string& label, const FormatArg& value)
{
    return {Format(format, {Caption(label), value})};
}

void TScheduleBuffer::PrintPageOpening(TReport& report, const std::string& title, double forX,
                                       const std::string& pageFormat) const
{
    report.NewPage();
    report.NewLine();
    report.NewLine();
    report.PrintLeft("Prepared For: " + PreparedForName(DefaultAccount()), forX);
    report.PrintRight("Prepared By: " + Preparer(), 7.9);
    report.NewLine();
    report.SetBold(true);
    report.PrintCenter(title, report.PaperWidth() / 2);
    report.PrintLeft("Prepared On: " + FullDateText(Today()), forX);
    report.PrintRight(Format(pageFormat, {report.CurrentPage()}), 7.9);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    report.NewLine();
}

} // namespace kelro
