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
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredAs(PaymentPeriodName);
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
    FillFrequencyItems(Rec.cbxPYR, 5); // "Monthly"
    FillCompoundingItems(Rec.cbxCmpPYR, 6); // "Monthly"
    FillRateBasisItems(Rec.cbxRateBasis, 0); // "Ordinary"
    FillTimingItems(Rec.cbxPmtMthd, 0); // "Arrears"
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
    Opt.lDefaultPYR = PaymentPeriodLabel();
    Opt.lDefaultRate = "Annual &Rate? (%):";
    FillTimingItems(Opt.cbxDefaultPmt, 0);
    FillCompoundingItems(Opt.cbxDefaultCmpPYR, 5); // "Every 4 Weeks"
    FillFrequencyItems(Opt.cbxDefaultPYR, 6); // "BiMonthly"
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
    ApplyGlobalChoices({.Method = &Rec.cbxPmtMthd, .Compounding = &Rec.cbxCmpPYR, .Frequency = &Rec.cbxPYR});
    Rec.oedRate = SettingsStore().AnnualRate();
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
    return t + ClipboardTable();
}

// ---- reports ---------------------------------------------------------------------

const TScheduleLayout<TAnnuityScheduleRow>& TbufAnnuity::Layout() const
{
    using R = TAnnuityScheduleRow;
    using C = TScheduleColumn<R>;
    static const TScheduleLayout<R> layout{
        .SummaryPage = {},
        .SchedulePage = {.MarginLeft = 0.75, .MarginRight = 0.75, .MarginTop = 0.5, .MarginBottom = 0.5},
        .Columns = {C::Label("%-5s", {" ", "Per/Yr"}), C::Date("%10s", {" ", "Date"}),
                    C::Number(&R::Withdrawal, "%15s", "%15.2m", {" ", "(Withdrawal)"}),
                    C::Number(&R::Rate, "%6s", "%6n", {" ", "Rate"}),
                    C::Number(&R::Interest, "%15s", "%15.2m", {" ", "Interest Earned"}),
                    C::Number(&R::RunningInterest, "%15s", "%15.2m", {"Total", "Interest"}),
                    C::Number(&R::RunningWithdrawals, "%17s", "%17.2m", {"Total", "Withdrawal"}),
                    C::Number(&R::Balance, "%15s", "%15.2m", {" ", "Balance"}),
                    C::Number(&R::AfterTaxWithdrawals, "%15s", "%15.2m", {"Total Withdrawal", "After Taxes"})},
        .Headings = {{{"Total", 7.9}},
                     {{"Deposit/", 3},
                      {"Interest", 4.25},
                      {"Running", kBalanceAt},
                      {"Total", kRunningInterestAt},
                      {"Deposit/", 7.9}},
                     {{"Per/Yr", 0.75},
                      {"Date", 1.75},
                      {"(Withdrawal)", 3},
                      {"Earned", 4.25},
                      {"Balance", kBalanceAt},
                      {"Interest", kRunningInterestAt},
                      {"(Withdrawal)", 7.9}}},
        .RowLine = {{0.75, [](const R& r) { return r.Label; }}, DateAt(1.75), MoneyAt(3, &R::Withdrawal),
                    MoneyAt(4.25, &R::Interest), MoneyAt(kBalanceAt, &R::Balance),
                    MoneyAt(kRunningInterestAt, &R::RunningInterest), MoneyAt(7.9, &R::RunningWithdrawals)},
        .YearTotals = TYearTotals<R>{.RuleFrom = 1.85,
                                     .RuleTo = 4.3,
                                     .CaptionAt = 1.75,
                                     .Sums = {{3, [](const R& r) { return r.Withdrawal; }},
                                              {4.25, [](const R& r) { return r.Interest; }}},
                                     .Running = false},
    };
    return layout;
}

void TbufAnnuity::OnPrintSummary(TReport& report)
{
    const Record& r = Rec;
    PrintSummaryTitle(report);
    const auto money = [](double v) { return Format("%m", {v}); };
    PrintPairs(report, {0.75, 3.75, 4.5, 7.9},
               {
                   {Caption(r.lPV), money(r.oedPV), Caption(r.lWithdrawal), money(r.oedWithdrawal)},
                   {Caption(r.lStartingDate), FullDateText(r.oedStartingDate), Caption(r.lRate),
                    Format("%16.4n", {r.oedRate})},
                   {Caption(r.lPYR), r.cbxPYR.Selected(), Caption(r.lCmpPYR), r.cbxCmpPYR.Selected()},
                   {Caption(r.lRateBasis), r.cbxRateBasis.Selected(), Caption(r.lPmtMthd), r.cbxPmtMthd.Selected()},
                   {Caption(r.lInflationRate), Format("%16.4n", {r.oedInflationRate}), Caption(r.lTaxRate),
                    Format("%16.4n", {r.oedTaxRate})},
                   BlankPair(),
                   {Caption(r.lTotalPI), money(r.oedTotalPI), Caption(r.lTotInt), money(r.oedTotInt)},
                   {"After Tax Withdrawal:", money(r.oedTotalAfterTaxWithdrawal), Caption(r.lNumPmts),
                    Format("%n", {r.oedTotPmts})},
                   {Caption(r.lTerm), Format("%n", {r.oedTerm}), Caption(r.lEndingDate), FullDateText(r.oedEndingDate)},
               });
}

void TbufAnnuity::PrintPageHeader(TReport& report) const
{
    PrintPageOpening(report, Title(), 0.25, "Page:  %d");
    PrintHeadings(report, Layout().Headings);
}

void TbufAnnuity::OnPrintSchedule(TReport& report)
{
    const Record& r = Rec;
    PrintCover(report, Title(),
               {
                   CoverLine("%-34s %16.2m", r.lPV, r.oedPV),
                   CoverLine("%-34s %16.2m", r.lWithdrawal, r.oedWithdrawal),
                   CoverLine("%-34s %16s", r.lStartingDate, FullDateText(r.oedStartingDate)),
                   CoverLine("%-34s %16.4n", r.lRate, r.oedRate),
                   CoverLine("%-34s %16s", r.lPYR, r.cbxPYR.Selected()),
                   CoverLine("%-34s %16s", r.lCmpPYR, r.cbxCmpPYR.Selected()),
                   CoverLine("%-34s %16s", r.lPmtMthd, r.cbxPmtMthd.Selected()),
                   CoverLine("%-34s %16s", r.lRateBasis, r.cbxRateBasis.Selected()),
                   CoverLine("%-34s %16.1n", r.lInflationRate, r.oedInflationRate),
                   CoverLine("%-34s %16.1n", r.lTaxRate, r.oedTaxRate),
               },
               "%-34s %25s");
    // A rate that differs from the period before is named above the row.
    PrintRows(report, [&] { PrintPageHeader(report); },
              [&](size_t k) {
                  if (k == 0 || Schedule[k].Rate == Schedule[k - 1].Rate)
                      return;
                  report.NewLine();
                  report.PrintLeft("Rate change: ", 0.9);
                  report.PrintRight(Format("%2.4n", {Schedule[k].Rate}), 3);
              });
    if (Schedule.empty())
        return;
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
