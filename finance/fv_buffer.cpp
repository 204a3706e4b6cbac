#include "finance/fv_buffer.h"

#include "engine/core/globals.h"
#include "engine/core/round_to.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {

TbufFV::TbufFV() : TScheduleRowsBuffer(FVSchdTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufFV::MainRecord()
{
    TTransferList l;
    l.Label("lPV", Rec.lPV).Label("lNumPmts", Rec.lNumPmts).Label("lRate", Rec.lRate);
    l.Label("lDeposit", Rec.lDeposit).Label("lStartingDate", Rec.lStartingDate);
    l.Label("lStartingDay", Rec.lStartingDay).Label("lPYR", Rec.lPYR).Label("lCmpPYR", Rec.lCmpPYR);
    l.Label("lRateBasis", Rec.lRateBasis).Label("lPmtMthd", Rec.lPmtMthd);
    l.Label("lMarginalTaxRate", Rec.lMarginalTaxRate).Label("lInflationRate", Rec.lInflationRate);
    l.Label("lFV", Rec.lFV).Label("lPrincipal", Rec.lPrincipal).Label("lGain", Rec.lGain);
    l.Label("lTaxesPaid", Rec.lTaxesPaid).Label("lInflationLoss", Rec.lInflationLoss);
    l.Label("lRealFV", Rec.lRealFV).Label("lEndingDate", Rec.lEndingDate).Label("lTerm", Rec.lTerm);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.Integer("oedNumPmts", Rec.oedNumPmts).StoredUnder(Rec.lNumPmts);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.Double("oedDeposit", Rec.oedDeposit).StoredUnder(Rec.lDeposit);
    l.Date("oedStartingDate", Rec.oedStartingDate).StoredUnder(Rec.lStartingDate);
    l.String("oedStartingDay", Rec.oedStartingDay, StartingDayCapacity).StoredUnder(Rec.lStartingDay);
    l.Combo("cbxPYR", Rec.cbxPYR).StoredAs(PaymentPeriodName);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxRateBasis", Rec.cbxRateBasis).StoredUnder(Rec.lRateBasis);
    l.Combo("cbxPmtMthd", Rec.cbxPmtMthd).StoredUnder(Rec.lPmtMthd);
    l.Single("oedMarginalTaxRate", Rec.oedMarginalTaxRate).StoredUnder(Rec.lMarginalTaxRate);
    l.Single("oedInflationRate", Rec.oedInflationRate).StoredUnder(Rec.lInflationRate);
    // Results are not part of the last calculation.
    l.Double("oedFV", Rec.oedFV);
    l.Double("oedPrincipal", Rec.oedPrincipal);
    l.Double("oedGain", Rec.oedGain);
    l.Double("oedTaxesPaid", Rec.oedTaxesPaid);
    l.Double("oedInflationLoss", Rec.oedInflationLoss);
    l.Double("oedRealFV", Rec.oedRealFV);
    l.Date("oedEndingDate", Rec.oedEndingDate);
    l.Single("oedTerm", Rec.oedTerm);
    return l;
}

TTransferList TbufFV::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults).Radio("rbLocal", Open.rbLocal);
    l.Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Label("lDefaultRate", Opt.lDefaultRate).Label("lDefaultMarginalTaxRate", Opt.lDefaultMarginalTaxRate);
    l.Label("lDefaultInflationRate", Opt.lDefaultInflationRate).Label("lDefaultPYR", Opt.lDefaultPYR);
    l.Label("lDefaultCmpPYR", Opt.lDefaultCmpPYR).Label("lDefaultPmtMthd", Opt.lDefaultPmtMthd);
    l.Label("lDefaultRateBasis", Opt.lDefaultRateBasis).Label("lDefaultStartingDate", Opt.lDefaultStartingDate);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lDefaultRate);
    l.Single("oedDefaultMarginalTaxRate", Opt.oedDefaultMarginalTaxRate).StoredUnder(Opt.lDefaultMarginalTaxRate);
    l.Single("oedDefaultInflationRate", Opt.oedDefaultInflationRate).StoredUnder(Opt.lDefaultInflationRate);
    l.Combo("cbxDefaultPYR", Opt.cbxDefaultPYR).StoredAs(PaymentPeriodName);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lDefaultCmpPYR);
    l.Combo("cbxDefaultPmtMthd", Opt.cbxDefaultPmtMthd).StoredUnder(Opt.lDefaultPmtMthd);
    l.Combo("cbxDefaultRateBasis", Opt.cbxDefaultRateBasis).StoredUnder(Opt.lDefaultRateBasis);
    l.Combo("cbxDefaultStartingDate", Opt.cbxDefaultStartingDate).StoredUnder(Opt.lDefaultStartingDate);
    return l;
}

void TbufFV::InitInputs()
{
    Rec.lPV = "Present &Value?:";
    Rec.lNumPmts = "&Total Periods? (#):";
    Rec.lRate = "Annual &Rate? (%):";
    Rec.lDeposit = "Regular Deposit &Amount?: ";
    Rec.lStartingDate = "Start&ing Date?: ";
    Rec.lStartingDay = "Starting Day:";
    Rec.lPYR = PaymentPeriodLabel();
    Rec.lCmpPYR = DeleteFirstChar('&', "Compounding Perio&d?:");
    Rec.lRateBasis = "Rate &Basis?:";
    Rec.lPmtMthd = "Payment &Method?:";
    Rec.lMarginalTaxRate = "Mar&ginal Tax Rate? (%):";
    Rec.lInflationRate = "Inflation Rate? (%):";
    Rec.lFV = "Future Value:";
    Rec.lPrincipal = "Total Invested:";
    Rec.lGain = "Interest Earned:";
    Rec.lTaxesPaid = "Taxes Paid:";
    Rec.lInflationLoss = "Loss Due to Inflation:";
    Rec.lRealFV = "Net Future Value (NFV):";
    Rec.lEndingDate = "Ending Date: ";
    Rec.lTerm = "Total Years Invested: ";
    Rec.oedPV = 0;
    Rec.oedNumPmts = 0;
    Rec.oedRate = 0;
    Rec.oedDeposit = 0;
    Rec.oedStartingDate = Today();
    Rec.oedStartingDay = WeekdayOf(Rec.oedStartingDate);
    FillFrequencyItems(Rec.cbxPYR, 5); // "Monthly"
    FillCompoundingItems(Rec.cbxCmpPYR, 6); // "Monthly"
    FillRateBasisItems(Rec.cbxRateBasis, 0); // "Ordinary"
    FillTimingItems(Rec.cbxPmtMthd, 0); // "Arrears"
    Rec.oedMarginalTaxRate = 0;
    Rec.oedInflationRate = 0;
    Rec.oedFV = Rec.oedPrincipal = Rec.oedGain = Rec.oedTaxesPaid = Rec.oedInflationLoss = Rec.oedRealFV = 0;
    Rec.oedEndingDate = Today();
    Rec.oedTerm = 0;
}

void TbufFV::InitOptions()
{
    Opt.lDefaultRate = "Annual &Rate? (%):";
    Opt.lDefaultMarginalTaxRate = "Mar&ginal Tax Rate? (%):";
    Opt.lDefaultInflationRate = "&Inflation Rate ? (%): ";
    Opt.lDefaultPYR = PaymentPeriodLabel();
    Opt.lDefaultCmpPYR = "Compounding Perio&d?:";
    Opt.lDefaultPmtMthd = "Payment &Method?:";
    Opt.lDefaultRateBasis = "Rate &Basis?:";
    Opt.lDefaultStartingDate = "Use for &Starting Date?:";
    Opt.oedDefaultRate = Opt.oedDefaultMarginalTaxRate = Opt.oedDefaultInflationRate = 0;
    FillFrequencyItems(Opt.cbxDefaultPYR, 5);
    FillCompoundingItems(Opt.cbxDefaultCmpPYR, 6);
    FillTimingItems(Opt.cbxDefaultPmtMthd, 0);
    FillRateBasisItems(Opt.cbxDefaultRateBasis, 0);
    FillStringsFromArray(StartDateNames, static_cast<int>(StartDateNames.size()) - 1, Opt.cbxDefaultStartingDate.Items);
    Opt.cbxDefaultStartingDate.Select(2); // "First this month"
    Open = TOpenChoice{};
}

std::string TbufFV::WeekdayOf(TStDate date) const { return dates_.WeekdayName(date); }

void TbufFV::ApplyLocalDefaults()
{
    Rec.cbxPmtMthd.Select(Opt.cbxDefaultPmtMthd.ItemIndex);
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxPYR.Select(Opt.cbxDefaultPYR.ItemIndex);
    Rec.cbxRateBasis.Select(Opt.cbxDefaultRateBasis.ItemIndex);
    const TStDate today = Today();
    switch (Opt.cbxDefaultStartingDate.ItemIndex) {
    case 2: Rec.oedStartingDate = dates_.FirstOfMonth(today); break;
    case 3: Rec.oedStartingDate = dates_.FirstOfNextMonth(today); break;
    default: Rec.oedStartingDate = today; break; // "Today", "Last entered date"
    }
    Rec.oedStartingDay = WeekdayOf(Rec.oedStartingDate);
    Rec.oedRate = Opt.oedDefaultRate;
    Rec.oedMarginalTaxRate = Opt.oedDefaultMarginalTaxRate;
    Rec.oedInflationRate = Opt.oedDefaultInflationRate;
}

void TbufFV::ApplyGlobalDefaults()
{
    ApplyGlobalChoices({.Method = &Rec.cbxPmtMthd,
                        .Compounding = &Rec.cbxCmpPYR,
                        .Frequency = &Rec.cbxPYR,
                        .RateBasis = &Rec.cbxRateBasis});
    const TStRegIniEx& s = SettingsStore();
    Rec.oedRate = s.AnnualRate();
    Rec.oedMarginalTaxRate = s.MarginalTaxRate();
    Rec.oedInflationRate = s.InflationRate();
}

double TbufFV::AnnualRate() const { return WidenSingle(Rec.oedRate); }

// ---- calculation ---------------------------------------------------------------

void TbufFV::SetEngineInputs()
{
    RequireChoices({&Rec.cbxPYR, &Rec.cbxCmpPYR, &Rec.cbxRateBasis, &Rec.cbxPmtMthd});
    engine_.SetInputs(Rec.oedNumPmts, Rec.oedStartingDate, Currency::FromDouble(Rec.oedPV),
                      Currency::FromDouble(Rec.oedDeposit), WidenSingle(Rec.oedRate),
                      static_cast<uint8_t>(Rec.cbxPYR.ItemIndex + 1), static_cast<uint8_t>(Rec.cbxCmpPYR.ItemIndex),
                      static_cast<uint8_t>(Rec.cbxRateBasis.ItemIndex), static_cast<uint8_t>(Rec.cbxPmtMthd.ItemIndex),
                      WidenSingle(Rec.oedMarginalTaxRate), WidenSingle(Rec.oedInflationRate));
}

void TbufFV::TakeTotals()
{
    Rec.oedFV = engine_.FutureValue.ToDouble();
    Rec.oedPrincipal = engine_.TotalAmount.ToDouble();
    Rec.oedGain = engine_.TotalInterest.ToDouble();
    Rec.oedTaxesPaid = engine_.TotalTax.ToDouble();
    Rec.oedInflationLoss = engine_.TotalInflation.ToDouble();
    Rec.oedRealFV = engine_.RealFutureValue.ToDouble();
    Rec.oedEndingDate = engine_.LastDate;
    Rec.oedTerm = engine_.Years;
}

void TbufFV::ClearTotals()
{
    Rec.oedFV = 0;
    Rec.oedPrincipal = 0;
    Rec.oedGain = 0;
    Rec.oedTaxesPaid = 0;
    Rec.oedInflationLoss = 0;
    Rec.oedRealFV = 0;
    Rec.oedEndingDate = Rec.oedStartingDate;
    Rec.oedTerm = 0;
}

// ---- clipboard -------------------------------------------------------------------

std::string TbufFV::Summary(bool scheduleEnd) const
{
    const Record& r = Rec;
    std::string t = ClipboardHeader();
    t += Format("%-28s %16.2m\t", {Caption(r.lPV), r.oedPV});
    t += Format("%-28s %16d\r\n", {Caption(r.lNumPmts), static_cast<int>(r.oedNumPmts)});
    t += Format("%-28s %16.2m\t", {Caption(r.lDeposit), r.oedDeposit});
    t += Format("%-28s %16.4n\r\n", {Caption(r.lRate), r.oedRate});
    t += Format("%-28s %16s\t", {Caption(r.lStartingDate), FullDateText(r.oedStartingDate)});
    t += Format("%-28s %16s\r\n", {Caption(r.lStartingDay), r.oedStartingDay});
    t += Format("%-28s %16s\t", {Caption(r.lPYR), r.cbxPYR.Selected()});
    t += Format("%-28s %16s\r\n", {Caption(r.lCmpPYR), r.cbxCmpPYR.Selected()});
    t += Format("%-28s %16s\t", {Caption(r.lRateBasis), r.cbxRateBasis.Selected()});
    t += Format("%-28s %16s\r\n", {Caption(r.lPmtMthd), r.cbxPmtMthd.Selected()});
    t += Format("%-28s %16.4n\t", {Caption(r.lMarginalTaxRate), r.oedMarginalTaxRate});
    t += Format("%-28s %16.4n\r\n\r\n", {Caption(r.lInflationRate), r.oedInflationRate});
    t += Format("%-28s %16.2m\t", {Caption(r.lFV), r.oedFV});
    t += Format("%-28s %16.2m\r\n", {Caption(r.lPrincipal), r.oedPrincipal});
    t += Format("%-28s %16.2m\t", {Caption(r.lGain), r.oedGain});
    t += Format("%-28s %16.2m\r\n", {Caption(r.lTaxesPaid), r.oedTaxesPaid});
    t += Format("%-28s %16.2m\t", {Caption(r.lInflationLoss), r.oedInflationLoss});
    t += Format("%-28s %16.2m\r\n", {Caption(r.lRealFV), r.oedRealFV});
    t += Format("%-28s %16s\t", {Caption(r.lEndingDate), FullDateText(r.oedEndingDate)});
    t += Format(scheduleEnd ? "%-28s %16.2n\r\n\r\n" : "%-28s %16.2n", {Caption(r.lTerm), r.oedTerm});
    return t;
}

std::string TbufFV::ClipboardText() { return Summary(false); }

std::string TbufFV::ScheduleClipboardText()
{
    std::string t = Summary(true);
    t += PreparedForText("%-19s %25s", TPhoneRule::FifthCharacter, false);
    t += "\r\n";
    t += ClipboardTable();
    t += "\r\n";
    t += Format("%-19s %25s", {"Prepared By:", Preparer()});
    return t;
}

// ---- reports ---------------------------------------------------------------------

const TScheduleLayout<TFVScheduleRow>& TbufFV::Layout() const
{
    using R = TFVScheduleRow;
    using C = TScheduleColumn<R>;
    const auto losses = [](const R& r) { return r.Tax + r.LostPurchasingPower; };
    static const TScheduleLayout<R> layout{
        .SummaryPage = {.MarginLeft = 0.3, .MarginRight = 0.0, .MarginTop = 0.5, .MarginBottom = 1.0},
        .SchedulePage = {.MarginLeft = 0.75, .MarginRight = 0.0, .MarginTop = 0.5, .MarginBottom = 0.5},
        // The clipboard heads the future value "Amount", the grid "Future Value".
        .Columns = {C::Label("%-5s", {"Per/Yr"}), C::Date("%10s", {"Date"}),
                    C::Number(&R::Amount, "%15s", "%15.2m", {"Amount"}),
                    C::Number(&R::Interest, "%15s", "%15.2m", {"Interest"}),
                    C::Number(&R::Rate, "%6s", "%6n", {"Rate"}),
                    C::Number(&R::RunningInterest, "%17s", "%17.2m", {"Running Interest"}),
                    C::Number(&R::RunningAmount, "%15s", "%15.2m", {" Running Amount"}),
                    C::Number(&R::FutureValue, "%15s", "%15.2m", {"Amount"}),
                    C::Number(&R::Tax, "%15s", "%15.2m", {"Taxes Paid"}),
                    C::Number(&R::LostPurchasingPower, "%15s", "%15.2m", {"Inflation Loss"}),
                    C::Number(&R::RealFutureValue, "%15s", "%15.2m", {"Net FV"})},
        .Headings = {{{"Interest", 2.8}, {"Deposit/", 4.15}, {"Losses Due to", 5.6}, {"Gain/", 6.7}, {"Total", 7.9}},
                     {{"Per/Yr", 0.8},
                      {"Date", 1.8},
                      {"Earned", 2.8},
                      {"(Withdrawal)", 4.15},
                      {"Taxes/Inflation", 5.6},
                      {"(Loss)", 6.7},
                      {"Accumulation", 7.9}}},
        .RowLine = {LabelAt(0.8, "%6s"), DateAt(1.8), MoneyAt(2.8, &R::Interest), MoneyAt(4.15, &R::Amount),
                    {5.6, [losses](const R& r) { return Format("%m", {losses(r)}); }},
                    MoneyAt(6.7, &R::RunningInterest), MoneyAt(7.9, &R::RealFutureValue)},
        .YearTotals = TYearTotals<R>{.RuleFrom = 2.0,
                                     .RuleTo = 5.9,
                                     .CaptionAt = 1.8,
                                     .Sums = {{2.8, [](const R& r) { return r.Interest; }},
                                              {4.15, [](const R& r) { return r.Amount; }},
                                              {5.6, losses}},
                                     .Running = true},
    };
    return layout;
}

void TbufFV::OnPrintSummary(TReport& report)
{
    const Record& r = Rec;
    PrintSummaryTitle(report);
    const auto money = [](double v) { return Format("%m", {v}); };
    PrintPairs(report, {0.5, 3.75, 4.5, 7.75},
               {
                   {Caption(r.lPV), money(r.oedPV), Caption(r.lNumPmts), Format("%d", {static_cast<int>(r.oedNumPmts)})},
                   {Caption(r.lDeposit), money(r.oedDeposit), Caption(r.lRate), Format("%3.4n", {r.oedRate})},
                   {Caption(r.lStartingDate), FullDateText(r.oedStartingDate), Caption(r.lStartingDay), r.oedStartingDay},
                   {Caption(r.lPYR), r.cbxPYR.Selected(), Caption(r.lCmpPYR), r.cbxCmpPYR.Selected()},
                   {Caption(r.lRateBasis), r.cbxRateBasis.Selected(), Caption(r.lPmtMthd), r.cbxPmtMthd.Selected()},
                   {Caption(r.lMarginalTaxRate), Format("%n", {r.oedMarginalTaxRate}), Caption(r.lInflationRate),
                    Format("%n", {r.oedInflationRate})},
                   BlankPair(),
                   {Caption(r.lFV), money(r.oedFV), Caption(r.lPrincipal), money(r.oedPrincipal)},
                   {Caption(r.lGain), money(r.oedGain), Caption(r.lTaxesPaid), money(r.oedTaxesPaid)},
                   {Caption(r.lInflationLoss), money(r.oedInflationLoss), Caption(r.lRealFV), money(r.oedRealFV)},
                   {Caption(r.lEndingDate), FullDateText(r.oedEndingDate), Caption(r.lTerm), Format("%n", {r.oedTerm})},
               });
}

void TbufFV::PrintPageHeader(TReport& report) const
{
    PrintPageOpening(report, "FUTURE VALUE SCHEDULE", 0.3, "Page: %d");
    PrintHeadings(report, Layout().Headings);
}

void TbufFV::OnPrintSchedule(TReport& report)
{
    const Record& r = Rec;
    const int compounding = r.cbxCmpPYR.ItemIndex;
    PrintCover(report, "FUTURE VALUE SCHEDULE",
               {
                   CoverLine("%-27s %16.2m", "Initial Balance:", r.oedPV),
                   CoverLine("%-27s %16.4f", r.lRate, r.oedRate),
                   CoverLine("%-27s %16s", r.lStartingDate, FullDateText(r.oedStartingDate)),
                   CoverLine("%-27s %16.2m", "First Periodic Deposit:", r.oedDeposit),
                   CoverLine("%-27s %16d", r.lNumPmts, static_cast<int>(r.oedNumPmts)),
                   CoverLine("%-27s %16s", r.lPYR, r.cbxPYR.Selected()),
                   CoverLine("%-27s %16s", r.lCmpPYR,
                             compounding >= 0 && compounding <= kLastCompounding
                                 ? std::string(CompoundingNames[compounding])
                                 : ""),
                   CoverLine("%-27s %16s", r.lRateBasis, r.cbxRateBasis.Selected()),
                   CoverLine("%-27s %16s", r.lPmtMthd, r.cbxPmtMthd.Selected()),
                   CoverLine("%-27s %16.1n", "Estimated Tax Bracket:", r.oedMarginalTaxRate),
                   CoverLine("%-27s %16.1n", "Estimated Inflation Rate:", r.oedInflationRate),
                   BlankLine(),
                   CoverLine("%-27s %16.2m", "Total Invested:", r.oedPrincipal),
                   CoverLine("%-27s %16.2m", "Interest Earned:", r.oedGain),
                   CoverLine("%-27s %16.2m", "Future Value:", r.oedFV),
                   CoverLine("%-27s %16.2m", "Taxes Paid:", r.oedTaxesPaid),
                   CoverLine("%-27s %16.2m", "Loss Due to Inflation:", r.oedInflationLoss),
                   CoverLine("%-27s %16.2m", "Net Future Value (NFV):", r.oedRealFV),
                   CoverLine("%-27s %16s", "Ending Date: ", FullDateText(r.oedEndingDate)),
               },
               "%-27s %25s");
    PrintRows(report, [&] { PrintPageHeader(report); });
}

// ---- case file -------------------------------------------------------------------

TCaseLayout TbufFV::CaseLayout(Record& r)
{
    TCaseLayout l;
    l.Reserved(5).Double(r.oedPV).Integer(r.oedNumPmts).Reserved(2);
    l.Single(r.oedMarginalTaxRate).Single(r.oedInflationRate).Date(r.oedStartingDate);
    l.Choice(r.cbxPmtMthd).Choice(r.cbxPYR).Choice(r.cbxCmpPYR).Reserved(2);
    l.Double(r.oedDeposit).Single(r.oedRate).Choice(r.cbxRateBasis);
    l.ShortString(r.oedStartingDay, StartingDayCapacity).Reserved(2);
    l.Double(r.oedFV).Double(r.oedPrincipal).Double(r.oedGain).Single(r.oedTerm).Date(r.oedEndingDate);
    l.Double(r.oedTaxesPaid).Double(r.oedInflationLoss).Double(r.oedRealFV);
    return l;
}

void TbufFV::SaveToFile(const std::string& path) { SaveCase(path, CaseLayout(Rec)); }

void TbufFV::LoadFromFile(const std::string& path)
{
    LoadCase(path, Rec, &CaseLayout, [](Record&, const std::vector<TFVScheduleRow>&) {});
}

} // namespace kelro
