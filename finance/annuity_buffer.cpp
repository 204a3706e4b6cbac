#include "finance/annuity_buffer.h"

#include <cmath>

#include "engine/core/globals.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// Right edges of the schedule report's balance and running-interest columns:
// a tenth of an inch more to the left than the even spacing would put them,
// so running withdrawals of six figures in parentheses never touch the
// running interest beside them.
constexpr double kBalanceAt = 5.55;
constexpr double kRunningInterestAt = 6.7;

int CalendarYear(TStDate date)
{
    int d = 0, m = 0, y = 0;
    StDateToDMY(date, d, m, y);
    return y;
}

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

TbufAnnuity::TbufAnnuity() : TScheduleRowsBuffer(AnnuityTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufAnnuity::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lWithdrawal", Rec.lWithdrawal).Label("lStartingDate", Rec.lStartingDate);
    l.Label("lRate", Rec.lRate).Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR);
    l.Label("lRateBasis", Rec.lRateBasis).Label("lPmtMthd", Rec.lPmtMthd).Label("lInflationRate", Rec.lInflationRate);
    l.Label("lTaxRate", Rec.lTaxRate).Label("lTotalPI", Rec.lTotalPI).Label("lTotInt", Rec.lTotInt);
    l.Label("lTotalAfterTaxWithdrawal", Rec.lTotalAfterTaxWithdrawal).Label("lNumPmts", Rec.lNumPmts);
    l.Label("lTerm", Rec.lTerm).Label("lEndingDate", Rec.lEndingDate).Label("lGrowingBalance", Rec.lGrowingBalance);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Double("oedWithdrawal", Rec.oedWithdrawal).StoredUnder(Rec.lWithdrawal);
    l.Date("oedStartingDate", Rec.oedStartingDate).StoredUnder(Rec.lStartingDate);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxRateBasis", Rec.cbxRateBasis).StoredUnder(Rec.lRateBasis);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Single("oedInflationRate", Rec.oedInflationRate).StoredUnder(Rec.lInflationRate);
    l.Single("oedTaxRate", Rec.oedTaxRate).StoredUnder(Rec.lTaxRate);
    l.Double("oedTotalPI", Rec.oedTotalPI).StoredUnder(Rec.lTotalPI);
    l.Double("oedTotInt", Rec.oedTotInt).StoredUnder(Rec.lTotInt);
    l.Double("oedTotalAfterTaxWithdrawal", Rec.oedTotalAfterTaxWithdrawal).StoredUnder(Rec.lTotalAfterTaxWithdrawal);
    l.Double("oedTotPmts", Rec.oedTotPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedTerm", Rec.oedTerm).StoredUnder(Rec.lTerm);
    l.Date("oedEndingDate", Rec.oedEndingDate).StoredUnder(Rec.lEndingDate);
    return l;
}

TTransferList TbufAnnuity::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultPmt", Opt.lDefaultPmt).Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR);
    l.Label("lDefaultPYR", Opt.lDefaultPYR).Label("lDefaultRate", Opt.lDefaultRate);
    l.Combo("cbxDefaultPmt", Opt.cbxDefaultPmt).StoredUnder(Opt.lDefaultPmt);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredUnder(Opt.lDefaultPYR);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
    AddOpenChoice(l);
    return l;
}

void TbufAnnuity::InitInputs()
{
    Rec.lPV = "Present &Value?:";
    Rec.lWithdrawal = "Deposit / &Withdrawal (-)?:";
    Rec.lStartingDate = "S&tarting Date?:";
    Rec.lRate = "Initial Annual &Rate? (%):";
    Rec.lPYR = "Cash Flow Frequency?:";
    Rec.lCmpPYR = "Co&mpounding Period?:";
    Rec.lRateBasis = "Rate &Basis?:";
    Rec.lPmtMthd = "P&ayment Method?:";
    Rec.lInflationRate = "Inflation Rate? (%):";
    Rec.lTaxRate = "Marginal Tax Rate (%)?:";
    Rec.lTotalPI = "Net Cash Flow:";
    Rec.lTotInt = "Interest Earned:";
    Rec.lTotalAfterTaxWithdrawal = "Total After Tax Withdrawal?:";
    Rec.lNumPmts = "Number of Cash Flows:";
    Rec.lTerm = "Total Years:";
    Rec.lEndingDate = "Ending Date:";
    Rec.lGrowingBalance.clear();
    Rec.oedPV = 0;
    Rec.oedWithdrawal = 0;
    Rec.oedStartingDate = Today();
    Rec.oedRate = 0;
    FillFrequencyItems(Rec.cbxPYR);
    Rec.cbxPYR.Select(5); // "Monthly"
    FillCompoundingItems(Rec.cbxCmpPYR);
    Rec.cbxCmpPYR.Select(6); // "Monthly"
    FillRateBasisItems(Rec.cbxRateBasis);
    Rec.cbxRateBasis.Select(0); // "Ordinary"
    FillTimingItems(Rec.cbxPmtMthd);
    Rec.cbxPmtMthd.Select(0); // "Arrears"
    Rec.oedInflationRate = 0;
    Rec.oedTaxRate = 0;
    Rec.oedTotalPI = 0;
    Rec.oedTotInt = 0;
    Rec.oedTotalAfterTaxWithdrawal = 0;
    Rec.oedTotPmts = 0;
    Rec.oedTerm = 0;
    Rec.oedEndingDate = Today();
}

void TbufAnnuity::InitOptions()
{
    Opt.lDefaultPmt = "Payment &Method?:";
    Opt.lDefaultCmpPYR = "Compounding Perio&d?:";
    Opt.lDefaultPYR = "Payme&nt Period?:";
    Opt.lDefaultRate = "Annual &Rate? (%):";
    FillTimingItems(Opt.cbxDefaultPmt);
    Opt.cbxDefaultPmt.Select(0);
    FillCompoundingItems(Opt.cbxDefaultCmpPYR);
    Opt.cbxDefaultCmpPYR.Select(5); // "Every 4 Weeks"
    FillFrequencyItems(Opt.cbxDefaultPYR);
    Opt.cbxDefaultPYR.Select(6); // "BiMonthly"
    Opt.oedDefaultRate = 0;
    Open = TOpenChoice{};
}

void TbufAnnuity::ApplyLocalDefaults()
{
    Rec.cbxPmtMthd.Select(Opt.cbxDefaultPmt.ItemIndex);
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufAnnuity::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    if (IsItemOf(s.PaymentMethod(), Rec.cbxPmtMthd))
        Rec.cbxPmtMthd.Select(s.PaymentMethod());
    if (IsItemOf(s.CompoundingPeriod(), Rec.cbxCmpPYR))
        Rec.cbxCmpPYR.Select(s.CompoundingPeriod());
    if (IsItemOf(s.PaymentPeriod(), Rec.cbxPYR))
        Rec.cbxPYR.Select(s.PaymentPeriod());
    Rec.oedRate = s.AnnualRate();
}

double TbufAnnuity::AnnualRate() const { return WidenSingle(Rec.oedRate); }

// ---- calculation ---------------------------------------------------------------

void TbufAnnuity::SetEngineInputs()
{
    RequireChoices({&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxRateBasis, &Rec.cbxPmtMthd});
    const uint8_t twiceMonthly = SettingsStore().TwiceMonthlyDays();
    engine_.SetInputs(Rec.oedStartingDate, static_cast<uint8_t>(Rec.cbxPYR.ItemIndex + 1),
                      Currency::FromDouble(Rec.oedPV), Currency::FromDouble(Rec.oedWithdrawal),
                      WidenSingle(Rec.oedRate), WidenSingle(Rec.oedInflationRate), WidenSingle(Rec.oedTaxRate),
                      static_cast<uint8_t>(Rec.cbxCmpPYR.ItemIndex), static_cast<uint8_t>(Rec.cbxPmtMthd.ItemIndex),
                      static_cast<uint8_t>(Rec.cbxRateBasis.ItemIndex), twiceMonthly <= 12 ? twiceMonthly : 0);
}

void TbufAnnuity::TakeTotals()
{
    Rec.oedTotalPI = engine_.TotalWithdrawals.ToDouble();
    Rec.oedTotPmts = engine_.PeriodCount;
    Rec.oedEndingDate = Schedule.empty() ? Rec.oedStartingDate : Schedule.back().Date;
    Rec.oedTotInt = engine_.TotalInterest.ToDouble();
    Rec.oedTerm = static_cast<float>(engine_.Years);
    Rec.oedTotalAfterTaxWithdrawal = engine_.TotalAfterTax.ToDouble();
    Rec.lGrowingBalance = engine_.Status;
}

void TbufAnnuity::ClearTotals()
{
    Rec.oedTotalPI = 0;
    Rec.oedTotPmts = 0;
    Rec.oedEndingDate = Rec.oedStartingDate;
    Rec.oedTotInt = 0;
    Rec.oedTerm = 0;
    Rec.oedTotalAfterTaxWithdrawal = 0;
    Rec.lGrowingBalance.clear();
}

// ---- clipboard -------------------------------------------------------------------

std::string TbufAnnuity::ClipboardText()
{
    const Record& r = Rec;
    std::string t = ClipboardHeader();
    t += Format("%-25s %16.2m\t\t", {Caption(r.lPV), r.oedPV});
    t += Format("%-27s %14.2m\r\n", {Caption(r.lWithdrawal), r.oedWithdrawal});
    t += Format("%-25s %16s\t\t", {Caption(r.lStartingDate), FullDateText(r.oedStartingDate)});
    t += Format("%-25s %16.4n\r\n", {Caption(r.lRate), r.oedRate});
    t += Format("%-25s %16s\t\t", {Caption(r.lPYR), r.cbxPYR.Selected()});
    t += Format("%-25s %16s\r\n", {DeleteFirstChar('&', Caption(r.lCmpPYR)), r.cbxCmpPYR.Selected()});
    t += Format("%-25s %16s\t\t", {Caption(r.lRateBasis), r.cbxRateBasis.Selected()});
    t += Format("%-25s %16s\r\n", {Caption(r.lPmtMthd), r.cbxPmtMthd.Selected()});
    t += Format("%-25s %16.1n\t\t", {Caption(r.lInflationRate), r.oedInflationRate});
    t += Format("%-25s %16.1n\r\n\r\n", {Caption(r.lTaxRate), r.oedTaxRate});
    t += Format("%-25s %16.2m\t\t", {Caption(r.lTotalPI), r.oedTotalPI});
    t += Format("%-25s %16.2m\r\n", {Caption(r.lTotInt), r.oedTotInt});
    t += Format("%-25s %16.2m\t\t", {"After Tax Withdrawal:", r.oedTotalAfterTaxWithdrawal});
    t += Format("%-25s %16.0n\r\n", {Caption(r.lNumPmts), r.oedTotPmts});
    t += Format("%-25s %16.1n\t\t", {Caption(r.lTerm), r.oedTerm});
    t += Format("%-25s %16s\r\n", {Caption(r.lEndingDate), FullDateText(r.oedEndingDate)});
    return t;
}

std::string TbufAnnuity::ScheduleClipboardText()
{
    const Record& r = Rec;
    std::string t = ClipboardHeader();
    t += Format("%-s %0.2m\t\t", {Caption(r.lPV), r.oedPV});
    t += Format("%-27s %0.2m\r\n", {Caption(r.lWithdrawal), r.oedWithdrawal});
    t += Format("%-s %s\t\t", {Caption(r.lStartingDate), Trimmed(FullDateText(r.oedStartingDate))});
    t += Format("%-s %0.4n\r\n", {Caption(r.lRate), r.oedRate});
    t += Format("%-s %s\t\t", {Caption(r.lPYR), Trimmed(r.cbxPYR.Selected())});
    t += Format("%-s %s\r\n", {DeleteFirstChar('&', Caption(r.lCmpPYR)), Trimmed(r.cbxCmpPYR.Selected())});
    t += Format("%-s %s\t\t", {Caption(r.lRateBasis), Trimmed(r.cbxRateBasis.Selected())});
    t += Format("%-s %s\r\n", {Caption(r.lPmtMthd), Trimmed(r.cbxPmtMthd.Selected())});
    t += Format("%-s %0.1n\t\t", {Caption(r.lInflationRate), r.oedInflationRate});
    t += Format("%-s %0.1n\r\n\r\n", {Caption(r.lTaxRate), r.oedTaxRate});
    t += Format("%-s %0.2m\t\t", {Caption(r.lTotalPI), r.oedTotalPI});
    t += Format("%-s %0.2m\r\n", {Caption(r.lTotInt), r.oedTotInt});
    t += Format("%-s %0.2m\t\t", {"After Tax Withdrawal:", r.oedTotalAfterTaxWithdrawal});
    t += Format("%-s %0.0n\r\n", {Caption(r.lNumPmts), r.oedTotPmts});
    t += Format("%-s %0.1n\t\t", {Caption(r.lTerm), r.oedTerm});
    t += Format("%-s %16s\r\n\r\n\r\n", {Caption(r.lEndingDate), Trimmed(FullDateText(r.oedEndingDate))});
    const char* cells = "%-5s\t%10s\t%15s\t%6s\t%15s\t%15s\t%17s\t%15s\t%15s";
    t += Format(cells, {" ", " ", " ", " ", " ", "Total", "Total", " ", "Total Withdrawal"}) + "\r\n";
    t += Format(cells, {"Per/Yr", "Date", "(Withdrawal)", "Rate", "Interest Earned", "Interest", "Withdrawal",
                        "Balance", "After Taxes"}) +
         "\r\n\r\n";
    for (const TAnnuityScheduleRow& row : Schedule)
        t += Format("%-5s\t%10s\t%15.2m\t%6n\t%15.2m\t%15.2m\t%17.2m\t%15.2m\t%15.2m\r\n",
                    {row.Label, FullDateText(row.Date), row.Withdrawal, row.Rate, row.Interest, row.RunningInterest,
                     row.RunningWithdrawals, row.Balance, row.AfterTaxWithdrawals});
    return t;
}

// ---- reports ---------------------------------------------------------------------

ReportPageSetup TbufAnnuity::SchedulePageSetup() const
{
    ReportPageSetup s;
    s.MarginTop = 0.5;
    s.MarginBottom = 0.5;
    s.MarginLeft = 0.75;
    s.MarginRight = 0.75;
    return s;
}

void TbufAnnuity::OnPrintSummary(TReport& report)
{
    const Record& r = Rec;
    report.SetYPos(1.5);
    report.SetBold(true);
    report.PrintCenter(Title(), report.PaperWidth() / 2);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    auto pair = [&](const std::string& l1, const std::string& v1, const std::string& l2, const std::string& v2) {
        report.PrintLeft(l1, 0.75);
        report.PrintRight(v1, 3.75);
        report.PrintLeft(l2, 4.5);
        report.PrintRight(v2, 7.9);
        report.NewLine();
    };
    pair(Caption(r.lPV), Format("%m", {r.oedPV}), Caption(r.lWithdrawal), Format("%m", {r.oedWithdrawal}));
    pair(Caption(r.lStartingDate), FullDateText(r.oedStartingDate), Caption(r.lRate),
         Format("%16.4n", {r.oedRate}));
    pair(Caption(r.lPYR), r.cbxPYR.Selected(), Caption(r.lCmpPYR), r.cbxCmpPYR.Selected());
    pair(Caption(r.lRateBasis), r.cbxRateBasis.Selected(), Caption(r.lPmtMthd), r.cbxPmtMthd.Selected());
    pair(Caption(r.lInflationRate), Format("%16.4n", {r.oedInflationRate}), Caption(r.lTaxRate),
         Format("%16.4n", {r.oedTaxRate}));
    report.NewLine();
    pair(Caption(r.lTotalPI), Format("%m", {r.oedTotalPI}), Caption(r.lTotInt), Format("%m", {r.oedTotInt}));
    pair("After Tax Withdrawal:", Format("%m", {r.oedTotalAfterTaxWithdrawal}), Caption(r.lNumPmts),
         Format("%n", {r.oedTotPmts}));
    pair(Caption(r.lTerm), Format("%n", {r.oedTerm}), Caption(r.lEndingDate), FullDateText(r.oedEndingDate));
}

void TbufAnnuity::PrintPageHeader(TReport& report) const
{
    PrintPageOpening(report, Title(), 0.25, "Page:  %d");
    report.SetBold(true);
    report.SetItalic(true);
    report.PrintRight("Total", 7.9);
    report.NewLine();
    report.PrintRight("Deposit/", 3);
    report.PrintRight("Interest", 4.25);
    report.PrintRight("Running", kBalanceAt);
    report.PrintRight("Total", kRunningInterestAt);
    report.PrintRight("Deposit/", 7.9);
    report.NewLine();
    report.PrintRight("Per/Yr", 0.75);
    report.PrintRight("Date", 1.75);
    report.PrintRight("(Withdrawal)", 3);
    report.PrintRight("Earned", 4.25);
    report.PrintRight("Balance", kBalanceAt);
    report.PrintRight("Interest", kRunningInterestAt);
    report.PrintRight("(Withdrawal)", 7.9);
    report.SetBold(false);
    report.SetItalic(false);
    HeadingRule(report);
}

void TbufAnnuity::OnPrintSchedule(TReport& report)
{
    const Record& r = Rec;
    const double centre = report.PaperWidth() / 2;
    report.NewLine();
    report.NewLine();
    report.NewLine();
    report.SetBold(true);
    report.PrintCenter(Title(), centre);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    report.NewLine();
    auto line = [&](const char* format, const std::string& label, const FormatArg& value) {
        report.PrintCenter(Format(format, {Caption(label), value}), centre);
        report.NewLine();
    };
    line("%-34s %16.2m", r.lPV, r.oedPV);
    line("%-34s %16.2m", r.lWithdrawal, r.oedWithdrawal);
    line("%-34s %16s", r.lStartingDate, FullDateText(r.oedStartingDate));
    line("%-34s %16.4n", r.lRate, r.oedRate);
    line("%-34s %16s", r.lPYR, r.cbxPYR.Selected());
    line("%-34s %16s", r.lCmpPYR, r.cbxCmpPYR.Selected());
    line("%-34s %16s", r.lPmtMthd, r.cbxPmtMthd.Selected());
    line("%-34s %16s", r.lRateBasis, r.cbxRateBasis.Selected());
    line("%-34s %16.1n", r.lInflationRate, r.oedInflationRate);
    line("%-34s %16.1n", r.lTaxRate, r.oedTaxRate);
    if (AccountAccepted)
        PrintPreparedForCover(report, "%-34s %25s", centre);

    PrintPageHeader(report);
    auto pageCheck = [&] {
        if (report.LinesLeft() < 7)
            PrintPageHeader(report);
    };
    double yearWithdrawals = 0, yearInterest = 0;
    auto yearTotals = [&] {
        const double rule = report.YPos() + 0.045; // just under the row, clear of the totals
        report.Line(1.85, rule, 4.3, rule);
        report.NewLine();
        report.SetItalic(true);
        report.PrintRight("Annual Totals:", 1.75);
        report.SetItalic(false);
        report.PrintRight(Format("%m", {yearWithdrawals}), 3);
        report.PrintRight(Format("%m", {yearInterest}), 4.25);
        pageCheck();
    };
    for (size_t k = 0; k < Schedule.size(); ++k) {
        const TAnnuityScheduleRow& row = Schedule[k];
        if (k > 0 && CalendarYear(row.Date) != CalendarYear(Schedule[k - 1].Date)) {
            yearTotals();
            report.NewLine();
            yearWithdrawals = 0;
            yearInterest = 0;
        }
        yearWithdrawals += row.Withdrawal;
        yearInterest += row.Interest;
        if (k > 0 && row.Rate != Schedule[k - 1].Rate) {
            report.NewLine();
            report.PrintLeft("Rate change: ", 0.9);
            report.PrintRight(Format("%2.4n", {row.Rate}), 3);
        }
        report.NewLine();
        report.PrintRight(row.Label, 0.75);
        report.PrintRight(FullDateText(row.Date), 1.75);
        report.PrintRight(Format("%m", {row.Withdrawal}), 3);
        report.PrintRight(Format("%m", {row.Interest}), 4.25);
        report.PrintRight(Format("%m", {row.Balance}), kBalanceAt);
        report.PrintRight(Format("%m", {row.RunningInterest}), kRunningInterestAt);
        report.PrintRight(Format("%m", {row.RunningWithdrawals}), 7.9);
        pageCheck();
    }
    if (Schedule.empty())
        return;
    yearTotals();
    // Taxes make a difference whichever way the money flows: withdrawals
    // (negative) come out less negative after tax, deposits less positive.
    const TAnnuityScheduleRow& last = Schedule.back();
    if (std::fabs(last.AfterTaxWithdrawals - last.RunningWithdrawals) > 0.01) {
        report.NewLine();
        report.NewLine();
        report.NewLine();
        report.SetItalic(true);
        report.PrintLeft("Total After Tax Withdrawal:", 0.25);
        report.SetItalic(false);
        report.PrintRight(Format("%m", {r.oedTotalAfterTaxWithdrawal}), 4.25);
    }
}

// ---- case file -------------------------------------------------------------------

TCaseLayout TbufAnnuity::CaseLayout(Record& r)
{
    TCaseLayout l;
    l.Reserved(5).Double(r.oedPV).Double(r.oedWithdrawal).Date(r.oedStartingDate);
    l.Choice(r.cbxPmtMthd).Choice(r.cbxPYR).Choice(r.cbxCmpPYR).Reserved(2);
    l.Single(r.oedInflationRate).Single(r.oedRate).Reserved(4 + 12 + 4);
    l.Double(r.oedTotalPI).Double(r.oedTotInt).Double(r.oedTotPmts).Single(r.oedTerm).Date(r.oedEndingDate);
    l.Reserved(12).RowCount();
    return l;
}

void TbufAnnuity::SaveToFile(const std::string& path) { SaveCase(path, CaseLayout(Rec)); }

void TbufAnnuity::LoadFromFile(const std::string& path)
{
    LoadCase(path, Rec, &CaseLayout, [](Record& rec, const std::vector<TAnnuityScheduleRow>& rows) {
        // Not in the file, but the rows carry it: the total that belongs to
        // the schedule loaded, not to the one shown before.
        if (!rows.empty())
            rec.oedTotalAfterTaxWithdrawal = rows.back().AfterTaxWithdrawals;
    });
}

} // namespace kelro
