#include "finance/pv_series_buffer.h"

#include "engine/core/binary_io.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

// A rate kept in single precision, widened as the decimal that was typed.
double Percent(float rate) { return WidenSingle(rate); }

} // namespace

TbufPVSeries::TbufPVSeries() : TScheduleRowsBuffer(PVSeriesTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufPVSeries::MainRecord()
{
    TTransferList l;
    l.Label("lCashFlowAmount", Rec.lCashFlowAmount).Label("lStartDate", Rec.lStartDate);
    l.Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate).Label("lPYR", Rec.lPYR);
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lRateBasis", Rec.lRateBasis).Label("lPV", Rec.lPV);
    l.Label("lTotCF", Rec.lTotCF).Label("lTotalYears", Rec.lTotalYears);
    l.Double("oedCashFlowAmount", Rec.oedCashFlowAmount).StoredUnder(Rec.lCashFlowAmount);
    l.Date("oedStartDate", Rec.oedStartDate).StoredUnder(Rec.lStartDate);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredUnder(Rec.lPYR);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxRateBasis", Rec.cbxRateBasis).StoredUnder(Rec.lRateBasis);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Double("oedTotCF", Rec.oedTotCF).StoredUnder(Rec.lTotCF);
    l.Single("oedTotalYears", Rec.oedTotalYears).StoredUnder(Rec.lTotalYears);
    return l;
}

TTransferList TbufPVSeries::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR).Label("lDefaultPYR", Opt.lDefaultPYR);
    l.Label("lDefaultRate", Opt.lDefaultRate);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredAs(PaymentPeriodName);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
    AddOpenChoice(l);
    return l;
}

void TbufPVSeries::InitInputs()
{
    Rec.lCashFlowAmount = "Periodic &Amount?:";
    Rec.lStartDate = "S&tarting Date?:";
    Rec.lNumPmts = "Total Per&iods?:";
    Rec.lRate = "Assumed &Rate (%)?:";
    Rec.lPYR = "Cash Flo&w Frequency?:";
    Rec.lCmpPYR = "Compoundin&g Period?:";
    Rec.lRateBasis = "Rate Basis?:";
    Rec.lPV = "Present Value:";
    Rec.lTotCF = "Total of Periodic Cash Flows:";
    Rec.lTotalYears = "Total Years:";
    Rec.oedCashFlowAmount = 0;
    Rec.oedStartDate = Today();
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    FillFrequencyItems(Rec.cbxPYR, 5); // "Monthly"
    FillCompoundingItems(Rec.cbxCmpPYR, 6); // "Monthly"
    FillRateBasisItems(Rec.cbxRateBasis, 0); // "Ordinary"
    Rec.oedPV = 0;
    Rec.oedTotCF = 0;
    Rec.oedTotalYears = 0;
}

void TbufPVSeries::InitOptions()
{
    Opt.lDefaultCmpPYR = "Compounding Perio&d?:";
    Opt.lDefaultPYR = PaymentPeriodLabel();
    Opt.lDefaultRate = "Annual &Rate? (%):";
    FillCompoundingItems(Opt.cbxDefaultCmpPYR, 5); // "Every 4 Weeks"
    FillFrequencyItems(Opt.cbxDefaultPYR, 6); // "BiMonthly"
    Opt.oedDefaultRate = 0;
    Open = TOpenChoice{};
}

void TbufPVSeries::ApplyLocalDefaults()
{
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufPVSeries::ApplyGlobalDefaults()
{
    ApplyGlobalChoices({.Compounding = &Rec.cbxCmpPYR, .Frequency = &Rec.cbxPYR});
    Rec.oedRate = SettingsStore().AnnualRate();
}

void TbufPVSeries::CopyInputsFrom(TCalcBuffer& source)
{
    auto* other = dynamic_cast<TbufPVSeries*>(&source);
    if (!other)
        return;
    const Record& o = other->Rec;
    Rec.oedCashFlowAmount = o.oedCashFlowAmount;
    Rec.oedNumPmts = o.oedNumPmts;
    Rec.oedRate = o.oedRate;
    Rec.oedPV = o.oedPV;
    Rec.oedTotalYears = o.oedTotalYears;
    Rec.cbxPYR.Select(o.cbxPYR.ItemIndex);
    Rec.cbxCmpPYR.Select(o.cbxCmpPYR.ItemIndex);
    Rec.oedStartDate = o.oedStartDate;
}

double TbufPVSeries::AnnualRate() const { return Percent(Rec.oedRate); }

// ---- calculation ---------------------------------------------------------------

void TbufPVSeries::SetEngineInputs()
{
    RequireChoices({&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxRateBasis});
    engine_.SetInputs(Rec.oedStartDate, Rec.oedNumPmts, Currency::FromDouble(Rec.oedCashFlowAmount),
                      Percent(Rec.oedRate), static_cast<uint8_t>(Rec.cbxPYR.ItemIndex + 1),
                      static_cast<uint8_t>(Rec.cbxCmpPYR.ItemIndex), static_cast<uint8_t>(Rec.cbxRateBasis.ItemIndex));
}

void TbufPVSeries::TakeTotals()
{
    Rec.oedPV = engine_.TotalPV.ToDouble();
    Rec.oedTotalYears = engine_.Years;
    Rec.oedTotCF = engine_.TotalAmount.ToDouble();
}

void TbufPVSeries::ClearTotals()
{
    Rec.oedPV = 0;
    Rec.oedTotCF = 0;
    Rec.oedTotalYears = 0;
}

// ---- clipboard -------------------------------------------------------------------

std::string TbufPVSeries::ClipboardText()
{
    std::string t = ClipboardHeader();
    t += Format("%-30s %16.2m\r\n", {Caption(Rec.lCashFlowAmount), Rec.oedCashFlowAmount});
    t += Format("%-30s %16s\r\n", {Caption(Rec.lStartDate), ShortYearDateText(Rec.oedStartDate)});
    t += Format("%-30s %16d\r\n", {Caption(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)});
    t += Format("%-30s %16.4f\r\n", {Caption(Rec.lRate), Rec.oedRate});
    t += Format("%-30s %16s\r\n", {Caption(Rec.lPYR), Rec.cbxPYR.Selected()});
    t += Format("%-30s %16s\r\n", {Caption(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()});
    t += Format("%-30s %16s\r\n\r\n", {Caption(Rec.lRateBasis), Rec.cbxRateBasis.Selected()});
    t += Format("%-30s %16.2m\r\n", {Caption(Rec.lPV), Rec.oedPV});
    t += Format("%-30s %16.2m\r\n", {Caption(Rec.lTotCF), Rec.oedTotCF});
    t += Format("%-30s %16n\r\n", {Caption(Rec.lTotalYears), Rec.oedTotalYears});
    return t;
}

std::string TbufPVSeries::ScheduleClipboardText()
{
    std::string t = ClipboardHeader();
    t += Format("%-30s %16.2m\r\n", {Caption(Rec.lCashFlowAmount), Rec.oedCashFlowAmount});
    t += Format("%-30s %16s\r\n", {Caption(Rec.lStartDate), ShortYearDateText(Rec.oedStartDate)});
    t += Format("%-30s %16d\r\n", {Caption(Rec.lNumPmts), static_cast<int>(Rec.oedNumPmts)});
    t += Format("%-30s %16s\r\n", {Caption(Rec.lPYR), Rec.cbxPYR.Selected()});
    t += Format("%-30s %16s\r\n", {Caption(Rec.lCmpPYR), Rec.cbxCmpPYR.Selected()});
    t += Format("%-30s %16.4n\r\n\r\n", {Caption(Rec.lRate), Rec.oedRate});
    t += Format("%-30s %16.2m\r\n", {Caption(Rec.lTotCF), Rec.oedTotCF});
    t += Format("%-30s %16.2m\r\n", {Caption(Rec.lPV), Rec.oedPV});
    t += Format("%-30s %16n\r\n\r\n\r\n", {Caption(Rec.lTotalYears), Rec.oedTotalYears});
    t += PreparedForText("%-21s %25s", TPhoneRule::FifthCharacter, true);
    t += "\r\n";
    t += ClipboardTable();
    t += "\r\n\r\n";
    t += "* PV of N period's deposit after N periods.\r\n\r\n";
    t += "** PV of accumulated deposits through period N.\r\n\r\n";
    return t;
}

// ---- reports ---------------------------------------------------------------------

const TScheduleLayout<TPVScheduleRow>& TbufPVSeries::Layout() const
{
    using R = TPVScheduleRow;
    using C = TScheduleColumn<R>;
    static const TScheduleLayout<R> layout{
        .SummaryPage = {.MarginLeft = 0.15, .MarginRight = 0.0, .MarginTop = 0.5, .MarginBottom = 1.0},
        .SchedulePage = {.MarginLeft = 1.0, .MarginRight = 0.0, .MarginTop = 0.5, .MarginBottom = 1.25},
        .Columns = {C::Label("%-5s", {" ", "Per/Yr"}), C::Date("%10s", {" ", "Date"}),
                    C::Number(&R::Amount, "%15s", "%15.2m", {"Adjusted", "Amount"}),
                    C::Number(&R::RunningAmount, "%15s", "%15.2m", {"Running", "Amount"}),
                    C::Number(&R::PresentValue, "%15s", "%15.2m", {"* PV of a", "Deposit"}),
                    C::Number(&R::RunningPV, "%15s", "%15.2m", {"** Running", "PV"})},
        .Headings = {{{"Per/Yr", 0.75},
                      {"Date", 1.8},
                      {"Adjusted", 3.3},
                      {"Running", 4.8},
                      {"* PV of a", 6.3},
                      {"** Running", 7.8}},
                     {{"Amount", 3.3}, {"Amount", 4.8}, {"Deposit", 6.3}, {"PV", 7.8}}},
        .RowLine = {LabelAt(0.75, "%6s"), DateAt(1.8), MoneyAt(3.3, &R::Amount), MoneyAt(4.8, &R::RunningAmount),
                    MoneyAt(6.3, &R::PresentValue), MoneyAt(7.8, &R::RunningPV)},
        .YearTotals = std::nullopt, // no totals: the running columns are the totals
    };
    return layout;
}

void TbufPVSeries::OnPrintSummary(TReport& report)
{
    PrintSummaryTitle(report);
    PrintCentred(report, {
                             CoverLine("%-30s %16.2m", Rec.lCashFlowAmount, Rec.oedCashFlowAmount),
                             CoverLine("%-30s %16s", Rec.lStartDate, ShortYearDateText(Rec.oedStartDate)),
                             CoverLine("%-30s %16d", Rec.lNumPmts, static_cast<int>(Rec.oedNumPmts)),
                             CoverLine("%-30s %16s", Rec.lPYR, Rec.cbxPYR.Selected()),
                             CoverLine("%-30s %16s", Rec.lCmpPYR, Rec.cbxCmpPYR.Selected()),
                             CoverLine("%-30s %16s", Rec.lRateBasis, Rec.cbxRateBasis.Selected()),
                             RateLine(),
                             BlankLine(),
                             CoverLine("%-30s %16.2m", Rec.lPV, Rec.oedPV),
                             CoverLine("%-30s %16.2m", Rec.lTotCF, Rec.oedTotCF),
                             CoverLine("%-30s %16n", Rec.lTotalYears, Rec.oedTotalYears),
                         });
}

// The rate with a percent sign after it, one place to the left.
TCentredLine TbufPVSeries::RateLine() const
{
    return {Format("%-29s %16.4f%1s", {Caption(Rec.lRate), Rec.oedRate, "%"})};
}

void TbufPVSeries::OnPrintSchedule(TReport& report)
{
    PrintCover(report, Title(),
               {
                   CoverLine("%-30s %16.2m", Rec.lCashFlowAmount, Rec.oedCashFlowAmount),
                   CoverLine("%-30s %16s", Rec.lStartDate, ShortYearDateText(Rec.oedStartDate)),
                   CoverLine("%-30s %16d", Rec.lNumPmts, static_cast<int>(Rec.oedNumPmts)),
                   RateLine(),
                   CoverLine("%-30s %16s", Rec.lPYR, Rec.cbxPYR.Selected()),
                   CoverLine("%-30s %16s", Rec.lCmpPYR, Rec.cbxCmpPYR.Selected()),
                   CoverLine("%-30s %16s", Rec.lRateBasis, Rec.cbxRateBasis.Selected()),
                   BlankLine(),
                   CoverLine("%-30s %16.2m", Rec.lTotCF, Rec.oedTotCF),
                   CoverLine("%-30s %16.2m", Rec.lPV, Rec.oedPV),
                   CoverLine("%-30s %16n", Rec.lTotalYears, Rec.oedTotalYears),
                   BlankLine(),
               },
               "%-27s %25s");
    PrintRows(report, [&] { PrintPageHeader(report); });
}

void TbufPVSeries::PrintPageHeader(TReport& report) const
{
    report.NewPage();
    report.NewLine();
    report.NewLine();
    // The notes and who the schedule is for stand at the foot of the page,
    // the last of them on the page's last line: a line higher where a large
    // printer font puts the preparer under the name.
    const int size = report.Font().Size;
    const std::string preparedFor = "Prepared For: " + PreparedForName(DefaultAccount());
    const std::string preparedBy = "Prepared By: " + Preparer();
    const bool oneLine = 0.25 + report.TextWidth(preparedFor + " ") + report.TextWidth(preparedBy) <= 7.9;
    report.SetYPos(report.LastLineY() - (oneLine ? 3 : 4) * report.LineHeight());
    report.SetFontSize(8);
    report.PrintLeft("* PV of N period's deposit after N periods.", 0.25);
    report.NewLine();
    report.PrintLeft("** PV of accumulated deposits through period N.", 0.25);
    report.NewLine();
    report.SetFontSize(size);
    report.NewLine();
    report.PrintLeft(preparedFor, 0.25);
    report.PrintRight(preparedBy, 7.9);
    // Then the head of the page.
    report.GotoFirstLine();
    report.NewLine();
    report.SetBold(true);
    report.PrintCenter(Title(), report.PaperWidth() / 2);
    report.PrintLeft("Prepared On: " + ShortYearDateText(Today()), 0.25);
    report.PrintRight(Format("Page: %d", {report.CurrentPage()}), 7.9);
    report.SetBold(false);
    report.NewLine();
    report.NewLine();
    report.NewLine();
    PrintHeadings(report, Layout().Headings);
}

// ---- case file -------------------------------------------------------------------

TCaseLayout TbufPVSeries::CaseLayout(Record& r)
{
    TCaseLayout l;
    l.Reserved(5).Double(r.oedCashFlowAmount).Integer(r.oedNumPmts).Reserved(2).Date(r.oedStartDate);
    l.Choice(r.cbxPYR).Choice(r.cbxCmpPYR).Single(r.oedRate).Double(r.oedPV).SingleAsDouble(r.oedTotalYears);
    return l;
}

// The file keeps the list indexes where the rows keep the codes.
void TbufPVSeries::RowForFile(TPVScheduleRow& row) const
{
    row.PaymentFrequency = static_cast<uint8_t>(Rec.cbxPYR.ItemIndex);
    row.Compounding = static_cast<uint8_t>(Rec.cbxCmpPYR.ItemIndex);
}

void TbufPVSeries::RowFromFile(TPVScheduleRow& row) const
{
    row.PaymentFrequency = static_cast<uint8_t>(row.PaymentFrequency + 1);
}

void TbufPVSeries::SaveToFile(const std::string& path)
{
    // Without a schedule (nothing calculated yet) the file holds the inputs
    // alone, as the loader reads it.
    if (!Schedule.empty() && static_cast<int>(Schedule.size()) != Rec.oedNumPmts + 1)
        Calculate();
    SaveCase(path, CaseLayout(Rec));
}

void TbufPVSeries::LoadFromFile(const std::string& path)
{
    LoadCase(path, Rec, &CaseLayout, [](Record& rec, const std::vector<TPVScheduleRow>& rows) {
        // Either no schedule (saved before any calculation) or exactly
        // Total Periods + 1 rows.
        if (!rows.empty() && (rec.oedNumPmts < 1 || rows.size() != static_cast<size_t>(rec.oedNumPmts) + 1))
            throw EBinaryFormat("row count differs from the periods");
        // Not in the file, but the rows carry it: the total that belongs to
        // the schedule loaded, not to the one shown before.
        rec.oedTotCF = rows.empty() ? 0 : rows.back().RunningAmount;
    });
}

} // namespace kelro
