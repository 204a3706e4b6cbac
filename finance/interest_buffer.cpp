#include "finance/interest_buffer.h"

#include <cmath>

#include "engine/core/finance_errors.h"
#include "engine/core/globals.h"
#include "engine/dates/clock.h"
#include "engine/core/round_to.h"
#include "finance/single_value_buffer.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

constexpr int kRateBasisItems = 2;     // "Actual/360", "Actual/365"
constexpr uint8_t kFirstRateBasis = 3; // code of the first item

std::vector<std::string> RateBasisItems()
{
    return {std::string(RateBasisNames[3]), std::string(RateBasisNames[4])};
}

// A date row: the weekday beside the caption, the date in the value
// column. The report shows the weekday as the window shows it; the
// clipboard names the date's weekday.
void AddDateRow(TResultRows& rows, const std::string& label, const std::string& weekday, TStDate date)
{
    const std::string caption = TCalcBuffer::Caption(label);
    rows.ReportLine("\t%-25s %10s\t%10s", {caption, weekday, DateText(date)});
    rows.ClipboardLine("%-24s %15s %10s\r\n", {caption, WeekdayText(date), DateText(date)});
}

} // namespace

TbufInterest::TbufInterest() : TSingleValueBuffer(InterestTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufInterest::MainRecord()
{
    TTransferList l;
    l.Label("lRateBasis", Rec.lRateBasis).Label("lPV", Rec.lPV).Label("lNumDays", Rec.lNumDays);
    l.Label("lRate", Rec.lRate).Label("lStartDate", Rec.lStartDate).Label("lEndDate", Rec.lEndDate);
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lInterest", Rec.lInterest).Label("lFV", Rec.lFV);
    l.Label("lAPY", Rec.lAPY).Label("lDailyRate", Rec.lDailyRate);
    l.Double("oedPV", Rec.oedPV).StoredUnder(Rec.lPV);
    l.LongInt("oedNumDays", Rec.oedNumDays).StoredUnder(Rec.lNumDays);
    l.Single("oedRate", Rec.oedRate).StoredUnder(Rec.lRate);
    l.String("StartDay", Rec.StartDay, 15).StoredAs("Start Day");
    l.Date("oedStartDate", Rec.oedStartDate).StoredUnder(Rec.lStartDate);
    l.String("EndDay", Rec.EndDay, 15).StoredAs("End Day");
    l.Date("oedEndDate", Rec.oedEndDate).StoredUnder(Rec.lEndDate);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxRateBasis", Rec.cbxRateBasis).StoredUnder(Rec.lRateBasis);
    l.Double("oedInterest", Rec.oedInterest);
    l.Double("oedFV", Rec.oedFV);
    l.Single("oedAPY", Rec.oedAPY);
    l.Single("oedDailyRate", Rec.oedDailyRate);
    return l;
}

TTransferList TbufInterest::OptionsRecord()
{
    TTransferList l;
    l.Label("lDefaultCmpPYR", Opt.lCmpPYR).Label("lDefaultRateBasis", Opt.lRateBasis).Label("lDefaultRate", Opt.lRate);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lCmpPYR);
    l.Combo("cbxDefaultRateBasis", Opt.cbxDefaultRateBasis).StoredUnder(Opt.lRateBasis);
    l.Single("oedDefaultRate", Opt.oedDefaultRate).StoredUnder(Opt.lRate);
    AddOpenChoice(l);
    return l;
}

void TbufInterest::InitInputs()
{
    Rec.lRateBasis = "Rate &Basis?:";
    Rec.lPV = "&Amount?:";
    Rec.lNumDays = "&Number of Days? (#):";
    Rec.lRate = "Annual &Rate? (%):";
    Rec.lStartDate = "&Start Date?:";
    Rec.lEndDate = "End Da&te?:";
    Rec.lCmpPYR = "Compounding Perio&d?:";
    Rec.lInterest = "Interest For Term:";
    Rec.lFV = "Future Value:";
    Rec.lAPY = "Annual Percentage Yield (APY):";
    Rec.lDailyRate = "Daily Periodic Rate:";
    Rec.oedPV = 0;
    Rec.oedNumDays = 0;
    Rec.oedRate = 0;
    Rec.oedStartDate = Today();
    Rec.oedEndDate = Today();
    SetWeekdayTexts();
    FillStringsFromArray(CompoundingListNames, kLastCompounding, Rec.cbxCmpPYR.Items);
    Rec.cbxCmpPYR.Select(6); // "Monthly"
    Rec.cbxRateBasis.Items = RateBasisItems();
    Rec.cbxRateBasis.Select(0); // "Actual/360"
    Rec.oedInterest = 0;
    Rec.oedFV = 0;
    Rec.oedAPY = 0;
    Rec.oedDailyRate = 0;
}

void TbufInterest::InitOptions()
{
    Opt.lCmpPYR = "Compounding Perio&d?:";
    Opt.lRateBasis = "Rate &Basis?:";
    Opt.lRate = "Annual &Rate? (%):";
    FillStringsFromArray(CompoundingListNames, kLastCompounding, Opt.cbxDefaultCmpPYR.Items);
    Opt.cbxDefaultCmpPYR.Select(5); // "Every 4 Weeks"
    Opt.cbxDefaultRateBasis.Items = RateBasisItems();
    Opt.cbxDefaultRateBasis.Select(0);
    Opt.oedDefaultRate = 0;
    Open = TOpenChoice{};
}

void TbufInterest::Calculate()
{
    const int c = Rec.cbxCmpPYR.ItemIndex;
    RequireItem(c, kLastCompounding + 1);
    RequireItem(Rec.cbxRateBasis.ItemIndex, kRateBasisItems);
    const int32_t m = CompoundingsPerYear[c];
    const long double Y = RateBasisYearDays[kFirstRateBasis + Rec.cbxRateBasis.ItemIndex];
    const int32_t n = Rec.oedNumDays;
    const long double amount = Rec.oedPV;
    const long double r = static_cast<long double>(WidenSingle(Rec.oedRate)) / 100;

    // The working rate: the nominal rate compounded daily that matches r
    // compounded m times a year.
    const bool compounded = c >= 1 && c <= 10;
    const long double working = compounded ? TequRate::ConvertNominal(365, m, r) : r;

    if (c == kCompoundContinuous) {
        fv_.ContinuousFV(static_cast<double>(working), n / Y, amount);
    } else {
        const bool simple = c == kCompoundSimple;
        const double daily = static_cast<double>(working / Y);
        if (std::fabs(daily) >= 2e-5) {
            fv_.LumpFV(n, simple, daily, amount);
        } else {
            // The engine's lump growth treats a daily rate this small as no
            // rate at all, which would show a year of 10,000 at 0.5 % as
            // earning nothing; the growth is computed here instead.
            const long double growth = simple ? 1 + static_cast<long double>(daily) * n
                                              : TequPower::Power(1 + static_cast<long double>(daily), n);
            fv_.PV = amount;
            fv_.FV = std::fabs(amount) < 0.01L || n == 0 ? TequFV::RoundFVToCents(amount)
                                                         : TequFV::RoundFVToCents(amount * growth);
            fv_.Interest = fv_.FV - fv_.PV;
        }
    }

    fv_.YieldYearDays = 365;
    fv_.YieldDays = n;
    if (std::fabs(amount) < 1e-4L)
        RaiseFinanceError(405);
    const long double apy = fv_.EffectiveYield();

    const long double dailyRate = c == kCompoundSimple ? static_cast<long double>(WidenSingle(Rec.oedRate)) / Y
                                                       : TequRate::ConvertNominal(1, m, r) / Y * 100;
    RequireFinite({fv_.Interest, fv_.FV, apy, dailyRate});

    Rec.oedInterest = static_cast<double>(fv_.Interest);
    Rec.oedFV = static_cast<double>(fv_.FV);
    Rec.oedAPY = static_cast<float>(apy);
    Rec.oedDailyRate = static_cast<float>(dailyRate);
}

void TbufInterest::ClearResults()
{
    Rec.oedInterest = 0;
    Rec.oedFV = 0;
    Rec.oedAPY = 0;
    Rec.oedDailyRate = 0;
}

TResultRows TbufInterest::Rows()
{
    TResultRows rows(34);
    rows.Row(Rec.lPV, Rec.oedPV, "%16.2m");
    rows.Row(Rec.lNumDays, Rec.oedNumDays, "%16d");
    rows.Row(Rec.lRate, Rec.oedRate, "%16.4n");
    AddDateRow(rows, Rec.lStartDate, Rec.StartDay, Rec.oedStartDate);
    AddDateRow(rows, Rec.lEndDate, Rec.EndDay, Rec.oedEndDate);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lRateBasis, Rec.cbxRateBasis);
    rows.Row(Rec.lInterest, Rec.oedInterest, "%16.2m");
    rows.Row(Rec.lFV, Rec.oedFV, "%16.2m");
    rows.Row(Rec.lAPY, Rec.oedAPY, "%16.4n");
    rows.Row(Rec.lDailyRate, Rec.oedDailyRate, "%16.6n");
    return rows;
}

void TbufInterest::ApplyLocalDefaults()
{
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxRateBasis.Select(Opt.cbxDefaultRateBasis.ItemIndex);
    Rec.oedRate = Opt.oedDefaultRate;
}

void TbufInterest::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    if (IsCompounding(s.CompoundingPeriod()))
        Rec.cbxCmpPYR.Select(s.CompoundingPeriod());
    const int basis = s.RateBasis();
    Rec.cbxRateBasis.Select(basis == 3 || basis == 4 ? basis - kFirstRateBasis : 0);
    Rec.oedRate = s.AnnualRate();
}

TStDate TbufInterest::EndDateFromDays()
{
    const TStDate d = ShiftedDate(Rec.oedStartDate, Rec.oedNumDays);
    if (d != BadDate)
        Rec.oedEndDate = d;
    return d;
}

int32_t TbufInterest::DaysFromDates()
{
    Rec.oedNumDays = Rec.oedEndDate - Rec.oedStartDate;
    return Rec.oedNumDays;
}

TStDate TbufInterest::StartDateFromDays()
{
    const TStDate d = ShiftedDate(Rec.oedEndDate, Rec.oedNumDays);
    if (d != BadDate)
        Rec.oedStartDate = d;
    return d;
}

void TbufInterest::SetWeekdayTexts()
{
    Rec.StartDay = WeekdayText(Rec.oedStartDate);
    Rec.EndDay = WeekdayText(Rec.oedEndDate);
}

} // namespace kelro
