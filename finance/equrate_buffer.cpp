#include "finance/equrate_buffer.h"

#include "engine/core/finance_errors.h"
#include "engine/core/globals.h"
#include "engine/tvm/finance_equations.h"
#include "finance/single_value_buffer.h"
#include "shell/settings_store.h"

namespace kelro {

TbufEquivalentRate::TbufEquivalentRate() : TSingleValueBuffer(EquivalentRateTitle)
{
    InitInputs();
    InitOptions();
}

TTransferList TbufEquivalentRate::MainRecord()
{
    TTransferList l;
    l.Label("lNominalRate", Rec.lNominalRate).Label("lEffectiveRate", Rec.lEffectiveRate);
    l.Label("lCmpPYR", Rec.lCmpPYR).Label("lDaysInYear", Rec.lDaysInYear).Label("Label1", Rec.Label1);
    l.Label("lThisDailyRate", Rec.lThisDailyRate).Label("lThisPeriodicRate", Rec.lThisPeriodicRate);
    l.Label("lAnnual", Rec.lAnnual).Label("lSemiAnnual", Rec.lSemiAnnual);
    l.Label("lMonthly", Rec.lMonthly).Label("lDaily", Rec.lDaily);
    l.Double("oedNominalRate", Rec.oedNominalRate).StoredUnder(Rec.lNominalRate);
    l.Double("oedEffectiveRate", Rec.oedEffectiveRate).StoredUnder(Rec.lEffectiveRate);
    l.Combo("cbxCmpPYR", Rec.cbxCmpPYR).StoredUnder(Rec.lCmpPYR);
    l.Combo("cbxDaysInYear", Rec.cbxDaysInYear).StoredUnder(Rec.lDaysInYear);
    l.Double("oedThisDailyRate", Rec.oedThisDailyRate);
    l.Double("oedThisPeriodicRate", Rec.oedThisPeriodicRate);
    l.Double("oedAnnual", Rec.oedAnnual);
    l.Double("oedSemiAnnual", Rec.oedSemiAnnual);
    l.Double("oedMonthly", Rec.oedMonthly);
    l.Double("oedDaily", Rec.oedDaily);
    return l;
}

TTransferList TbufEquivalentRate::OptionsRecord()
{
    TTransferList l;
    l.Radio("rbLocal", Open.rbLocal).Radio("rbGlobal", Open.rbGlobal).Radio("rbPublisher", Open.rbPublisher);
    l.Radio("rbLastCalc", Open.rbLastCalc).Radio("rbDefaults", Open.rbDefaults);
    l.Label("lDefaultNominalRate", Opt.lNominalRate).Label("lDefaultCmpPYR", Opt.lCmpPYR);
    l.Label("lDefaultDaysInYear", Opt.lDaysInYear);
    l.Double("oedDefaultNominalRate", Opt.oedDefaultNominalRate).StoredUnder(Opt.lNominalRate);
    l.Combo("cbxDefaultCmpPYR", Opt.cbxDefaultCmpPYR).StoredUnder(Opt.lCmpPYR);
    l.Combo("cbxDefaultDaysInYear", Opt.cbxDefaultDaysInYear).StoredUnder(Opt.lDaysInYear);
    return l;
}

void TbufEquivalentRate::InitInputs()
{
    Rec.lNominalRate = "&Nominal Annual Rate? (%):";
    Rec.lEffectiveRate = "E&ffective Annual Rate? (%):";
    Rec.lCmpPYR = "Compounding Perio&d?:";
    Rec.lDaysInYear = "D&ays per Year?:";
    Rec.Label1 = "Enter either effective or nominal rate. Zero for unknown.";
    Rec.lThisDailyRate = "Daily Rate at this Compounding:";
    Rec.lThisPeriodicRate = "Periodic Rate at this Compounding:";
    Rec.lAnnual = "Effective Rate at Annual Compounding:";
    Rec.lSemiAnnual = "Effective Rate 2X Yearly Compounding:";
    Rec.lMonthly = "Effective Rate at Monthly Compounding:";
    Rec.lDaily = "Effective Rate at Daily Compounding:";
    Rec.oedNominalRate = 0;
    Rec.oedEffectiveRate = 0;
    FillStringsFromArray(CompoundingListNames, kLastCompounding, Rec.cbxCmpPYR.Items);
    Rec.cbxCmpPYR.Select(6); // "Monthly"
    Rec.cbxDaysInYear.Items = ToStrings(DaysPerYearNames);
    Rec.cbxDaysInYear.Select(0); // "360"
    Rec.oedThisDailyRate = Rec.oedThisPeriodicRate = 0;
    Rec.oedAnnual = Rec.oedSemiAnnual = Rec.oedMonthly = Rec.oedDaily = 0;
}

void TbufEquivalentRate::InitOptions()
{
    Opt.lNominalRate = "&Nominal Annual Rate? (%):";
    Opt.lCmpPYR = "Compounding Perio&d?:";
    Opt.lDaysInYear = "D&ays per Year?:";
    Opt.oedDefaultNominalRate = 0;
    FillStringsFromArray(CompoundingListNames, kLastCompounding, Opt.cbxDefaultCmpPYR.Items);
    Opt.cbxDefaultCmpPYR.Select(6); // "Monthly"
    Opt.cbxDefaultDaysInYear.Items = ToStrings(DaysPerYearNames);
    Opt.cbxDefaultDaysInYear.Select(0); // "360", as the inputs start
    Open = TOpenChoice{};
    Open.rbPublisher = false; // only "Last entered calculation" is chosen
}

void TbufEquivalentRate::Calculate()
{
    const int c = Rec.cbxCmpPYR.ItemIndex;
    RequireItem(c, kLastCompounding + 1);
    RequireItem(Rec.cbxDaysInYear.ItemIndex, static_cast<int>(DaysPerYearValues.size()));
    const int32_t m = CompoundingsPerYear[c];
    const int32_t D = DaysPerYearValues[Rec.cbxDaysInYear.ItemIndex];

    long double N = static_cast<long double>(Rec.oedNominalRate) / 100;
    long double E = static_cast<long double>(Rec.oedEffectiveRate) / 100;
    if (N > 0) {
        E = TequRate::ConvertNominal(1, m, N);
    } else {
        N = TequRate::ConvertNominalBack(1, m, E);
    }

    const bool compounded = c >= 1 && c <= 10;
    long double daily = 0;
    if (compounded)
        daily = TequRate::ConvertNominal(D, m, N) / D * 100;
    else if (c == kCompoundSimple)
        daily = N / D * 100;

    long double periodic = 0;
    if (compounded) {
        TequRate rate;
        periodic = rate.PeriodicRate(static_cast<uint8_t>(c), static_cast<uint8_t>(c), N, rbOrdinary) * 100;
    }

    const long double annual = TequRate::ConvertNominal(1, 1, N) * 100;
    const long double semiAnnual = TequRate::ConvertNominal(1, 2, N) * 100;
    const long double monthly = TequRate::ConvertNominal(1, 12, N) * 100;
    const long double dailyCompounded = TequRate::ConvertNominal(1, D, N) * 100;
    RequireFinite({N, E, daily, periodic, annual, semiAnnual, monthly, dailyCompounded});

    Rec.oedNominalRate = static_cast<double>(N * 100);
    Rec.oedEffectiveRate = static_cast<double>(E * 100);
    Rec.oedThisDailyRate = static_cast<double>(daily);
    Rec.oedThisPeriodicRate = static_cast<double>(periodic);
    Rec.oedAnnual = static_cast<double>(annual);
    Rec.oedSemiAnnual = static_cast<double>(semiAnnual);
    Rec.oedMonthly = static_cast<double>(monthly);
    Rec.oedDaily = static_cast<double>(dailyCompounded);
}

void TbufEquivalentRate::ClearResults()
{
    Rec.oedThisDailyRate = 0;
    Rec.oedThisPeriodicRate = 0;
    Rec.oedAnnual = 0;
    Rec.oedSemiAnnual = 0;
    Rec.oedMonthly = 0;
    Rec.oedDaily = 0;
}

TResultRows TbufEquivalentRate::Rows()
{
    // Rates: four decimals on the report, five on the clipboard.
    constexpr const char* kReport = "%16.4n";
    constexpr const char* kClipboard = "%16.5n";
    TResultRows rows(40);
    rows.Row(Rec.lNominalRate, Rec.oedNominalRate, kReport, kClipboard);
    rows.Row(Rec.lEffectiveRate, Rec.oedEffectiveRate, kReport, kClipboard);
    rows.Choice(Rec.lCmpPYR, Rec.cbxCmpPYR);
    rows.Choice(Rec.lDaysInYear, Rec.cbxDaysInYear);
    // The rates found stand apart: two empty lines on the report, one on
    // the clipboard.
    rows.Blank().ReportLine("");
    rows.Row(Rec.lThisDailyRate, Rec.oedThisDailyRate, kReport, kClipboard);
    rows.Row(Rec.lThisPeriodicRate, Rec.oedThisPeriodicRate, kReport, kClipboard);
    rows.Row(Rec.lAnnual, Rec.oedAnnual, kReport, kClipboard);
    rows.Row(Rec.lSemiAnnual, Rec.oedSemiAnnual, kReport, kClipboard);
    rows.Row(Rec.lMonthly, Rec.oedMonthly, kReport, kClipboard);
    rows.Row(Rec.lDaily, Rec.oedDaily, kReport, kClipboard);
    return rows;
}

void TbufEquivalentRate::ApplyLocalDefaults()
{
    Rec.cbxCmpPYR.Select(Opt.cbxDefaultCmpPYR.ItemIndex);
    Rec.cbxDaysInYear.Select(Opt.cbxDefaultDaysInYear.ItemIndex);
}

void TbufEquivalentRate::ApplyGlobalDefaults()
{
    const TStRegIniEx& s = SettingsStore();
    if (IsCompounding(s.CompoundingPeriod()))
        Rec.cbxCmpPYR.Select(s.CompoundingPeriod());
    // The stored value is a rate-basis code: 3 "Actual/360", 4 "Actual/365".
    const int days = s.DaysPerYear();
    if (days == 3 || days == 4)
        Rec.cbxDaysInYear.Select(days - 3);
}

} // namespace kelro
